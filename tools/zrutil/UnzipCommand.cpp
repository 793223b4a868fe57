// zrutil unzip: unpacks a zip archive into a folder through the library's unZipFileUtil, as its
// hosts unpack downloaded updates; each entry that was not unpacked is named with its reason.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Tool.h"
#include "ToolArgs.h"
#include "zrutil/collections/AStringArray.h"
#include "zrutil/host/AUnzip.h"

namespace tool {

int runUnzip(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("unzip");
  ToolArgs a(args, {}, {});
  if (!a.ok()) return usage("unzip", a.error());
  if (a.positional().size() != 2) return usage("unzip", "takes a zip file and a folder");
  const std::string& zipArg = a.positional()[0];
  const std::string& dirArg = a.positional()[1];
  // An archive on standard input is read whole into a private file first: a zip is read
  // from its end.
  std::string zipPath = zipArg;
  struct Removal {
    std::string path;
    ~Removal() {
      if (!path.empty()) ::unlink(path.c_str());
    }
  } stdinCopy;
  if (zipArg == "-") {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/.zrutil-XXXXXX.zip";
    const int fd = mkstemps(pattern.data(), 4);
    if (fd < 0) return fail(pattern, std::strerror(errno));
    ::close(fd);
    stdinCopy.path = zipPath = pattern;
    std::vector<unsigned char> bytes;
    std::string error;
    if (!readFile("-", bytes, error)) return fail("-", error);
    if (!writeFile(zipPath, bytes, error)) return fail(zipPath, error);
  }
  AFilePath zip(AString(utf16(zipPath))), folder(AString(utf16(dirArg)));
  AStringArray problems;
  // No message box: each problem is one error line below.
  if (unZipFileUtil(zip, folder, problems, UnzipReport::silent)) {
    std::printf("unpacked %s into %s\n", zipArg.c_str(), dirArg.c_str());
    return kOk;
  }
  for (int i = 0; i < problems.GetSize(); ++i) {
    std::fprintf(stderr, "zrutil: unzip: %s\n", utf8(problems.GetAt(i).view()).c_str());
  }
  return fail(zipArg, "not unpacked completely into " + dirArg);
}

}  // namespace tool

// zrutil unzip: unpacks a zip archive into a folder through the library's unZipFileUtil, as its
// hosts unpack downloaded updates; each entry that was not unpacked is named with its reason.
#include <cstdio>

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
  AFilePath zip(AString(utf16(zipArg))), folder(AString(utf16(dirArg)));
  AStringArray problems;
  // The library's message box goes to standard error (the console presenter); the lines
  // below say which entries it was about.
  if (unZipFileUtil(zip, folder, problems)) {
    std::printf("unpacked %s into %s\n", zipArg.c_str(), dirArg.c_str());
    return kOk;
  }
  for (int i = 0; i < problems.GetSize(); ++i) {
    std::fprintf(stderr, "zrutil: unzip: %s\n", utf8(problems.GetAt(i).view()).c_str());
  }
  return fail(zipArg, "not unpacked completely into " + dirArg);
}

}  // namespace tool

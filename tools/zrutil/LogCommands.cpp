// zrutil log and zrutil sysinfo: a line into the shared log from a shell script, and the system
// information block that heads every new log file.
#include <cstdio>
#include <cstdlib>

#include "Tool.h"
#include "ToolArgs.h"
#include "zrutil/platform/FileSystem.h"
#include "zrutil/runtime/KX_LOG.h"

namespace tool {

int runLog(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("log");
  ToolArgs a(args, {"--level", "--source"}, {});
  if (!a.ok()) return usage("log", a.error());
  if (a.positional().empty()) return usage("log", "expected the message");
  const std::string level = a.value("--level", "I");
  if (level != "E" && level != "I") return usage("log", "--level is E or I");
  const std::string source = a.value("--source", "zrutil");
  std::string message;
  for (const std::string& word : a.positional()) {
    if (!message.empty()) message += ' ';
    message += word;
  }
  // The library drops a line silently when the log's folder is missing; a script wants to know.
  const std::string path = utf8(KX_LOG::LogFilePath().GetString());
  const std::string folder = path.substr(0, path.rfind('/'));
  zr::platform::FileSystem::EntryType type;
  if (!zr::platform::FileSystem::entryType(folder, type) ||
      type != zr::platform::FileSystem::EntryType::Directory) {
    return fail(folder, "not a folder; the log is written only into an existing Temp folder");
  }
  KX_LOG::KXLogHelper(source.c_str(), 0, level[0]).Log("%s", message.c_str());
  return kOk;
}

int runSysinfo(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("sysinfo");
  ToolArgs a(args, {}, {});
  if (!a.ok()) return usage("sysinfo", a.error());
  if (!a.positional().empty()) return usage("sysinfo", "takes no arguments");
  char* text = nullptr;
  size_t size = 0;
  FILE* memory = open_memstream(&text, &size);
  if (!memory) return fail("sysinfo", "out of memory");
  KX_LOG::WriteSysInfo(memory);
  std::fclose(memory);
  // The log's lines end in "\r\n"; a terminal or a pipe wants "\n".
  for (size_t i = 0; i < size; ++i) {
    if (!(text[i] == '\r' && i + 1 < size && text[i + 1] == '\n')) std::putchar(text[i]);
  }
  std::free(text);
  return kOk;
}

}  // namespace tool

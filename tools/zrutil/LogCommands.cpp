// zrutil log and zrutil sysinfo: a line into the shared log from a shell script, and the system
// information block that heads every new log file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Tool.h"
#include "ToolArgs.h"
#include "zrutil/platform/os/SystemInfo.h"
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
  KX_LOG::KXLogHelper(source.c_str(), 0, level[0]).Log("%s", message.c_str());
  // The library drops a line it cannot write; a script wants to know.
  const int err = KX_LOG::LastError();
  if (err == 0) return kOk;
  const std::string path = utf8(KX_LOG::LogFilePath().GetString());
  const std::string folder = path.substr(0, path.rfind('/'));
  if (err == ENOENT || err == ENOTDIR) {
    return fail(folder, "not a folder; the log is written only into an existing Temp folder");
  }
  if (err == ENOLCK)
    return fail("KX_LOG", "the log's mutex cannot be taken; the line was not written");
  if (err == ELOOP) return fail(path, "a symbolic link; the log is never written through one");
  return fail(path, std::strerror(err));
}

namespace {

std::string hexAddress(unsigned long long address) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", address);
  return text;
}

// The facts of the block as one document: the same sources the log's block reads.
DumpNode sysinfoReport() {
  using zr::platform::SystemInfo;
  DumpNode report("sysinfo", 0, false);
  const SystemInfo::Hardware hw = SystemInfo::hardware();
  report.add("oem-id", hw.oemId)
      .add("processors", hw.processors)
      .add("page-size", hw.pageSize)
      .add("processor-type", hw.processorType)
      .add("minimum-application-address", hexAddress(hw.minAddress))
      .add("maximum-application-address", hexAddress(hw.maxAddress))
      .add("active-processor-mask", hw.activeMask);
  SystemInfo::OsVersion os;
  (void)SystemInfo::osVersion(os);  // 0.0 (0) when the release cannot be read, as in the block
  report.add("os-major", os.major).add("os-minor", os.minor).add("os-build", os.build);
  SystemInfo::Memory mem;
  if (SystemInfo::memory(mem)) {
    report.add("avail-phys", mem.availPhys)
        .add("total-phys", mem.totalPhys)
        .add("avail-virtual", mem.availVirtual)
        .add("total-virtual", mem.totalVirtual);
  }
  for (const SystemInfo::Volume& v : SystemInfo::localVolumes()) {
    report.child(DumpNode("drive", 0, false))
        .add("name", v.mountPoint)
        .add("space-avail", v.avail)
        .add("space-total", v.total);
  }
  return report;
}

}  // namespace

int runSysinfo(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("sysinfo");
  ToolArgs a(args, {}, {"--json"});
  if (!a.ok()) return usage("sysinfo", a.error());
  if (!a.positional().empty()) return usage("sysinfo", "takes no arguments");
  if (a.has("--json")) {
    print(sysinfoReport(), true);
    return kOk;
  }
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

// The process table from /proc: each numeric entry's exe link.
#include "zrutil/platform/os/ProcessTable.h"

#include <dirent.h>

#include <cstdlib>

#include "zrutil/platform/os/FileSystem.h"

namespace zr::platform {

std::vector<ProcessTable::Entry> ProcessTable::list() {
  std::vector<Entry> processes;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return processes;
  while (const dirent* e = ::readdir(proc)) {
    const char* name = e->d_name;
    char* end = nullptr;
    const long pid = std::strtol(name, &end, 10);
    // Only names made wholly of digits and not starting with 0 pass: "42" is kept, while ".",
    // "self" and "42x" are skipped, the last because strtol stops before the 'x'.
    if (name[0] < '1' || name[0] > '9' || *end != '\0' || pid <= 0) continue;
    Entry entry{static_cast<int>(pid), std::string()};
    // A process is left out when its exe link cannot be read (readLink gives non-zero) or reads
    // empty.
    if (FileSystem::readLink(std::string("/proc/") + name + "/exe", entry.executable) != 0 ||
        entry.executable.empty())
      continue;
    processes.push_back(std::move(entry));
  }
  ::closedir(proc);
  return processes;
}

}  // namespace zr::platform

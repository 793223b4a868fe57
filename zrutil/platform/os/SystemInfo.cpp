// SystemInfo: sysconf, uname, sched_getaffinity, /proc/self/maps, /proc/meminfo, getmntent_r
// and statvfs behind the records of the log's system information block.
#include "zrutil/platform/os/SystemInfo.h"

#include <mntent.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>

namespace zr::platform {

namespace {

// Address range and mapped bytes of this process: from the lowest address a mapping may get
// to the end of its highest mapping (the top of the stack), and the bytes its memory map holds.
struct AddressSpace {
  unsigned long long low = 0;
  unsigned long long high = 0;
  unsigned long long mapped = 0;
  bool known = false;
};

AddressSpace readAddressSpace() {
  AddressSpace space;
  FILE* maps = std::fopen("/proc/self/maps", "re");
  if (!maps) return space;
  char line[512];
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long long start = 0, end = 0;
    if (std::sscanf(line, "%llx-%llx", &start, &end) != 2 || end <= start) continue;
    // The fixed page the kernel maps into every process at the top of the address space is
    // not part of the process's own range.
    if (std::strstr(line, "[vsyscall]")) continue;
    if (!space.known || end - 1 > space.high) space.high = end - 1;
    space.mapped += end - start;
    space.known = true;
  }
  std::fclose(maps);
  // The lowest address a mapping may get.
  space.low = 0;
  if (FILE* f = std::fopen("/proc/sys/vm/mmap_min_addr", "re")) {
    if (std::fscanf(f, "%llu", &space.low) != 1) space.low = 0;
    std::fclose(f);
  }
  if (space.low == 0) {
    const long page = ::sysconf(_SC_PAGESIZE);
    space.low = page > 0 ? static_cast<unsigned long long>(page) : 4096;
  }
  if (space.known && space.low > space.high) space.low = 0;
  return space;
}

// File system types that keep no data on local storage of their own.
bool isLocalType(std::string_view type) {
  static const std::set<std::string_view> notLocal = {"proc",       "sysfs",
                                                      "devtmpfs",   "devpts",
                                                      "tmpfs",      "ramfs",
                                                      "cgroup",     "cgroup2",
                                                      "securityfs", "pstore",
                                                      "debugfs",    "tracefs",
                                                      "mqueue",     "hugetlbfs",
                                                      "fusectl",    "configfs",
                                                      "bpf",        "binfmt_misc",
                                                      "autofs",     "rpc_pipefs",
                                                      "nsfs",       "efivarfs",
                                                      "selinuxfs",  "squashfs",
                                                      "nfs",        "nfs4",
                                                      "cifs",       "smb3",
                                                      "smbfs",      "ncpfs",
                                                      "afs",        "9p",
                                                      "ceph",       "glusterfs",
                                                      "lustre",     "davfs",
                                                      "fuse.sshfs", "fuse.gvfsd-fuse",
                                                      "fuse.portal"};
  return notLocal.count(type) == 0;
}

}  // namespace

SystemInfo::Hardware SystemInfo::hardware() {
  Hardware hw;
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  hw.processors = n > 0 ? static_cast<unsigned>(n) : 1;
  long page = ::sysconf(_SC_PAGESIZE);
  hw.pageSize = page > 0 ? static_cast<unsigned>(page) : 4096;

  struct utsname names;
  std::string_view machine = ::uname(&names) == 0 ? names.machine : "";
  if (machine == "x86_64") {
    hw.oemId = 9;
    hw.processorType = 8664;
  } else if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86") {
    hw.oemId = 0;
    hw.processorType = 586;
  } else if (machine == "aarch64" || machine == "arm64") {
    hw.oemId = 12;
  } else if (machine.substr(0, 3) == "arm") {
    hw.oemId = 5;
  } else {
    hw.oemId = 0xFFFF;
  }

  AddressSpace space = readAddressSpace();
  hw.minAddress = space.low;
  hw.maxAddress = space.high;

  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    for (int cpu = 0; cpu < 64 && cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &set)) hw.activeMask |= 1ULL << cpu;
    }
  }
  return hw;
}

bool SystemInfo::osVersion(OsVersion& out) {
  struct utsname names;
  if (::uname(&names) != 0) return false;
  int parts[3] = {0, 0, 0};
  const char* p = names.release;
  for (int i = 0; i < 3; ++i) {
    if (*p < '0' || *p > '9') {
      if (i == 0) return false;
      break;
    }
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    parts[i] = v > 0x7fffffff ? 0x7fffffff : static_cast<int>(v);
    p = end;
    if (*p != '.') break;
    ++p;
  }
  out.major = parts[0];
  out.minor = parts[1];
  out.build = parts[2];
  return true;
}

bool SystemInfo::memory(Memory& out) {
  FILE* info = std::fopen("/proc/meminfo", "re");
  if (!info) return false;
  bool haveTotal = false, haveAvail = false;
  unsigned long long freeKb = 0;
  char line[256];
  while (std::fgets(line, sizeof line, info)) {
    unsigned long long kb = 0;
    if (std::sscanf(line, "MemTotal: %llu", &kb) == 1) {
      out.totalPhys = kb * 1024;
      haveTotal = true;
    } else if (std::sscanf(line, "MemAvailable: %llu", &kb) == 1) {
      out.availPhys = kb * 1024;
      haveAvail = true;
    } else if (std::sscanf(line, "MemFree: %llu", &kb) == 1) {
      freeKb = kb;
    }
  }
  std::fclose(info);
  if (!haveTotal) return false;
  // Kernels before 3.14 have no MemAvailable; the free memory is the nearest value.
  if (!haveAvail) out.availPhys = freeKb * 1024;
  AddressSpace space = readAddressSpace();
  out.totalVirtual = space.known ? space.high - space.low + 1 : 0;
  out.availVirtual = out.totalVirtual > space.mapped ? out.totalVirtual - space.mapped : 0;
  return true;
}

std::vector<SystemInfo::Volume> SystemInfo::localVolumes() {
  return localVolumes("/proc/self/mounts");
}

std::vector<SystemInfo::Volume> SystemInfo::localVolumes(const std::string& mountTable) {
  std::vector<Volume> out;
  FILE* table = ::setmntent(mountTable.c_str(), "re");
  if (!table) return out;
  std::set<dev_t> seen;
  struct mntent entry;
  char buffer[4096];
  while (::getmntent_r(table, &entry, buffer, sizeof buffer)) {
    // Only the device node is asked about (devtmpfs answers at once); the mount itself is
    // measured only once it is known to be a local disk's.
    const std::string_view type = entry.mnt_type;
    if (!isLocalType(type) || type.substr(0, 4) == "fuse") continue;
    if (std::strncmp(entry.mnt_fsname, "/dev/", 5) != 0) continue;
    struct stat device;
    if (::stat(entry.mnt_fsname, &device) != 0 || !S_ISBLK(device.st_mode)) continue;
    if (!seen.insert(device.st_rdev).second) continue;  // the same disk mounted again
    struct statvfs fs;
    if (::statvfs(entry.mnt_dir, &fs) != 0 || fs.f_blocks == 0) continue;
    const unsigned long long unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    out.push_back({entry.mnt_dir, static_cast<unsigned long long>(fs.f_bavail) * unit,
                   static_cast<unsigned long long>(fs.f_blocks) * unit});
  }
  ::endmntent(table);
  return out;
}

// The ids are asked of the kernel once and kept; a forked child forgets them (its own process
// and its one thread have new ids).
namespace {
std::atomic<int> g_processId{0};
thread_local int t_threadId = 0;
void forgetIds() {
  g_processId.store(0, std::memory_order_relaxed);
  t_threadId = 0;
}
[[maybe_unused]] const int g_atforkRegistered = ::pthread_atfork(nullptr, nullptr, forgetIds);
}  // namespace

int SystemInfo::processId() {
  int id = g_processId.load(std::memory_order_relaxed);
  if (id == 0) {
    id = static_cast<int>(::getpid());
    g_processId.store(id, std::memory_order_relaxed);
  }
  return id;
}

int SystemInfo::threadId() {
  if (t_threadId == 0) t_threadId = static_cast<int>(::gettid());
  return t_threadId;
}

}  // namespace zr::platform

// SystemInfo: facts about the machine and the running process that the log's system information
// block reports, read from sysconf, uname, the CPU affinity, /proc and the mount table, plus the
// identifiers of the calling process and thread.
//
//   zr::platform::SystemInfo::Memory m;
//   if (zr::platform::SystemInfo::memory(m)) std::printf("%llu bytes free\n", m.availPhys);
#pragma once
/// \file
/// \ingroup layer_platform

#include <string>
#include <vector>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::platform {

/// Static queries of the machine and the running process. Each call reads afresh (but for the
/// process and thread ids); failures are reported per call as documented, never thrown.
/// \ingroup layer_platform
class ZR_API SystemInfo {
 public:
  /// The processor and address-space record.
  struct Hardware {
    /// The processor architecture code Windows uses: 9 x86-64, 0 x86, 12 ARM64, 5 ARM,
    /// 0xFFFF anything else (from uname's machine name).
    unsigned oemId = 0;
    /// Processors online (sysconf _SC_NPROCESSORS_ONLN).
    unsigned processors = 0;
    /// sysconf _SC_PAGESIZE.
    unsigned pageSize = 0;
    /// The processor type code Windows gives the architecture: 8664 x86-64, 586 x86, 0 other.
    unsigned processorType = 0;
    /// The lowest address a mapping may get (vm.mmap_min_addr).
    unsigned long long minAddress = 0;
    /// The highest address the process has mapped (the top of its stack; the kernel's fixed
    /// [vsyscall] page left out); 0 when /proc/self/maps cannot be read.
    unsigned long long maxAddress = 0;
    /// Bit n set when the process may run on processor n (sched_getaffinity, the first 64).
    unsigned long long activeMask = 0;
  };

  /// The running kernel's version numbers.
  struct OsVersion {
    int major = 0;  ///< kernel release "6.1.0-13-amd64": 6
    int minor = 0;  ///< 1
    int build = 0;  ///< the third number, 0
  };

  /// Physical memory of the machine and the address space of the process, in bytes.
  struct Memory {
    unsigned long long availPhys = 0;     ///< MemAvailable of /proc/meminfo, in bytes
    unsigned long long totalPhys = 0;     ///< MemTotal
    unsigned long long availVirtual = 0;  ///< totalVirtual less the bytes the process has mapped
    unsigned long long totalVirtual = 0;  ///< maxAddress - minAddress + 1 of Hardware
  };

  /// One mounted local file system.
  struct Volume {
    std::string mountPoint;        ///< as the mount table gives it (escapes decoded)
    unsigned long long avail = 0;  ///< bytes available to the caller (statvfs f_bavail)
    unsigned long long total = 0;  ///< bytes in all (statvfs f_blocks)
  };

  /// The processor and address-space record. Never fails: a value that cannot be read is 1
  /// processor, a 4096-byte page, or 0.
  static Hardware hardware();
  /// The kernel's version numbers; false when uname fails or its release has no number.
  [[nodiscard]] static bool osVersion(OsVersion& out);
  /// False when /proc/meminfo cannot be read or lacks MemTotal.
  [[nodiscard]] static bool memory(Memory& out);
  /// The fixed disks: the mounted file systems kept on a local block device (the mount's source
  /// is a block device node under /dev) that statvfs can measure, one per device, in the mount
  /// table's order; empty when the table cannot be read. Pseudo, memory, network and FUSE file
  /// systems are left out without being asked anything, so that a mount whose server or daemon
  /// never answers cannot hold the caller.
  static std::vector<Volume> localVolumes();
  /// The same from the mount table `mountTable` (in the format of /proc/self/mounts).
  static std::vector<Volume> localVolumes(const std::string& mountTable);

  /// getpid(), asked once per process (a forked child asks again).
  static int processId();
  /// The kernel's id of the calling thread (gettid()), asked once per thread.
  static int threadId();
};

}  // namespace zr::platform

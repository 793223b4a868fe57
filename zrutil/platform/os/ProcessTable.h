// ProcessTable: the processes running on the machine and the program file each runs, read from
// /proc (the link /proc/PID/exe), for the questions "does this program run?".
//
//   for (const auto& p : zr::platform::ProcessTable::list())
//     if (p.executable == "/opt/app/bin/designer") ...
#pragma once
/// \file
/// \ingroup layer_platform

#include <string>
#include <vector>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::platform {

/// A static snapshot of the machine's processes, each with its program file.
/// \ingroup layer_platform
class ZR_API ProcessTable {
 public:
  /// One running process.
  struct Entry {
    int pid;  ///< the process id
    /// The program file's path as the kernel gives it (native bytes). A file deleted or
    /// replaced since the process started it reads "PATH (deleted)".
    std::string executable;
  };
  /// Every process whose program can be read, in the order of /proc; processes that cannot be
  /// read (another user's, kernel threads, ended meanwhile) are left out. Empty when /proc
  /// cannot be listed.
  static std::vector<Entry> list();
};

}  // namespace zr::platform

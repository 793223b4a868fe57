// FaultInjection: a test seam in the platform layer's file calls. A test arms it to make the
// Nth open, write, sync or rename from now fail with an errno value of its choice (ENOSPC, EIO,
// EACCES, ...), and checks that the failure reaches the caller and that no file is left torn.
// Disarmed, each guarded call costs one relaxed atomic load.
//
//   using zr::detail::FaultInjection;  using Op = zr::detail::FaultOperation;
//   FaultInjection::arm(Op::write, 2, ENOSPC);   // the second write from now fails
//   EXPECT_EQ(copyFile(a, b, true), ENOSPC);
//   FaultInjection::disarm();
#pragma once

#include <atomic>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::detail {

/// The guarded calls. `open` is every open of a file for its data (PosixFile, AppendFile,
/// CFile, the files FileSystem makes and copies, the registry's database files); `write` every
/// write of data (PosixFile::writeFully and the copies' kernel transfers); `sync` fdatasync
/// (PosixFile::syncData); `rename` the renames that put a finished file or link in place.
/// The registry's SQLite files count their opens, writes and syncs as these too.
enum class FaultOperation : unsigned { open, write, sync, rename };

/// Process-wide and thread-safe; meant for tests, which arm it around one operation.
class ZR_API FaultInjection {
 public:
  /// Makes the `n`th call of `op` from now (1 = the next) fail with `error`; with `sticky`
  /// every later call of `op` fails too (a full disk stays full). An injected write failure
  /// writes half of what was asked for first and then fails, as a disk that fills up in the
  /// middle of a write does. Arming restarts the count of every operation.
  static void arm(FaultOperation op, int n, int error, bool sticky = false);
  /// Counts the guarded calls without failing any (see calls), so that a test learns how many
  /// steps an operation takes before injecting a failure at each of them.
  static void count();
  /// The calls of `op` seen since the last arm or count.
  static int calls(FaultOperation op);
  /// Stops failing and counting.
  static void disarm();

  /// 0, or the errno value the current call of `op` must fail with. For the platform layer.
  static int check(FaultOperation op) {
    return active_.load(std::memory_order_relaxed) ? checkArmed(op) : 0;
  }

 private:
  static std::atomic<bool> active_;  // armed or counting
  static int checkArmed(FaultOperation op);
};

}  // namespace zr::detail

// ChildProcess: a program started with posix_spawn from an argument vector (never through a
// shell) and tracked through a pidfd: waiting with or without a time limit, its exit code,
// killing it, reaping it when the last owner lets go, and optionally its standard output read
// through a pipe. KXProcess is built on it.
//
//   int err = 0;
//   auto child = zr::platform::ChildProcess::spawn("/usr/bin/env", {"true"}, "", 0, err);
//   int code;  if (child && child->wait(ChildProcess::kNoLimit) && child->exitCode(code)) ...
#pragma once
/// \file
/// \ingroup layer_platform

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/os/UniqueFd.h"

namespace zr::platform {

/// The child is a direct child of this process and stays a zombie, so that its exit status
/// can be read any number of times, until the last shared owner of its ChildProcess is
/// destroyed. Then a child that has ended is reaped at once, and one still running is handed
/// to a detached waiter thread that blocks on its pidfd and reaps it when it ends; it is not
/// killed. (A waiter thread rather than a double fork: the child must stay our child for its
/// exit code, and a thread per abandoned child needs no shared state or lock, so a fork of
/// this process at any moment finds nothing of it held.)
///
/// Every descriptor is close-on-exec, and the child gets only 0, 1 and 2 of ours. It starts
/// with no signal blocked and every signal at its default action. Calls on one object are
/// safe from several threads.
/// \ingroup layer_platform
class ZR_API ChildProcess {
 public:
  /// A time limit meaning none (the Windows INFINITE).
  static constexpr unsigned kNoLimit = 0xFFFFFFFFu;
  /// The exit code when it cannot be known (the child was reaped by someone else, such as a
  /// host's waitpid(-1) or SIGCHLD set to be ignored).
  static constexpr int kUnknownExitCode = -1;

  /// Starts `program` (a path; no search of PATH) with argv[0] = `program` and then `args`, in
  /// the folder `workDir` (the caller's current folder when empty), with the inherited
  /// environment and the nice value `nice`. A nice value below the caller's needs privileges:
  /// without them the child gets nice 0 when that is allowed, else the caller's value. Null
  /// on failure, with `error` the errno (ENOENT for a missing program or folder, EACCES for a
  /// program without execute permission, E2BIG, EAGAIN, ...); nothing is then left behind.
  /// With `captureOutput`, the child's standard output is a pipe that readOutput reads.
  static std::shared_ptr<ChildProcess> spawn(const std::string& program,
                                             const std::vector<std::string>& args,
                                             const std::string& workDir, int nice, int& error,
                                             bool captureOutput = false);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  /// The child's process id.
  int pid() const { return pid_; }
  /// The pidfd of this record, -1 when the child had already been reaped elsewhere when it
  /// was started (then nothing can be asked of it).
  int handle() const { return fd_.get(); }

  /// True when the child has ended (at once, or within `timeoutMs`; kNoLimit waits without
  /// limit). An invalid handle gives false.
  static bool waitHandle(int fd, unsigned timeoutMs);
  /// A new close-on-exec descriptor for the same child; -1 on failure.
  static int duplicateHandle(int fd);
  /// Closes a descriptor from handle() or duplicateHandle(); a negative `fd` is ignored.
  static void closeHandle(int fd);

  /// True when the child has ended and `code` is its exit code: the status it exited with,
  /// 0 when it died of the SIGKILL of kill(), 128 + the signal number when a signal killed it
  /// otherwise, kUnknownExitCode when it has ended but its status was taken by someone else.
  /// False while it runs.
  [[nodiscard]] bool exitCode(int& code);
  /// Sends SIGKILL (reaching this child only, even if its id has been reused). True when the
  /// signal was sent: false when the child has been reaped or the handle is invalid.
  [[nodiscard]] bool kill();

  /// Reads the captured standard output once: appends to `out` what the child writes until it
  /// closes its output, `maxBytes` have been read or `timeoutMs` have passed (kNoLimit: no
  /// limit), then closes the pipe (later writes of the child fail). True when the end of the
  /// output was reached; false on a limit, a read error, or without a captured output.
  bool readOutput(std::string& out, size_t maxBytes, unsigned timeoutMs);

 private:
  ChildProcess() = default;

  int pid_ = -1;
  UniqueFd fd_;
  std::atomic<bool> killed_{false};  // kill() sent SIGKILL
  std::atomic<int> status_{0};       // encoded exit status once read; 0 while unknown
  std::mutex outputMutex_;
  UniqueFd output_;  // the read end of the captured output, none when not captured or read
};

}  // namespace zr::platform

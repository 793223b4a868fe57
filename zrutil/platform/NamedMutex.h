// NamedMutex: a mutex shared by every process of the same user, found by its name.
//
// Backed by a lock file in the user's runtime folder ($XDG_RUNTIME_DIR/zrutil, else
// /tmp/zrutil-<uid>, mode 0700) locked with an open-file-description lock, so the lock is
// released when its holder dies; an in-process recursive mutex orders the threads of one process.
//
//   std::lock_guard guard(zr::platform::NamedMutex::shared("KX_LOG"));
#pragma once
/// \file
/// \ingroup layer_platform

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "zrutil/platform/ZRExport.h"

namespace zr::platform {

/// A recursive mutex shared by name between the threads and processes of one user; it meets
/// the Lockable requirements (std::lock_guard, std::unique_lock). Not copyable. Lock failures
/// throw std::system_error; nothing else reports them.
/// \ingroup layer_platform
class ZR_API NamedMutex {
 public:
  /// Opens (creating when missing) the lock file of `name`. Construction never fails: when the
  /// lock file cannot be had (no private folder, the name taken by something else), lock and
  /// try_lock try again and report the failure.
  explicit NamedMutex(std::string_view name);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  /// Waits without limit. Recursive: the holding thread may lock again. Throws
  /// std::system_error (naming the mutex and its lock file) when the lock file cannot be
  /// opened or locked; the mutex is then not held.
  void lock();
  /// Takes the lock only when no thread or process holds it; throws as lock does.
  bool try_lock();
  /// Releases one level of the holding thread's lock. In a process forked while its parent held
  /// the lock, the hold is the parent's: the child's unlock releases nothing.
  void unlock();

  /// The name the mutex was made with.
  const std::string& name() const { return name_; }
  /// Path of the lock file; empty while it could not be opened. The file's name is the mutex
  /// name with bytes other than letters, digits and "._-:" as %XX, then ".lock"; a name too
  /// long for that gets the start of the text, '~' and a 128-bit digest of the whole name.
  const std::string& lockFilePath() const { return path_; }

  /// The process-wide instance for `name`, made on first use and kept until the process ends.
  static NamedMutex& shared(std::string_view name);
  /// The folder holding the lock files, created with mode 0700 when missing; empty when no safe
  /// folder can be had.
  static std::string lockDirectory();

 private:
  struct Local;  // the in-process half, made afresh in a forked child
  Local& local();
  void openLockFile();
  bool lockFile(bool wait);
  void unlockFile();

  std::string name_;
  std::string path_;
  int fd_ = -1;
  int ownerPid_ = 0;         // the process that opened fd_
  int openError_ = 0;        // errno of the last failed attempt to open the lock file
  std::string openProblem_;  // and what it was
  std::atomic<Local*> local_;
};

}  // namespace zr::platform

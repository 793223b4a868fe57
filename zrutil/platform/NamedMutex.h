// NamedMutex: a mutex shared by every process of the same user, found by its name.
//
// Backed by a lock file in the user's runtime folder ($XDG_RUNTIME_DIR/zrutil, else
// /tmp/zrutil-<uid>, mode 0700) locked with an open-file-description lock, so the lock is
// released when its holder dies; an in-process recursive mutex orders the threads of one process.
//
//   std::lock_guard guard(zr::platform::NamedMutex::shared("KX_LOG"));
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "zrutil/platform/ZRExport.h"

namespace zr::platform {

class ZR_API NamedMutex {
 public:
  /// Opens (creating when missing) the lock file of `name`. When the folder or file cannot be
  /// used safely (not ours, other users may write it), one line goes to standard error and the
  /// mutex excludes the threads of this process only.
  explicit NamedMutex(std::string_view name);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  /// Waits without limit. Recursive: the holding thread may lock again.
  void lock();
  /// Takes the lock only when no thread or process holds it.
  bool try_lock();
  void unlock();

  const std::string& name() const { return name_; }
  /// Path of the lock file; empty when the mutex works in-process only.
  const std::string& lockFilePath() const { return path_; }

  /// The process-wide instance for `name`, made on first use and kept until the process ends.
  static NamedMutex& shared(std::string_view name);
  /// The folder holding the lock files, created with mode 0700 when missing; empty when no safe
  /// folder can be had.
  static std::string lockDirectory();

 private:
  void openLockFile();
  bool lockFile(bool wait);
  void unlockFile();

  std::string name_;
  std::string path_;
  int fd_ = -1;
  int ownerPid_ = 0;  // the process that opened fd_
  std::recursive_mutex mutex_;
  int depth_ = 0;  // recursion depth of the holding thread, guarded by mutex_
};

}  // namespace zr::platform

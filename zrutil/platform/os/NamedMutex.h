// NamedMutex: a mutex shared by every process of the same user, found by its name.
//
// A robust, process-shared, recursive pthread mutex in a small shared-memory object in the
// user's runtime folder ($XDG_RUNTIME_DIR/zrutil, else /tmp/zrutil-<uid>, mode 0700), made on
// first use and opened by name afterwards. A holder that dies (a process killed, a thread ended)
// never blocks anyone: the next locker takes the mutex over, as Windows reports an abandoned
// mutex, and a diagnostic line says so. Locking and unlocking a free mutex make no system call.
//
//   std::lock_guard guard(zr::platform::NamedMutex::shared("KX_LOG"));
#pragma once
/// \file
/// \ingroup layer_platform

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::detail {
struct NamedMutexObject;  // the layout of the shared object
}  // namespace zr::detail

namespace zr::platform {

/// A recursive mutex shared by name between the threads and processes of one user; it meets
/// the Lockable requirements (std::lock_guard, std::unique_lock). Not copyable. Owned by a
/// thread, as a Windows mutex is: the holding thread may lock again through this object or
/// another of the same name. Lock failures throw std::system_error; nothing else reports them.
/// \ingroup layer_platform
class ZR_API NamedMutex {
 public:
  /// Opens (creating when missing) the shared object of `name`. Construction never fails: when
  /// the object cannot be had (no private folder, the name taken by something else, a file
  /// that is not such an object), lock and try_lock try again and report the failure.
  explicit NamedMutex(std::string_view name);
  /// Unmaps the object. Must not run while a thread of this process holds the mutex through
  /// this object (as for any mutex); shared() instances are never destroyed.
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  /// Waits without limit. Recursive: the holding thread may lock again. When the holder died
  /// while holding it (its process killed, its thread ended), the mutex is taken over and made
  /// consistent, and a diagnostic line names it: what it guarded may be half-done. Throws
  /// std::system_error (naming the mutex and its object) when the object cannot be opened or
  /// is refused (not a regular file of this user, of another size or layout); the mutex is
  /// then not held.
  void lock();
  /// Takes the mutex only when no other thread or process holds it; throws as lock does.
  bool try_lock();
  /// Releases one level of the holding thread's lock. A thread that does not hold it (a process
  /// forked while its parent held it: the hold is the parent's) releases nothing.
  void unlock();

  /// The name the mutex was made with.
  const std::string& name() const { return name_; }
  /// Path of the shared object; empty while it could not be opened. The file's name is the
  /// mutex name with bytes other than letters, digits and "._-:" as %XX, then ".mutex"; a name
  /// too long for that gets the start of the text, '~' and a 128-bit digest of the whole name.
  const std::string& lockFilePath() const;

  /// The process-wide instance for `name`, made on first use and kept until the process ends.
  static NamedMutex& shared(std::string_view name);
  /// The folder holding the shared objects, created with mode 0700 when missing; empty when no
  /// safe folder can be had.
  static std::string lockDirectory();

 private:
  using Shared = zr::detail::NamedMutexObject;
  Shared* object();
  bool taken(int rc);

  std::string name_;
  std::mutex openMutex_;  // orders the threads that open the object
  std::string path_;      // set once with object_, under openMutex_
  std::atomic<Shared*> object_{nullptr};
  std::pair<dev_t, ino_t> key_{};  // the object's file, for the process's table of mappings
};

}  // namespace zr::platform

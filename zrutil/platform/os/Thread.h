// Thread: a POSIX thread that starts parked and that other threads can suspend, resume and end,
// with the per-thread priority (nice value) and name; plus sleeping and the identity of the
// thread that loaded the library. KXThread is built on it.
//
//   auto t = zr::platform::Thread::start(&work, data);   // parked: suspend count 1
//   if (t) t->resume();                                   // work(data) runs
#pragma once
/// \file
/// \ingroup layer_platform

#include <pthread.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::platform {

/// Linux cannot suspend a thread from outside, so suspension is cooperative at the signal
/// level: `suspend` sends the thread the real-time signal SIGRTMIN + 6 (hosts must leave that
/// signal alone) and waits until the thread's handler has parked it in sigsuspend; `resume`
/// sends it again and waits until the thread has left the handler. A parked thread keeps
/// whatever it held when the signal came: a mutex of the host, the log's mutex, or a lock of
/// the C library (malloc's, stdio's). A suspender must therefore not wait on anything the
/// suspended thread may hold (not even allocate memory, in the worst case) until it resumes
/// it. A thread that blocks the signal cannot be parked: `suspend` waits until it unblocks it.
///
/// Termination ends a thread at once with the raw exit system call: no destructor, no cleanup
/// handler and no thread-local destructor runs, locks it held stay held for ever, and, as with
/// TerminateThread on Windows, its stack is not reclaimed (a new thread must not inherit the
/// per-thread data the dead one never cleared). It is a last resort.
///
/// The controlling calls (suspend, resume, termination) are safe from any thread and serialised
/// per thread. A process made by fork has only the forking thread: it must not use the Thread
/// objects of its parent.
/// \ingroup layer_platform
class ZR_API Thread {
 public:
  /// The function a thread runs, with the argument given to start.
  using Body = void (*)(void* arg);
  /// What suspend and resume return when the thread cannot be suspended or resumed (it is
  /// ending or ended, or the suspend count is at its maximum).
  static constexpr unsigned kFailed = 0xFFFFFFFFu;
  /// The highest suspend count, as on Windows.
  static constexpr unsigned kMaxSuspendCount = 127;

  /// Makes a thread that parks at once with suspend count 1 and runs body(arg) once resume
  /// has brought the count to 0. Returns when the thread is parked (its id is known); null
  /// when no thread can be made (errno then says why).
  static std::shared_ptr<Thread> start(Body body, void* arg);
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  /// Adds one to the suspend count; the thread is parked when this returns. The previous
  /// count, or kFailed. A thread may suspend itself: it parks until another resumes it.
  unsigned suspend();
  /// Takes one from a non-zero count; at 0 the thread runs again before this returns. The
  /// previous count (0: nothing changed), or kFailed.
  unsigned resume();

  /// The first half of ending the thread from another thread: false when the thread is
  /// already ending on its own (its body has returned), in which case the caller must leave
  /// it and everything its body owned alone. After true, the thread never runs the rest of its
  /// ending and finishTerminate must follow.
  bool claimTermination();
  /// Ends the claimed thread at once and waits until the kernel has ended it. Called on the
  /// thread itself, it leaves through pthread_exit instead (its stack is then freed).
  void finishTerminate();

  /// Called by the thread itself once its body's work is done, before it frees what the body
  /// owns: from here on it cannot be suspended or claimed. When a terminator has claimed it
  /// already, the thread ends here and this does not return.
  void markEnding();
  /// True after markEnding.
  bool isEnding() const;

  /// Keeps `data` alive as long as this object: what the body needs after its owner has gone.
  void setPayload(std::shared_ptr<void> data) { payload_ = std::move(data); }

  /// The kernel's id of the thread (gettid).
  int tid() const { return tid_; }
  /// True on the thread itself.
  bool isCurrent() const;

  // The four calls below act on a thread that has not begun ending; on one that has, they
  // fail (ESRCH / false) rather than reach a thread that may have taken its id.

  /// Sets the thread's nice value (-20 to 19). 0 or errno (EPERM or EACCES when a value below
  /// the current one needs a privilege the process lacks).
  [[nodiscard]] int setNice(int nice);
  /// The thread's nice value; false when it cannot be read.
  [[nodiscard]] bool getNice(int& nice) const;
  /// Names the thread (pthread_setname_np). The kernel keeps 15 bytes: a longer name is cut at
  /// the last whole UTF-8 character that fits. 0 or errno.
  [[nodiscard]] int setName(std::string_view utf8);
  /// The thread's name; false when it cannot be read.
  [[nodiscard]] bool getName(std::string& utf8) const;

  /// Ends the calling thread through pthread_exit: destructors of the frames above run as the
  /// stack unwinds (a `catch (...)` on the way must rethrow).
  [[noreturn]] static void exitCurrent();
  /// Sleeps `ms` milliseconds (0 or less yields the processor), resuming after signals.
  static void sleepMs(long ms);
  /// True on the thread that loaded the library (taken by a static initialiser at load; in a
  /// process made by fork, the forking thread is that thread when it was in the parent).
  static bool isLoadingThread();
  /// The name `utf8` gets as a thread name: at most 15 bytes, cut at a UTF-8 character.
  static std::string nameForKernel(std::string_view utf8);

 private:
  Thread() = default;
  static void* entry(void* self);
  static void onSignal(int);
  void park();
  [[noreturn]] void endNow();
  void leave();

  pthread_t handle_{};
  int tid_ = 0;
  Body body_ = nullptr;
  void* arg_ = nullptr;
  mutable std::mutex mu_;            // serialises the controlling calls
  std::atomic<int> count_{1};        // suspend count; the thread starts parked
  std::atomic<int> parked_{0};       // futex word: 1 while the thread sits in park()
  std::atomic<bool> inPark_{false};  // touched only by the thread and its handler
  std::atomic<bool> terminate_{false};
  std::atomic<bool> ending_{false};
  std::shared_ptr<Thread>* keep_ = nullptr;
  std::shared_ptr<void> payload_;  // keeps this alive while the thread runs
};

}  // namespace zr::platform

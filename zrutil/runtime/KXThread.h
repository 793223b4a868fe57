// KXThread: a thread object that starts suspended, runs its virtual Run once resumed and then
// deletes itself; KXThreadController: a handle another thread keeps to suspend, resume or end
// it and to see whether it still runs; KXSimpleThread: a KXThread that runs a plain function.
// IsMainThread tells whether the caller runs on the thread that loaded the library.
//
//   auto* t = new KXSimpleThread(&work, data, u"render", THREAD_PRIORITY_NORMAL);
//   KXThreadController* c = t->CreateThreadController();
//   t->Resume();  ...  if (!c->IsRunning()) delete c;
#pragma once
/// \file
/// \ingroup layer_runtime

#include <memory>

#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/win/WinTypes.h"

namespace zr::platform {
class Thread;
}
namespace zr::detail {
struct ThreadLink;
}
class KXThreadController;

// The Windows thread priorities, for code ported from Windows. A header that defined them
// first keeps its own.
#ifndef THREAD_PRIORITY_NORMAL
/// Thread priority idle: nice 19 (see KXThread).
constexpr int THREAD_PRIORITY_IDLE = -15;
/// Thread priority lowest: nice 10.
constexpr int THREAD_PRIORITY_LOWEST = -2;
/// Thread priority below normal: nice 5.
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
/// Thread priority normal: nice 0.
constexpr int THREAD_PRIORITY_NORMAL = 0;
/// Thread priority above normal: nice -5 (needs privileges).
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
/// Thread priority highest: nice -10 (needs privileges).
constexpr int THREAD_PRIORITY_HIGHEST = 2;
/// Thread priority time critical: nice -20 (needs privileges).
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
#endif

/// The thread is a POSIX thread; suspension works through a real-time signal (see
/// zrutil/platform/os/Thread.h): a suspended thread stops wherever it is and keeps what it holds,
/// which may be a lock of the C library such as malloc's. So a thread that suspends another
/// must not wait on anything the suspended one may hold (the log's mutex, the host's locks,
/// even memory allocation in the worst case) until it resumes it.
///
/// Priorities are nice values of the thread alone (setpriority on its kernel id):
/// idle (-15 and below) 19, lowest (-2 to -14) 10, below normal 5, normal 0, above normal -5,
/// highest (2 to 14) -10, time critical (15 and above) -20. A negative nice value needs
/// privileges (CAP_SYS_NICE or RLIMIT_NICE); without them the thread gets normal priority
/// (nice 0) where it may, and SetThreadPriority returns 0.
///
/// Suspend, Resume and DeleteThread are meant for other threads; a thread may also suspend
/// itself (it waits until another resumes it). They are safe from any thread while the object
/// exists; a thread object deletes itself when Run returns, so a thread that keeps a
/// pointer to it uses a controller instead.
/// \ingroup layer_runtime
class ZR_API KXThread {
 public:
  /// What Suspend and Resume return when they cannot act (no thread, or it has ended).
  static constexpr DWORD kFailed = 0xFFFFFFFFu;

  /// Creates the thread, suspended (suspend count 1), and gives it `priority`; nothing runs
  /// until Resume. When no thread can be made (the process's limits), the object has none:
  /// Suspend and Resume return kFailed and DeleteThread frees the object.
  explicit KXThread(int priority);
  KXThread(const KXThread&) = delete;
  KXThread& operator=(const KXThread&) = delete;

  /// Adds one to the suspend count and stops the thread; the previous count, or kFailed
  /// (also at the maximum count of 127).
  virtual DWORD Suspend();
  /// Takes one from the suspend count; at 0 the thread runs. The previous count (0: it was
  /// not suspended and nothing changed), or kFailed.
  virtual DWORD Resume();
  /// Logs "Delete thread <id>" and the thread's name (level 'I'), ends the thread at once
  /// without any cleanup (locks it holds stay held, destructors do not run, its stack is not
  /// reclaimed: a last resort, as TerminateThread is), waits until it is gone and deletes this
  /// object; a controller then shows the thread ended with `exitCode`. When
  /// the thread's Run has already returned, the thread is left to finish and delete the
  /// object itself, and nothing is logged. Called on the thread itself, the object is deleted
  /// and the thread leaves through pthread_exit (the frames above unwind).
  virtual void DeleteThread(unsigned long exitCode);

  /// A new controller bound to this thread, owned by the caller. Every controller of a thread
  /// sees it end.
  KXThreadController* CreateThreadController();
  /// Maps `priority` to a nice value (see above); 1 when set, 0 when refused.
  int SetThreadPriority(int priority);
  /// Names the thread (null does nothing). The kernel keeps 15 bytes of UTF-8: a longer name
  /// is cut after the last whole character that fits. 1 when set.
  int SetThreadDescription(const char16_t* name);
  /// The kernel's id of the thread (0 when there is none).
  DWORD GetThreadId() const { return m_threadId; }

  /// Ends the calling thread at once with exit `code` (pthread_exit: the frames of Run unwind,
  /// so a `catch (...)` inside Run must rethrow). The thread object is not deleted: DeleteThread
  /// or the destruction of a controller frees it.
  static void ExitThread(unsigned int code);
  /// Sleeps `ms` milliseconds (0 or less: gives up the processor once).
  static void Delay(long ms);

 protected:
  /// The thread's work; its result is the thread's exit code.
  virtual int Run() = 0;
  /// Unbinds the controllers (they show the thread ended).
  virtual ~KXThread();

 private:
  friend class KXThreadController;
  static unsigned int EntryFunc(void* thread);

  std::shared_ptr<zr::platform::Thread> m_thread;
  std::shared_ptr<zr::detail::ThreadLink> m_link;
  DWORD m_threadId = 0;
};

/// A handle to a KXThread that stays safe after the thread object has deleted itself: the
/// thread unbinds its controllers, under a lock, before it deletes itself, and every call
/// here holds that lock while it reaches the thread. Copies share the binding.
/// \ingroup layer_runtime
class ZR_API KXThreadController {
 public:
  /// Another controller bound to the same thread (the binding is shared).
  KXThreadController(const KXThreadController& other);
  /// Binds this controller to `other`'s thread instead of its own.
  KXThreadController& operator=(const KXThreadController& other);
  /// Frees a thread object left behind by ExitThread. A thread that still runs is left alone
  /// (it deletes itself when its Run returns); a thread that never ran stays suspended.
  virtual ~KXThreadController();

  /// Forward to the thread; kFailed when none is bound.
  virtual DWORD Suspend();
  /// Forwards to the thread's Resume; kFailed when none is bound.
  virtual DWORD Resume();
  /// Forwards to the thread's DeleteThread, then the thread is unbound.
  virtual void DeleteThread(unsigned long exitCode);
  /// Forwards; 0 when no thread is bound.
  int SetThreadPriority(int priority);

  /// 1 while the thread runs its Run (from its first resume until it ends).
  int IsRunning() const;
  /// The bound thread, null once it has ended or been deleted. A hint: the thread may end
  /// right after this returns.
  KXThread* GetThread() const;
  /// 1 once the thread has ended, with `code` its exit code (Run's result, ExitThread's code
  /// or DeleteThread's); 0 while it has not.
  int GetExitCode(DWORD& code) const;

 private:
  friend class KXThread;
  explicit KXThreadController(std::shared_ptr<zr::detail::ThreadLink> link);
  std::shared_ptr<zr::detail::ThreadLink> m_link;
};

/// A KXThread whose Run returns function(*this, userData).
/// \ingroup layer_runtime
class ZR_API KXSimpleThread : public KXThread {
 public:
  /// The thread's work: gets the thread object and the user data, returns the exit code.
  using Function = int (*)(KXThread& thread, void* userData);
  /// As KXThread(priority); names the thread `description` when it is not null.
  KXSimpleThread(Function function, void* userData, const char16_t* description, int priority);

 protected:
  int Run() override;
  ~KXSimpleThread() override;

 private:
  Function m_function;
  void* m_userData;
};

/// 1 on the thread that loaded the library, else 0.
ZR_API int IsMainThread();

// Thread objects, their controllers, the function thread and the main-thread test.
#include "zrutil/runtime/KXThread.h"

#include <atomic>
#include <mutex>
#include <string>

#include "zrutil/core/AString.h"
#include "zrutil/platform/os/Thread.h"
#include "zrutil/runtime/KX_LOG.h"

using zr::platform::Thread;

namespace zr::detail {

// What a thread and its controllers share. The lock is recursive because a controller holds it
// while the thread object it reaches deletes itself (whose destructor takes it again).
struct ThreadLink {
  std::recursive_mutex mu;
  KXThread* thread = nullptr;  // guarded by mu; null once the object is gone
  bool orphaned = false;       // guarded by mu: the thread left through ExitThread
  std::atomic<int> running{0};
  std::atomic<bool> ended{false};
  std::atomic<DWORD> exitCode{0};

  void end(DWORD code) {
    exitCode = code;
    ended = true;
    running = 0;
  }
};

}  // namespace zr::detail

using zr::detail::ThreadLink;

namespace {

thread_local DWORD t_exitCode = 0;  // ExitThread's code, for the unwinding EntryFunc

int niceFor(int priority) {
  if (priority <= THREAD_PRIORITY_IDLE) return 19;
  if (priority <= THREAD_PRIORITY_LOWEST) return 10;
  if (priority == THREAD_PRIORITY_BELOW_NORMAL) return 5;
  if (priority == THREAD_PRIORITY_NORMAL) return 0;
  if (priority == THREAD_PRIORITY_ABOVE_NORMAL) return -5;
  if (priority < THREAD_PRIORITY_TIME_CRITICAL) return -10;
  return -20;
}

}  // namespace

// ---- KXThread ----

KXThread::KXThread(int priority) : m_link(std::make_shared<ThreadLink>()) {
  m_link->thread = this;
  m_thread = Thread::start([](void* self) { EntryFunc(self); }, this);
  if (m_thread) {
    m_thread->setPayload(m_link);
    m_threadId = static_cast<DWORD>(m_thread->tid());
    SetThreadPriority(priority);
  }
}

KXThread::~KXThread() {
  std::lock_guard lock(m_link->mu);
  if (m_link->thread == this) m_link->thread = nullptr;
  m_link->running = 0;
}

namespace {

// The books of a thread that leaves Run through pthread_exit (ExitThread, or DeleteThread on
// its own thread, which has deleted the object already): kept by a destructor, which runs as
// the stack unwinds.
struct LeftEarly {
  LeftEarly(KXThread* t, Thread& th, ThreadLink& l) : self(t), thread(th), link(l) {}
  ~LeftEarly() {
    if (self == nullptr) return;  // Run returned
    bool orphaned = false;
    {
      std::lock_guard lock(link.mu);
      if (link.thread == self) orphaned = link.orphaned = true;
    }
    thread.markEnding();  // before the controllers see the end: nothing can park it after
    if (orphaned) link.end(t_exitCode);
  }
  LeftEarly(const LeftEarly&) = delete;
  LeftEarly& operator=(const LeftEarly&) = delete;
  KXThread* self;
  Thread& thread;
  ThreadLink& link;
};

}  // namespace

unsigned int KXThread::EntryFunc(void* p) {
  KXThread* self = static_cast<KXThread*>(p);
  // Plain pointers, alive while this thread runs even when the object is gone (the platform
  // thread keeps itself and its payload, the link): a thread that DeleteThread ends never
  // unwinds, so owning copies here would never be released.
  Thread* thread = self->m_thread.get();
  ThreadLink* link = self->m_link.get();
  link->running = 1;
  int result = 0;
  {
    LeftEarly guard(self, *thread, *link);
    result = self->Run();
    guard.self = nullptr;
  }
  thread->markEnding();  // a DeleteThread that claimed the thread first ends it here
  {
    std::lock_guard lock(link->mu);
    link->thread = nullptr;
    link->end(static_cast<DWORD>(result));
  }
  delete self;
  return static_cast<unsigned int>(result);
}

DWORD KXThread::Suspend() {
  return m_thread ? m_thread->suspend() : kFailed;
}

DWORD KXThread::Resume() {
  return m_thread ? m_thread->resume() : kFailed;
}

void KXThread::DeleteThread(unsigned long exitCode) {
  const std::shared_ptr<Thread> thread = m_thread;
  const std::shared_ptr<ThreadLink> link = m_link;
  if (thread && !thread->claimTermination()) {
    // Its Run has returned: the thread deletes the object, unless it left through ExitThread.
    std::lock_guard lock(link->mu);
    if (link->orphaned && link->thread == this) delete this;
    return;
  }
  const long id = static_cast<long>(m_threadId);
  std::string name;
  const bool named = thread && thread->getName(name);
  const auto logEnd = [&] {
    KX_LOG::KXLogHelper(__FILE__, __LINE__, 'I').Log("Delete thread %ld", id);
    if (named) KX_LOG::KXLogHelper(__FILE__, __LINE__, 'I').Log("%s", name.c_str());
  };
  link->end(static_cast<DWORD>(exitCode));
  if (thread && thread->isCurrent()) {
    logEnd();
    delete this;
    thread->finishTerminate();  // does not return
  }
  // Logged once the thread has ended: it may have been holding the log's mutex, which its end
  // hands over.
  if (thread) thread->finishTerminate();
  delete this;
  logEnd();
}

KXThreadController* KXThread::CreateThreadController() {
  return new KXThreadController(m_link);
}

int KXThread::SetThreadPriority(int priority) {
  if (!m_thread) return 0;
  const int nice = niceFor(priority);
  if (m_thread->setNice(nice) == 0) return 1;
  if (nice < 0) (void)m_thread->setNice(0);  // refused for want of privileges: normal priority
  return 0;
}

int KXThread::SetThreadDescription(const char16_t* name) {
  if (name == nullptr || !m_thread) return 0;
  return m_thread->setName(AString(name).toStdString()) == 0 ? 1 : 0;
}

void KXThread::ExitThread(unsigned int code) {
  t_exitCode = code;
  Thread::exitCurrent();
}

void KXThread::Delay(long ms) {
  Thread::sleepMs(ms);
}

// ---- KXThreadController ----

KXThreadController::KXThreadController(std::shared_ptr<ThreadLink> link)
    : m_link(std::move(link)) {}

KXThreadController::KXThreadController(const KXThreadController& other) = default;

KXThreadController& KXThreadController::operator=(const KXThreadController& other) = default;

KXThreadController::~KXThreadController() {
  std::lock_guard lock(m_link->mu);
  if (m_link->thread != nullptr && m_link->orphaned) delete m_link->thread;
}

DWORD KXThreadController::Suspend() {
  std::lock_guard lock(m_link->mu);
  return m_link->thread ? m_link->thread->Suspend() : KXThread::kFailed;
}

DWORD KXThreadController::Resume() {
  std::lock_guard lock(m_link->mu);
  return m_link->thread ? m_link->thread->Resume() : KXThread::kFailed;
}

void KXThreadController::DeleteThread(unsigned long exitCode) {
  std::lock_guard lock(m_link->mu);
  if (m_link->thread) m_link->thread->DeleteThread(exitCode);
  m_link->thread = nullptr;
}

int KXThreadController::SetThreadPriority(int priority) {
  std::lock_guard lock(m_link->mu);
  return m_link->thread ? m_link->thread->SetThreadPriority(priority) : 0;
}

int KXThreadController::IsRunning() const {
  return m_link->running;
}

KXThread* KXThreadController::GetThread() const {
  std::lock_guard lock(m_link->mu);
  return m_link->thread;
}

int KXThreadController::GetExitCode(DWORD& code) const {
  if (!m_link->ended) return 0;
  code = m_link->exitCode;
  return 1;
}

// ---- KXSimpleThread ----

KXSimpleThread::KXSimpleThread(Function function, void* userData, const char16_t* description,
                               int priority)
    : KXThread(priority), m_function(function), m_userData(userData) {
  if (description != nullptr) SetThreadDescription(description);
}

KXSimpleThread::~KXSimpleThread() = default;

int KXSimpleThread::Run() {
  return m_function ? m_function(*this, m_userData) : 0;
}

int IsMainThread() {
  return Thread::isLoadingThread() ? 1 : 0;
}

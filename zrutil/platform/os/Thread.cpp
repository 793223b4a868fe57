// Threads that start parked, with signal-based suspension and termination.
#include "zrutil/platform/os/Thread.h"

#include <linux/futex.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "zrutil/platform/text/CodePage.h"

namespace zr::platform {

namespace {

// Taken while the library loads, on the loading thread.
const pthread_t g_loader = pthread_self();

thread_local Thread* t_self = nullptr;

int suspendSignal() {
  return SIGRTMIN + 6;
}

int* word(std::atomic<int>& a) {
  static_assert(sizeof(std::atomic<int>) == sizeof(int));
  return reinterpret_cast<int*>(&a);
}

// Sleeps while `a` still holds `value` (or until a wake-up; callers re-check).
void futexWait(std::atomic<int>& a, int value) {
  syscall(SYS_futex, word(a), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

void futexWake(std::atomic<int>& a) {
  syscall(SYS_futex, word(a), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

void waitUntil(std::atomic<int>& a, int wanted) {
  for (int v; (v = a.load()) != wanted;) futexWait(a, v);
}

}  // namespace

std::shared_ptr<Thread> Thread::start(Body body, void* arg) {
  static const bool installed = [] {
    struct sigaction sa {};
    sa.sa_handler = &Thread::onSignal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    return sigaction(suspendSignal(), &sa, nullptr) == 0;
  }();
  if (!installed) return nullptr;

  std::shared_ptr<Thread> t(new Thread());
  t->body_ = body;
  t->arg_ = arg;
  t->keep_ = new std::shared_ptr<Thread>(t);

  // The new thread starts with the signal blocked; it unblocks it once it leaves its first park.
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, suspendSignal());
  pthread_sigmask(SIG_BLOCK, &block, &old);
  const int rc = pthread_create(&t->handle_, nullptr, &Thread::entry, t.get());
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (rc != 0) {
    delete t->keep_;
    t->keep_ = nullptr;
    errno = rc;
    return nullptr;
  }
  waitUntil(t->parked_, 1);
  return t;
}

Thread::~Thread() = default;

void* Thread::entry(void* p) {
  Thread* self = static_cast<Thread*>(p);
  t_self = self;
  self->tid_ = static_cast<int>(gettid());
  self->park();  // count 1: until the first resume
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, suspendSignal());
  pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
  // Leaves also when pthread_exit unwinds the body (the destructor runs as the stack unwinds).
  struct Leave {
    Thread* t;
    ~Leave() { t->leave(); }
  } leave{self};
  self->body_(self->arg_);
  return nullptr;
}

void Thread::leave() {
  if (!ending_) markEnding();
  t_self = nullptr;
  pthread_detach(pthread_self());
  std::shared_ptr<Thread>* keep = keep_;
  keep_ = nullptr;
  delete keep;  // may free this
}

void Thread::onSignal(int) {
  const int saved = errno;
  Thread* t = t_self;
  // A delivery while parked only wakes sigsuspend; the park loop looks at the state again.
  if (t != nullptr && !t->inPark_.load()) t->park();
  errno = saved;
}

void Thread::park() {
  if (terminate_) endNow();
  if (count_.load() == 0 || ending_) return;
  inPark_ = true;
  parked_.store(1);
  futexWake(parked_);
  sigset_t wake;
  sigfillset(&wake);  // glibc keeps its own internal signals deliverable
  sigdelset(&wake, suspendSignal());
  while (count_.load() > 0 && !terminate_) sigsuspend(&wake);
  if (terminate_) endNow();
  parked_.store(0);
  futexWake(parked_);
  inPark_ = false;
}

void Thread::endNow() {
  // The kernel ends this thread alone (not the process); nothing unwinds.
  for (;;) syscall(SYS_exit, 0);
}

unsigned Thread::suspend() {
  std::unique_lock lock(mu_);
  if (ending_ || terminate_) return kFailed;
  const int prev = count_.load();
  if (prev >= static_cast<int>(kMaxSuspendCount)) return kFailed;
  count_.store(prev + 1);
  if (prev == 0) {
    if (isCurrent()) {
      lock.unlock();
      pthread_kill(handle_, suspendSignal());  // parks here until another thread resumes
    } else {
      pthread_kill(handle_, suspendSignal());
      waitUntil(parked_, 1);
    }
  }
  return static_cast<unsigned>(prev);
}

unsigned Thread::resume() {
  std::lock_guard lock(mu_);
  if (ending_ || terminate_) return kFailed;
  const int prev = count_.load();
  if (prev == 0) return 0;
  count_.store(prev - 1);
  if (prev == 1) {
    pthread_kill(handle_, suspendSignal());
    waitUntil(parked_, 0);
  }
  return static_cast<unsigned>(prev);
}

bool Thread::claimTermination() {
  std::lock_guard lock(mu_);
  if (ending_ || terminate_) return false;
  terminate_ = true;
  return true;
}

void Thread::finishTerminate() {
  if (isCurrent()) {
    // A thread cannot join itself: it leaves through pthread_exit, which frees its stack.
    {
      std::lock_guard lock(mu_);
      terminate_ = false;
      ending_ = true;
    }
    exitCurrent();
  }
  pthread_kill(handle_, suspendSignal());
  // Joining would hand the dead thread's stack and control block to the next new thread with
  // the per-thread data it never cleared (which, among others, the sanitizers' runtimes keep
  // there); so wait until the kernel has ended the task, and let the stack go unreclaimed.
  const pid_t pid = getpid();
  while (syscall(SYS_tgkill, pid, tid_, 0) == 0) sleepMs(1);
  pthread_detach(handle_);
  std::shared_ptr<Thread>* keep = keep_;
  keep_ = nullptr;
  delete keep;
}

void Thread::markEnding() {
  std::unique_lock lock(mu_);
  if (terminate_) {
    lock.unlock();
    endNow();
  }
  ending_ = true;
}

bool Thread::isEnding() const {
  return ending_;
}

bool Thread::isCurrent() const {
  return t_self == this;
}

// The queries and settings below hold the lock and look at ending_ first: a thread cannot pass
// markEnding meanwhile, so its id and handle still name it.

int Thread::setNice(int nice) {
  std::lock_guard lock(mu_);
  if (ending_) return ESRCH;
  return setpriority(PRIO_PROCESS, static_cast<id_t>(tid_), nice) == 0 ? 0 : errno;
}

bool Thread::getNice(int& nice) const {
  std::lock_guard lock(mu_);
  if (ending_) return false;
  errno = 0;
  const int v = getpriority(PRIO_PROCESS, static_cast<id_t>(tid_));
  if (v == -1 && errno != 0) return false;
  nice = v;
  return true;
}

std::string Thread::nameForKernel(std::string_view utf8) {
  constexpr size_t kMax = 15;  // the kernel's 16 bytes less the terminator
  size_t end = 0;
  while (end < utf8.size()) {
    size_t n = CodePage::utf8CharLength(utf8.data() + end, utf8.size() - end);
    if (n == 0) n = 1;  // a stray byte counts alone
    if (end + n > kMax) break;
    end += n;
  }
  std::string name(utf8.substr(0, end));
  if (const size_t nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
  return name;
}

int Thread::setName(std::string_view utf8) {
  std::lock_guard lock(mu_);
  if (ending_) return ESRCH;
  return pthread_setname_np(handle_, nameForKernel(utf8).c_str());
}

bool Thread::getName(std::string& utf8) const {
  std::lock_guard lock(mu_);
  if (ending_) return false;
  char buf[16] = {};
  if (pthread_getname_np(handle_, buf, sizeof buf) != 0) return false;
  utf8 = buf;
  return true;
}

void Thread::exitCurrent() {
  pthread_exit(nullptr);
}

void Thread::sleepMs(long ms) {
  if (ms <= 0) {
    sched_yield();
    return;
  }
  timespec left{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

bool Thread::isLoadingThread() {
  return pthread_equal(pthread_self(), g_loader) != 0;
}

}  // namespace zr::platform

// Child processes: posix_spawn from a helper thread that carries the child's nice value,
// pidfds for waiting and killing, reaping by the last owner or a detached waiter, and a pipe
// for a captured standard output.
#include "zrutil/platform/os/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <utility>

extern char** environ;

namespace zr::platform {

namespace {

// glibc's idtype_t does not name it yet.
constexpr idtype_t kPidfd = static_cast<idtype_t>(3);

// What the helper thread needs and gives back.
struct SpawnJob {
  const std::string* program;
  const std::vector<std::string>* args;
  const std::string* workDir;
  int nice;
  int outputWrite = -1;  // the write end of the output pipe, or -1
  pid_t pid = -1;
  int error = 0;
};

// A new thread or process inherits the nice value of the thread that makes it, so the child
// gets its own from a thread that set it first; the caller's thread keeps its value (raising
// one's nice value cannot be undone without privileges).
void applyNice(int wanted) {
  const id_t self = static_cast<id_t>(gettid());
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, self);
  if (current == -1 && errno != 0) return;
  if (wanted == current || setpriority(PRIO_PROCESS, self, wanted) == 0) return;
  // Refused for want of privileges: normal priority when allowed, else the caller's own.
  if (current != 0) setpriority(PRIO_PROCESS, self, 0);
}

void* spawnOnHelper(void* p) {
  SpawnJob& job = *static_cast<SpawnJob*>(p);
  applyNice(job.nice);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(job.program->c_str()));
  for (const std::string& a : *job.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  int rc = 0;
  if (!job.workDir->empty()) {
    rc = posix_spawn_file_actions_addchdir_np(&actions, job.workDir->c_str());
  }
  if (rc == 0 && job.outputWrite >= 0)
    rc = posix_spawn_file_actions_adddup2(&actions, job.outputWrite, STDOUT_FILENO);
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&attr, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr, &all);
  if (rc == 0) rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (rc == 0)
    rc = posix_spawn(&job.pid, job.program->c_str(), &actions, &attr, argv.data(), environ);
  job.error = rc;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return nullptr;
}

// Starts a thread running `fn(arg)` with every signal blocked, so that it takes none of the
// host's; detached threads get a small stack.
int startQuietThread(pthread_t& thread, void* (*fn)(void*), void* arg, bool detached) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (detached) {
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, 256 * 1024);
  }
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  const int rc = pthread_create(&thread, &attr, fn, arg);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  pthread_attr_destroy(&attr);
  return rc;
}

void* reapWhenEnded(void* p) {
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(p));
  const UniqueFd owned(fd);
  siginfo_t info{};
  while (waitid(kPidfd, static_cast<id_t>(fd), &info, WEXITED) != 0 && errno == EINTR) {
  }
  return nullptr;
}

// Milliseconds left until `deadline` for poll, clamped to 0..INT_MAX; -1 without a limit.
int pollTimeout(bool limited, std::chrono::steady_clock::time_point deadline) {
  if (!limited) return -1;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
          .count();
  return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// Status encoding of status_: the kind of end (CLD_EXITED, CLD_KILLED, CLD_DUMPED) times 256
// plus the status or signal; never 0.
int encode(const siginfo_t& info) {
  return info.si_code * 256 + (info.si_status & 0xFF);
}

}  // namespace

std::shared_ptr<ChildProcess> ChildProcess::spawn(const std::string& program,
                                                  const std::vector<std::string>& args,
                                                  const std::string& workDir, int nice, int& error,
                                                  bool captureOutput) {
  SpawnJob job{&program, &args, &workDir, nice};
  UniqueFd outputRead, outputWrite;
  if (captureOutput) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
      error = errno;
      return nullptr;
    }
    outputRead.reset(ends[0]);
    outputWrite.reset(ends[1]);
    job.outputWrite = ends[1];
  }
  pthread_t helper;
  if (const int rc = startQuietThread(helper, &spawnOnHelper, &job, false); rc != 0) {
    error = rc;
    return nullptr;
  }
  pthread_join(helper, nullptr);
  if (job.error != 0) {  // posix_spawn has reaped a child that could not run the program
    error = job.error;
    return nullptr;
  }
  // The child holds the write end now: closing ours lets the read end see its end.
  outputWrite.reset();

  std::shared_ptr<ChildProcess> child(new ChildProcess());
  child->pid_ = job.pid;
  child->output_ = std::move(outputRead);
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, job.pid, 0));
  if (fd >= 0) {
    child->fd_.reset(fd);
  } else if (errno != ESRCH) {  // ESRCH: it has ended and been reaped elsewhere already
    error = errno;
    ::kill(job.pid, SIGKILL);
    waitpid(job.pid, nullptr, 0);
    child->pid_ = -1;
    return nullptr;
  }
  error = 0;
  return child;
}

ChildProcess::~ChildProcess() {
  if (!fd_) return;
  siginfo_t info{};
  const int rc = waitid(kPidfd, static_cast<id_t>(fd_.get()), &info, WEXITED | WNOHANG);
  if (rc == 0 && info.si_pid == 0) {  // still running: wait for it elsewhere
    pthread_t waiter;
    if (startQuietThread(waiter, &reapWhenEnded, reinterpret_cast<void*>(intptr_t{fd_.get()}),
                         true) == 0) {
      (void)fd_.release();  // the waiter closes it
    }
  }
}

bool ChildProcess::waitHandle(int fd, unsigned timeoutMs) {
  if (fd < 0) return false;
  const bool limited = timeoutMs != kNoLimit;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const int ms = pollTimeout(limited, deadline);
    pollfd p{fd, POLLIN, 0};
    const int rc = poll(&p, 1, ms);
    if (rc > 0) return (p.revents & (POLLIN | POLLHUP)) != 0;
    if (rc == 0) {
      if (ms == 0) return false;
      continue;
    }
    if (errno != EINTR) return false;
  }
}

int ChildProcess::duplicateHandle(int fd) {
  return fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

void ChildProcess::closeHandle(int fd) {
  if (fd >= 0) close(fd);
}

bool ChildProcess::exitCode(int& code) {
  int status = status_.load();
  if (status == 0) {
    if (!fd_) return false;
    siginfo_t info{};
    // WNOWAIT: the child stays a zombie, so every owner reads the same status.
    if (waitid(kPidfd, static_cast<id_t>(fd_.get()), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
      if (info.si_pid == 0) return false;  // running
      status = encode(info);
      status_.store(status);
    } else {
      // Not waitable by us: ended and reaped by someone else, or not our child at all.
      if (!waitHandle(fd_.get(), 0)) return false;
      code = kUnknownExitCode;
      return true;
    }
  }
  const int kind = status / 256;
  const int value = status % 256;
  if (kind == CLD_EXITED) {
    code = value;
  } else if (value == SIGKILL && killed_) {
    code = 0;
  } else {
    code = 128 + value;
  }
  return true;
}

bool ChildProcess::readOutput(std::string& out, size_t maxBytes, unsigned timeoutMs) {
  std::lock_guard<std::mutex> lock(outputMutex_);
  if (!output_) return false;
  const bool limited = timeoutMs != kNoLimit;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool ended = false;
  size_t taken = 0;
  char buffer[4096];
  while (taken < maxBytes) {
    const int ms = pollTimeout(limited, deadline);
    pollfd p{output_.get(), POLLIN, 0};
    const int rc = poll(&p, 1, ms);
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) break;  // time is up, or poll failed
    const ssize_t n = read(output_.get(), buffer, std::min(sizeof buffer, maxBytes - taken));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = n == 0;
      break;
    }
    out.append(buffer, static_cast<size_t>(n));
    taken += static_cast<size_t>(n);
  }
  output_.reset();
  return ended;
}

bool ChildProcess::kill() {
  if (!fd_) return false;
  killed_ = true;
  if (syscall(SYS_pidfd_send_signal, fd_.get(), SIGKILL, nullptr, 0) == 0) return true;
  killed_ = false;
  return false;
}

}  // namespace zr::platform

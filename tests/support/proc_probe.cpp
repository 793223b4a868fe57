// A small program the process tests start: it writes what it was given to the file named by
// $PROBE_OUT, one "key=value" line each (its arguments, working folder, nice value, open
// descriptors, blocked signals), then sleeps $PROBE_SLEEP_MS milliseconds, raises signal
// $PROBE_SIGNAL when set, and exits with status $PROBE_EXIT (default 0). With $PROBE_DONE set
// it appends "done" to the report just before it exits.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : fallback;
}

std::string openDescriptors() {
  std::string list;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return "?";
  const int own = dirfd(dir);
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.' || std::atoi(e->d_name) == own) continue;
    list += (list.empty() ? "" : ",") + std::string(e->d_name);
  }
  closedir(dir);
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  const char* out = std::getenv("PROBE_OUT");
  const std::string fds = openDescriptors();  // before the report file is opened
  if (out != nullptr) {
    if (FILE* f = std::fopen(out, "w")) {
      std::fprintf(f, "argc=%d\n", argc);
      for (int i = 0; i < argc; ++i) std::fprintf(f, "arg%d=%s\n", i, argv[i]);
      char cwd[4096];
      std::fprintf(f, "cwd=%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
      errno = 0;
      std::fprintf(f, "nice=%d\n", getpriority(PRIO_PROCESS, 0));
      std::fprintf(f, "fds=%s\n", fds.c_str());
      sigset_t blocked;
      sigprocmask(SIG_BLOCK, nullptr, &blocked);
      int count = 0;
      for (int s = 1; s < NSIG; ++s) count += sigismember(&blocked, s) == 1;
      std::fprintf(f, "blocked=%d\n", count);
      std::fclose(f);
    }
  }
  if (const int ms = envInt("PROBE_SLEEP_MS", 0); ms > 0)
    usleep(static_cast<useconds_t>(ms) * 1000);
  if (const int sig = envInt("PROBE_SIGNAL", 0); sig > 0) raise(sig);
  if (out != nullptr && std::getenv("PROBE_DONE") != nullptr) {
    if (FILE* f = std::fopen(out, "a")) {
      std::fputs("done\n", f);
      std::fclose(f);
    }
  }
  return envInt("PROBE_EXIT", 0);
}

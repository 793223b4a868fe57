// ProcessTime: whole-process timing for the benchmark programs. A small program (a probe, built
// beside the benchmarks) is started without a shell and waited for; its wall time covers
// loading its shared objects, running and exiting.
//
//   const double s = runProcess({besideThisProgram("load_probe")});   // -1 on failure
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

/// The path of program `name` in the folder of the running benchmark program.
inline std::string besideThisProgram(const char* name) {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  std::string dir(self, static_cast<size_t>(n));
  dir.erase(dir.find_last_of('/') + 1);
  return dir + name;
}

/// Runs `args` (args[0] is the program's path) with its output discarded and returns its wall
/// time in seconds; -1 when it cannot be started or does not exit with status 0.
inline double runProcess(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took.count() : -1;
}

/// One benchmark iteration per process run, timed by the process's wall time.
template <class State>
void timeProcess(State& state, const std::vector<std::string>& args) {
  for (auto _ : state) {
    const double s = runProcess(args);
    if (s < 0) {
      state.SkipWithError(("could not run " + args[0]).c_str());
      break;
    }
    state.SetIterationTime(s);
  }
}

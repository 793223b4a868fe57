// zrutil unzip: unpacks a zip archive into a folder through the library's unZipFileUtil, as its
// hosts unpack downloaded updates; each entry that was not unpacked is named with its reason.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>

#include "Tool.h"
#include "ToolArgs.h"
#include "zrutil/collections/AStringArray.h"
#include "zrutil/host/AUnzip.h"

namespace tool {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t g_stop = 0;
volatile pid_t g_child = 0;

// Notes the stop and passes it on to the unpacking child (Ctrl-C reaches it anyway).
void forwardStop(int signal) {
  g_stop = signal;
  if (g_child > 0) ::kill(g_child, signal);
}

// Removes the temporary files the library's unpacking makes beside each entry
// (".zrunzip*.tmp") that this user made in `folder` or below it since `start`: those of an
// unpacking that was stopped. Symbolic links are not followed.
void removeTemporaries(const std::string& folder, const struct timespec& start) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(".zrunzip", 0) != 0 || name.size() < 12 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0) {
      continue;
    }
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    const bool since = st.st_ctim.tv_sec > start.tv_sec ||
                       (st.st_ctim.tv_sec == start.tv_sec && st.st_ctim.tv_nsec >= start.tv_nsec);
    if (since) ::unlink(it->path().c_str());
  }
}

// Runs `unpack` in a child process and gives its status. The library unpacks each entry into a
// temporary file that it renames when whole, and cannot be interrupted: a stop (SIGINT,
// SIGTERM, SIGHUP) ends the child, after which the temporary files it left in `folder` are
// removed and `stopped` is set to the signal (the child's own, when a signal ended it).
int unpackStoppably(const std::string& folder, const std::function<int()>& unpack, int& stopped) {
  struct timespec start {};
  clock_gettime(CLOCK_REALTIME, &start);
  start.tv_sec -= 1;  // file times may lag the clock by a tick
  struct sigaction stop {
  }, old[3];
  stop.sa_handler = forwardStop;
  sigemptyset(&stop.sa_mask);
  for (size_t i = 0; i < 3; ++i) sigaction(kStopSignals[i], &stop, &old[i]);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    for (size_t i = 0; i < 3; ++i) sigaction(kStopSignals[i], &old[i], nullptr);
    if (g_stop) endBySignal(g_stop);  // came before the handlers were given back
    int status = unpack();
    // Output that could not be written fails the run, as for any command.
    errno = 0;
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && status == kOk) {
      std::fprintf(stderr, "zrutil: standard output: %s\n",
                   errno != 0 ? std::strerror(errno) : "write error");
      status = kFailure;
    }
    std::fflush(nullptr);
    ::_exit(status);
  }
  int status = 0;
  if (child > 0) {
    g_child = child;
    if (g_stop) ::kill(child, g_stop);
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    g_child = 0;
  }
  for (size_t i = 0; i < 3; ++i) sigaction(kStopSignals[i], &old[i], nullptr);
  if (child < 0) return fail("unzip", std::string("cannot start: ") + std::strerror(errno));
  stopped = g_stop ? static_cast<int>(g_stop) : WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (stopped) removeTemporaries(folder, start);
  return WIFEXITED(status) ? WEXITSTATUS(status) : kFailure;
}

}  // namespace

int runUnzip(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("unzip");
  ToolArgs a(args, {}, {"--json"});
  if (!a.ok()) return usage("unzip", a.error());
  const bool json = a.has("--json");
  if (a.positional().size() != 2) return usage("unzip", "takes a zip file and a folder");
  const std::string& zipArg = a.positional()[0];
  const std::string& dirArg = a.positional()[1];
  // An archive on standard input is read whole into a private file first: a zip is read
  // from its end.
  std::string zipPath = zipArg;
  struct Removal {
    std::string path;
    ~Removal() {
      if (!path.empty()) ::unlink(path.c_str());
    }
  } stdinCopy;
  if (zipArg == "-") {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/.zrutil-XXXXXX.zip";
    const int fd = mkstemps(pattern.data(), 4);
    if (fd < 0) return fail(pattern, std::strerror(errno));
    ::close(fd);
    stdinCopy.path = zipPath = pattern;
    std::vector<unsigned char> bytes;
    std::string error;
    if (!readFile("-", bytes, error)) {
      if (stopSignal()) {
        ::unlink(zipPath.c_str());
        endBySignal(stopSignal());
      }
      return fail("-", error);
    }
    if (!writeFile(zipPath, bytes, error)) return fail(zipPath, error);
  }
  int stopped = 0;
  const int status = unpackStoppably(
      dirArg,
      [&] {
        AFilePath zip(AString(utf16(zipPath))), folder(AString(utf16(dirArg)));
        AStringArray problems;
        // No message box: each problem is one error line below.
        std::unique_ptr<ProgressBar> bar;
        auto progress = [&bar](uint64_t done, uint64_t total) {
          if (!bar) bar = std::make_unique<ProgressBar>("unzip", total, true);
          bar->update(done);
        };
        const bool complete =
            unZipFileUtil(zip, folder, problems, UnzipReport::silent, progress) != 0;
        bar.reset();  // the bar's line is cleared before the lines below
        DumpNode report("unzip", 0, false);
        report.add("zip", zipArg).add("folder", dirArg).addBool("complete", complete);
        for (int i = 0; i < problems.GetSize(); ++i) {
          const std::string problem = utf8(problems.GetAt(i).view());
          std::fprintf(stderr, "zrutil: unzip: %s\n", problem.c_str());
          report.child(DumpNode("problem", 0, false)).add("text", problem);
        }
        if (json) {
          print(report, true);
        } else if (complete) {
          std::printf("unpacked %s into %s\n", zipArg.c_str(), dirArg.c_str());
        }
        return complete ? kOk : fail(zipArg, "not unpacked completely into " + dirArg);
      },
      stopped);
  if (stopped) {
    if (!stdinCopy.path.empty()) ::unlink(stdinCopy.path.c_str());
    endBySignal(stopped);
  }
  return status;
}

}  // namespace tool

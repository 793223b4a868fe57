// KX_LOG against (a) the near-limit of a log that opens its file for every message: open for
// appending, write the same formatted line (local time with milliseconds, level, line, thread
// and process ids, source, message, "\r\n") and close; the same with a lock file's lock around
// the write (what a named mutex over fcntl locks costs) and the size check; and (b) spdlog's
// basic file sink (when found), which keeps its file open and buffers, once as configured by
// default and once flushing every line. The logs go to a temporary folder (ZRUTIL_APPDIR) deleted
// afterwards. After the runs the ratios are printed.
//
//   bench_log --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "BenchTimes.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/runtime/KX_LOG.h"

#if ZRUTIL_HAVE_SPDLOG
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#endif

namespace {

std::string g_dir;

constexpr int kResetEvery = 20000;  // lines; keeps the peers' files about as small as the log's

// One line of the shared log.
void kxLine(int job) {
  KX_LOG::KXLogHelper(__FILE__, __LINE__, 'I')
      .Log("job %d printed on %s, %d copies", job, "plotter", 3);
}

void Log_KX_LOG(benchmark::State& state) {
  int job = 0;
  for (auto _ : state) kxLine(++job);
  state.SetItemsProcessed(state.iterations());
}

// What any log that opens its file per message has to do, and nothing else; with `locked`,
// also a lock on a lock file taken and released around the write (an open-file-description
// lock, two system calls) and the file's size asked for: a shared log whose mutex is a lock file.
class NearLimitLog {
 public:
  explicit NearLimitLog(bool locked)
      : locked_(locked),
        path_(g_dir + (locked ? "/near-locked.log" : "/near.log")),
        lockFd_(::open((g_dir + "/near.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    const char* file = __FILE__;
    source_ = std::strrchr(file, '/') ? std::strrchr(file, '/') + 1 : file;
  }
  ~NearLimitLog() { ::close(lockFd_); }
  NearLimitLog(const NearLimitLog&) = delete;
  NearLimitLog& operator=(const NearLimitLog&) = delete;

  // False when the line could not be written.
  bool line(int job) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm t;
    localtime_r(&seconds, &t);
    char line[512];
    const int n = std::snprintf(
        line, sizeof line,
        "%02d:%02d:%02d:%03d | %c | %d | %d | %d | %s |job %d printed on %s, %d copies\r\n",
        t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ms % 1000), 'I', __LINE__, tid_, pid_,
        source_, job, "plotter", 3);
    struct flock lock = {}, unlock = {};
    lock.l_type = F_WRLCK;
    unlock.l_type = F_UNLCK;
    if (locked_) ::fcntl(lockFd_, F_OFD_SETLKW, &lock);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    struct stat st;
    if (locked_) ::fstat(fd, &st);
    const bool written = fd >= 0 && ::write(fd, line, static_cast<size_t>(n)) == n;
    ::close(fd);
    if (locked_) ::fcntl(lockFd_, F_OFD_SETLK, &unlock);
    return written;
  }
  // Empties the file, so that it stays about as small as the shared log's.
  void reset() { (void)!::truncate(path_.c_str(), 0); }

 private:
  const bool locked_;
  const std::string path_;
  const int lockFd_;
  const char* source_;
  const int tid_ = static_cast<int>(gettid());
  const int pid_ = static_cast<int>(getpid());
};

void nearLimit(benchmark::State& state, bool locked) {
  NearLimitLog log(locked);
  int job = 0;
  for (auto _ : state) {
    if (!log.line(++job)) state.SkipWithError("write");
    if (job % kResetEvery == 0) {
      state.PauseTiming();
      log.reset();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
void Log_NearLimit(benchmark::State& state) {
  nearLimit(state, false);
}
void Log_NearLimitLocked(benchmark::State& state) {
  nearLimit(state, true);
}

// The two side by side in alternating blocks, so that what disturbs a shared machine (the
// disk's write-back, other programs) falls on both alike: the ratio of their process CPU times
// summed over all blocks (the log's rotations included), and the median of the blocks' ratios.
struct Paired {
  double total = -1;
  double median = -1;
};
Paired pairedRatio(int pairs, int linesPerBlock) {
  const auto cpuNow = [] {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
  };
  NearLimitLog near(false);
  std::vector<double> ratios;
  double own = 0, peer = 0;
  int job = 0;
  for (int p = 0; p < pairs; ++p) {
    const double t0 = cpuNow();
    for (int i = 0; i < linesPerBlock; ++i) kxLine(++job);
    const double t1 = cpuNow();
    for (int i = 0; i < linesPerBlock; ++i) near.line(job);
    const double t2 = cpuNow();
    if ((p + 1) % (kResetEvery / linesPerBlock) == 0) near.reset();
    own += t1 - t0;
    peer += t2 - t1;
    if (t2 > t1) ratios.push_back((t1 - t0) / (t2 - t1));
  }
  Paired result;
  if (ratios.empty() || peer <= 0) return result;
  std::sort(ratios.begin(), ratios.end());
  result.total = own / peer;
  result.median = ratios[ratios.size() / 2];
  return result;
}

#if ZRUTIL_HAVE_SPDLOG
void spdlogLines(benchmark::State& state, bool flushEach) {
  const std::string path = g_dir + (flushEach ? "/spdlog-flush.log" : "/spdlog.log");
  auto logger = spdlog::basic_logger_st(flushEach ? "flushed" : "buffered", path, true);
  logger->set_pattern("%H:%M:%S:%e | %L | %t | %P | bench_log.cpp |%v\r");
  if (flushEach) logger->flush_on(spdlog::level::info);
  int job = 0;
  for (auto _ : state) {
    logger->info("job {} printed on {}, {} copies", ++job, "plotter", 3);
    if (job % kResetEvery == 0) {
      state.PauseTiming();
      logger->flush();
      ::truncate(path.c_str(), 0);
      state.ResumeTiming();
    }
  }
  logger->flush();
  spdlog::drop(logger->name());
  state.SetItemsProcessed(state.iterations());
}
void Log_Spdlog(benchmark::State& state) {
  spdlogLines(state, false);
}
void Log_SpdlogFlushEach(benchmark::State& state) {
  spdlogLines(state, true);
}
#endif

void registerAll() {
  benchmark::RegisterBenchmark("Log_KX_LOG", Log_KX_LOG);
  benchmark::RegisterBenchmark("Log_NearLimit", Log_NearLimit);
  benchmark::RegisterBenchmark("Log_NearLimitLocked", Log_NearLimitLocked);
#if ZRUTIL_HAVE_SPDLOG
  benchmark::RegisterBenchmark("Log_Spdlog", Log_Spdlog);
  benchmark::RegisterBenchmark("Log_SpdlogFlushEach", Log_SpdlogFlushEach);
#endif
}

void printRatios(const BenchTimes& times) {
  auto at = [&times](const char* name) {
    auto it = times.find(name);
    return it == times.end() ? -1.0 : it->second;
  };
  const double own = at("Log_KX_LOG"), near = at("Log_NearLimit");
  if (own <= 0 || near <= 0) return;
  std::printf(
      "\nCPU time per line: KX_LOG %.0f ns, open/write/close %.0f ns: KX_LOG/near = %.2f%s\n", own,
      near, own / near, own / near > 1.3 ? "  ABOVE 1.3" : "");
  if (own / near > 1.3) {
    std::printf("(medians of separate runs are disturbed by the machine; see the paired blocks)\n");
  }
  const Paired paired = pairedRatio(100, 1000);
  std::printf(
      "paired blocks (100 x 1000 lines of each, alternating): KX_LOG/near = %.2f in all%s, "
      "median of the blocks %.2f\n",
      paired.total, paired.total > 1.3 ? "  ABOVE 1.3" : "", paired.median);
  const double locked = at("Log_NearLimitLocked");
  if (locked > 0) {
    std::printf("with a lock file's lock and the size check: %.0f ns: KX_LOG/locked = %.2f\n",
                locked, own / locked);
  }
  const double spd = at("Log_Spdlog"), spdFlush = at("Log_SpdlogFlushEach");
  if (spd > 0) {
    std::printf(
        "spdlog file sink %.0f ns (KX_LOG/spdlog = %.1f), flushing each line %.0f ns "
        "(KX_LOG/spdlog = %.1f)\n",
        spd, own / spd, spdFlush, own / spdFlush);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = zr::platform::FileSystem::tempDirectory() + "/bench_log.XXXXXX";
  if (!mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  g_dir = dir + "/Temp";
  std::filesystem::create_directory(g_dir);
  setenv("ZRUTIL_APPDIR", dir.c_str(), 1);
  const int rc = runBenchmarks(argc, argv, registerAll, printRatios);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return rc;
}

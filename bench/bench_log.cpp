// KX_LOG against (a) the near-limit of a log that opens its file for every message: open for
// appending, write the same formatted line (local time with milliseconds, level, line, thread
// and process ids, source, message, "\r\n") and close; the same with the two steps the shared
// log adds (a file lock around the write, the size check); and (b) spdlog's basic file sink (when
// found), which keeps its file open and buffers, once as configured by default and once
// flushing every line. The logs go to a temporary folder (ZRUTIL_APPDIR) deleted afterwards.
// After the runs the ratios are printed.
//
//   bench_log --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "BenchTimes.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "zrutil/platform/FileSystem.h"
#include "zrutil/runtime/KX_LOG.h"

#if ZRUTIL_HAVE_SPDLOG
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#endif

namespace {

std::string g_dir;

constexpr int kResetEvery = 20000;  // lines; keeps the peers' files about as small as the log's

void Log_KX_LOG(benchmark::State& state) {
  int job = 0;
  for (auto _ : state) {
    KX_LOG::KXLogHelper(__FILE__, __LINE__, 'I')
        .Log("job %d printed on %s, %d copies", ++job, "plotter", 3);
  }
  state.SetItemsProcessed(state.iterations());
}

// What any log that opens its file per message has to do, and nothing else; with `locked`,
// also what the shared log must add per message: a lock on a lock file taken and released
// around the write (an open-file-description lock) and the file's size asked for.
void nearLimit(benchmark::State& state, bool locked) {
  const std::string path = g_dir + (locked ? "/near-locked.log" : "/near.log");
  const int lockFd = ::open((g_dir + "/near.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  const char* file = __FILE__;
  const char* source = std::strrchr(file, '/') ? std::strrchr(file, '/') + 1 : file;
  const int tid = static_cast<int>(gettid()), pid = static_cast<int>(getpid());
  struct flock lock = {}, unlock = {};
  lock.l_type = F_WRLCK;
  unlock.l_type = F_UNLCK;
  int job = 0;
  for (auto _ : state) {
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
        t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ms % 1000), 'I', __LINE__, tid, pid, source,
        ++job, "plotter", 3);
    if (locked) ::fcntl(lockFd, F_OFD_SETLKW, &lock);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    struct stat st;
    if (locked) ::fstat(fd, &st);
    if (fd < 0 || ::write(fd, line, static_cast<size_t>(n)) != n) state.SkipWithError("write");
    ::close(fd);
    if (locked) ::fcntl(lockFd, F_OFD_SETLK, &unlock);
    if (job % kResetEvery == 0) {
      state.PauseTiming();
      ::truncate(path.c_str(), 0);
      state.ResumeTiming();
    }
  }
  ::close(lockFd);
  state.SetItemsProcessed(state.iterations());
}
void Log_NearLimit(benchmark::State& state) {
  nearLimit(state, false);
}
void Log_NearLimitLocked(benchmark::State& state) {
  nearLimit(state, true);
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
  const double locked = at("Log_NearLimitLocked");
  if (locked > 0) {
    std::printf("with the lock and the size check: %.0f ns: KX_LOG/locked = %.2f\n", locked,
                own / locked);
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

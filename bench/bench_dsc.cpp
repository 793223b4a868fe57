// QuickDSC over a generated PostScript job against (a) reading the same file in 4 KiB blocks
// without parsing, the near-limit of any scanner, and (b) libspectre's document load (when
// found). The job has pages with binary data declared by "%%BeginData:", embedded resources and a
// few hundred comment lines each; it is written to a temporary folder and deleted afterwards.
// The same comparison as whole processes: dsc_probe (a host that scans the file with QuickDSC)
// against this program started as the floor ("bench_dsc --pread-floor FILE": one pread of the
// whole file, 1 MiB at a time, the least any reader of every byte does) and ps_load_probe (a
// host that loads the file with libspectre), timed by wall time, start-up and exit included.
// The scan reads only the windows it needs (binary data is skipped unread) on a reader thread
// that overlaps the scan, so it can beat the floor: the target is 0.7 of it. After the runs a table
// gives the ratios and the peak memory of one scan of the full file and of a tenth of it (the
// scanner's memory must not grow with the file).
//
//   bench_dsc --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//   ZRUTIL_BENCH_DSC_MB=500 bench_dsc ...      (default 50 MB; 500 MB gives 10,000 pages)
#include <benchmark/benchmark.h>

#include "BenchTimes.h"
#include "ProcessTime.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "zrutil/docscan/QuickDSC.h"
#include "zrutil/platform/os/FileSystem.h"

#if ZRUTIL_HAVE_SPECTRE
#include <libspectre/spectre.h>
#endif

namespace {

using zr::platform::FileSystem;

constexpr int kPagesPer500MB = 10000;

struct Job {
  std::string dir;
  std::string full;   // the file of the requested size
  std::string tenth;  // the same structure, a tenth of the pages
  long long megabytes = 50;
};
Job g_job;

// One page of about 50 KB: a few hundred comment lines between drawing operators, an embedded
// resource, and binary data (with stray '%' and line ends) declared by its byte count.
void writePage(std::ofstream& out, int page, std::mt19937& rng) {
  out << "%%Page: " << page << ' ' << page << "\n%%BeginPageSetup\n"
      << "/pagesave save def\n%%EndPageSetup\n%%PlateColor: Cyan\n";
  for (int i = 0; i < 250; ++i) {
    out << "%%KXi comment " << i << " of page " << page << ": placement and media notes\n"
        << "0 0 moveto " << i << " 100 lineto stroke\n";
  }
  out << "%%BeginResource: procset page" << page << " 1 0\n";
  for (int i = 0; i < 60; ++i)
    out << "/p" << i << " { gsave " << i << " setgray grestore } bind def\n";
  out << "%%EndResource\n";
  std::string data(36000, '\0');
  for (char& c : data) c = static_cast<char>(rng() & 0xFF);
  for (size_t i = 0; i + 2 < data.size(); i += 997) data.replace(i, 3, "\n%%");
  // The count covers the bytes after the line's end.
  out << "%%BeginData: " << data.size() << " Binary Bytes\n";
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out << "\n%%EndData\nshowpage\npagesave restore\n";
}

void writeJob(const std::string& path, int pages) {
  std::ofstream out(path, std::ios::binary);
  std::mt19937 rng(42);
  out << "%!PS-Adobe-3.0\n%%Title: (Benchmark job)\n%%Creator: bench_dsc\n"
      << "%%BoundingBox: (atend)\n%%Pages: (atend)\n%%DocumentCustomColors: (Gold)\n"
      << "%%EndComments\n%%BeginProlog\n%%BeginResource: procset main 1 0\n/x 1 def\n"
      << "%%EndResource\n%%EndProlog\n%%BeginSetup\n%%BeginNonPPDFeature: NumCopies 1\n"
      << "%%EndNonPPDFeature\n%%EndSetup\n";
  for (int p = 1; p <= pages; ++p) writePage(out, p, rng);
  out << "%%Trailer\n%%BoundingBox: 0 0 612 792\n%%Pages: " << pages << "\n%%EOF\n";
}

void makeJob() {
  if (const char* mb = std::getenv("ZRUTIL_BENCH_DSC_MB")) g_job.megabytes = std::atoll(mb);
  if (g_job.megabytes < 1) g_job.megabytes = 1;
  std::string dir = FileSystem::tempDirectory() + "/bench_dsc.XXXXXX";
  if (!mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  g_job.dir = dir;
  g_job.full = dir + "/job.ps";
  g_job.tenth = dir + "/tenth.ps";
  const int pages = static_cast<int>(kPagesPer500MB * g_job.megabytes / 500);
  writeJob(g_job.full, std::max(pages, 10));
  writeJob(g_job.tenth, std::max(pages / 10, 1));
}

DSCInfo* scanFile(const std::string& path) {
  return QuickDSC(AFilePath(FileSystem::fromNative(path).c_str()));
}

void Scan_QuickDSC(benchmark::State& state) {
  for (auto _ : state) {
    DSCInfo* info = scanFile(g_job.full);
    if (!info || !info->pages) state.SkipWithError("scan failed");
    benchmark::DoNotOptimize(info);
    QuickDSCFree(info);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(g_job.full)));
}

void Scan_PlainRead4K(benchmark::State& state) {
  static char block[4096];
  for (auto _ : state) {
    const int fd = ::open(g_job.full.c_str(), O_RDONLY);
    long long sum = 0;
    ssize_t n;
    while ((n = ::read(fd, block, sizeof block)) > 0) sum += block[n - 1];
    ::close(fd);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(g_job.full)));
}

#if ZRUTIL_HAVE_SPECTRE
void Scan_Libspectre(benchmark::State& state) {
  for (auto _ : state) {
    SpectreDocument* doc = spectre_document_new();
    spectre_document_load(doc, g_job.full.c_str());
    if (spectre_document_status(doc) != SPECTRE_STATUS_SUCCESS) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(spectre_document_get_n_pages(doc));
    spectre_document_free(doc);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(g_job.full)));
}
#endif

void Process_QuickDSC(benchmark::State& state) {
  timeProcess(state, {besideThisProgram("dsc_probe"), g_job.full});
}

void Process_PreadFloor(benchmark::State& state) {
  timeProcess(state, {besideThisProgram("bench_dsc"), "--pread-floor", g_job.full});
}

// The floor program: every byte of the file, read with pread into one 1 MiB buffer.
int preadFloor(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  static char buffer[1 << 20];
  long long sum = 0;
  off_t at = 0;
  ssize_t n;
  while ((n = ::pread(fd, buffer, sizeof buffer, at)) > 0) {
    sum += buffer[n - 1];
    at += n;
  }
  ::close(fd);
  std::printf("%lld bytes (%lld)\n", static_cast<long long>(at), sum);
  return n < 0 ? 1 : 0;
}

#if ZRUTIL_HAVE_SPECTRE
void Process_Libspectre(benchmark::State& state) {
  timeProcess(state, {besideThisProgram("ps_load_probe"), g_job.full});
}
#endif

void registerAll() {
  benchmark::RegisterBenchmark("Scan_QuickDSC", Scan_QuickDSC)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Scan_PlainRead4K", Scan_PlainRead4K)->Unit(benchmark::kMillisecond);
#if ZRUTIL_HAVE_SPECTRE
  benchmark::RegisterBenchmark("Scan_Libspectre", Scan_Libspectre)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
#endif
  benchmark::RegisterBenchmark("Process_QuickDSC", Process_QuickDSC)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RegisterBenchmark("Process_PreadFloor", Process_PreadFloor)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
#if ZRUTIL_HAVE_SPECTRE
  benchmark::RegisterBenchmark("Process_Libspectre", Process_Libspectre)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
#endif
}

long statusField(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return -1;
}

// Peak resident memory (kB) of one scan above what was resident before it: the high-water mark
// is reset first.
long peakOfOneScan(const std::string& path) {
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = statusField("VmRSS:");
  DSCInfo* info = scanFile(path);
  const long peak = statusField("VmHWM:");
  QuickDSCFree(info);
  return peak - before;
}

void printReport(const BenchTimes& times) {
  auto at = [&times](const char* name) {
    auto it = times.find(name);
    return it == times.end() ? -1.0 : it->second;
  };
  const double own = at("Scan_QuickDSC"), plain = at("Scan_PlainRead4K");
  const double spectre = at("Scan_Libspectre");
  std::printf("\nFile: %lld MB (%ju bytes)\n", g_job.megabytes,
              static_cast<uintmax_t>(std::filesystem::file_size(g_job.full)));
  std::printf("CPU time: QuickDSC %.1f ms, plain 4 KiB read %.1f ms: QuickDSC/plain = %.2f%s\n",
              own, plain, own / plain, own / plain > 1.5 ? "  ABOVE 1.5" : "");
  if (own <= 0 || plain <= 0) return;
  if (spectre > 0) {
    std::printf("libspectre load %.1f ms: libspectre/QuickDSC = %.1f%s\n", spectre, spectre / own,
                spectre / own < 3 ? "  BELOW 3" : "");
  }
  const double ownProcess = at("Process_QuickDSC"), spectreProcess = at("Process_Libspectre");
  const double floorProcess = at("Process_PreadFloor");
  if (ownProcess > 0 && floorProcess > 0) {
    std::printf(
        "Whole processes (wall): dsc_probe %.1f ms, pread of the whole file %.1f ms: "
        "QuickDSC/pread = %.2f (target at most 0.70)%s\n",
        ownProcess, floorProcess, ownProcess / floorProcess,
        ownProcess / floorProcess > 0.7 ? "  ABOVE 0.70" : "");
  }
  if (ownProcess > 0 && spectreProcess > 0) {
    std::printf(
        "Whole processes (wall): dsc_probe %.1f ms, ps_load_probe %.1f ms: spectre/QuickDSC = "
        "%.1f%s\n",
        ownProcess, spectreProcess, spectreProcess / ownProcess,
        spectreProcess / ownProcess < 10 ? "  BELOW 10" : "");
  }
  // The smaller file first, so that its scan cannot reuse memory the larger one left behind.
  // What grows with the file is the record itself (one entry per page).
  const long rssTenth = peakOfOneScan(g_job.tenth);
  const long rssFull = peakOfOneScan(g_job.full);
  std::printf(
      "Peak memory of one scan above the resident set before it: %ld kB (full file), %ld kB "
      "(a tenth)\n",
      rssFull, rssTenth);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--pread-floor") == 0) return preadFloor(argv[2]);
  makeJob();
  const int rc = runBenchmarks(argc, argv, registerAll, printReport);
  std::error_code ec;
  std::filesystem::remove_all(g_job.dir, ec);
  return rc;
}

// Loading the library: the whole process of the smallest host (load_probe: links libzrutil, makes
// one string, exits) against the same program without the library (plain_probe). Each iteration
// starts one process and is timed by its wall time. After the runs a table gives both medians,
// what the library adds, and how many shared objects each process holds.
//
//   bench_load --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BenchTimes.h"
#include "ProcessTime.h"

namespace {

constexpr double kTargetMs = 5.0;

void Load_zrutil(benchmark::State& state) {
  timeProcess(state, {besideThisProgram("load_probe")});
}

void Load_plain(benchmark::State& state) {
  timeProcess(state, {besideThisProgram("plain_probe")});
}

void registerAll() {
  for (auto* b : {benchmark::RegisterBenchmark("Load_zrutil", Load_zrutil),
                  benchmark::RegisterBenchmark("Load_plain", Load_plain)}) {
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
  }
}

// The number of shared objects the probe reports holding; -1 when it cannot be run.
int objectsOf(const char* probe) {
  const std::string command = "'" + besideThisProgram(probe) + "' --objects";
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return -1;
  int n = -1;
  if (std::fscanf(out, "%d", &n) != 1) n = -1;
  ::pclose(out);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv, registerAll, [](const BenchTimes& times) {
    auto at = [&times](const char* name) {
      auto it = times.find(name);
      return it == times.end() ? -1.0 : it->second;
    };
    const double own = at("Load_zrutil");
    const double plain = at("Load_plain");
    std::printf("\nWhole process, median wall time:\n");
    std::printf("  load_probe (libzrutil, one string)  %6.2f ms  %d shared objects%s\n", own,
                objectsOf("load_probe"), own > kTargetMs ? "  ABOVE 5 ms" : "");
    std::printf("  plain_probe (standard library only) %6.2f ms  %d shared objects\n", plain,
                objectsOf("plain_probe"));
    if (own > 0 && plain > 0)
      std::printf("  added by the library              %6.2f ms\n", own - plain);
  });
}

// BenchTimes: Google Benchmark's console output plus each benchmark's CPU time per iteration,
// for the ratio tables that the benchmark programs print after their runs.
//
//   int main(int argc, char** argv) {
//     return runBenchmarks(argc, argv, registerAll, [](const BenchTimes& t) { ... });
//   }
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

/// Benchmark name -> CPU time per iteration in nanoseconds (the wall time for benchmarks that
/// wait on a peer or time themselves, such as whole processes).
using BenchTimes = std::map<std::string, double>;

/// CPU time is steadier than wall time on a shared machine; benchmarks that wait on a peer
/// (throughput over a socket) take the wall time instead. A benchmark's time is the median when
/// repetitions are aggregated, else its fastest run.
class TimesReporter : public benchmark::ConsoleReporter {
 public:
  /// `withArgs`: key the times by "name/args" (for benchmarks registered with Arg()).
  /// `realTime`: take the wall time rather than the CPU time.
  explicit TimesReporter(bool withArgs = false, bool realTime = false)
      : withArgs_(withArgs), realTime_(realTime) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (failedOrSkipped(r)) continue;
      std::string name = r.run_name.function_name;
      if (withArgs_ && !r.run_name.args.empty()) name += "/" + r.run_name.args;
      const double t = realTime_ || r.run_name.time_type == "manual_time"
                           ? r.GetAdjustedRealTime()
                           : r.GetAdjustedCPUTime();
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name == "median") medians_[name] = t;
      } else {
        auto it = singles_.find(name);
        if (it == singles_.end() || t < it->second) singles_[name] = t;
      }
    }
  }

  BenchTimes times() const {
    BenchTimes all = singles_;
    for (const auto& [name, t] : medians_) all[name] = t;
    return all;
  }

 private:
  // Google Benchmark 1.8 replaced the run's error flag with a skip state (a message or an
  // error); either way the run has no time to report.
  template <typename R>
  static bool failedOrSkipped(const R& r) {
    if constexpr (requires { r.error_occurred; }) {
      return r.error_occurred;
    } else {
      return static_cast<int>(r.skipped) != 0;
    }
  }

  bool withArgs_;
  bool realTime_;
  BenchTimes medians_;
  BenchTimes singles_;
};

/// Runs the benchmarks that `registerAll` registers, then hands their times to `report`.
inline int runBenchmarks(int argc, char** argv, const std::function<void()>& registerAll,
                         const std::function<void(const BenchTimes&)>& report,
                         bool withArgs = false, bool realTime = false) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  registerAll();
  TimesReporter reporter(withArgs, realTime);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  report(reporter.times());
  benchmark::Shutdown();
  return 0;
}

// APtrList against std::list<void*> on the same data: filling at the tail and draining from
// the head, and a mixed pattern of adds at both ends and removals (a queue that breathes).
// After the runs a table gives APtrList's time over std::list's (median CPU time per iteration).
//
//   bench_collections_list --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//       --benchmark_enable_random_interleaving=true    (steadier on a busy machine)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "zrutil/collections/APtrList.h"

namespace {

// The same pointers for both peers.
std::vector<void*> makeData(size_t n) {
  static std::vector<int> storage(1 << 16);
  std::vector<void*> data(n);
  for (size_t i = 0; i < n; ++i) data[i] = &storage[(i * 7919) % storage.size()];
  return data;
}

constexpr int kSizes[] = {16, 1024, 65536};

// ---- AddTail then RemoveHead until empty ----

void FillDrainAPtrList(benchmark::State& state) {
  const std::vector<void*> data = makeData(static_cast<size_t>(state.range(0)));
  APtrList list;
  for (auto _ : state) {
    for (void* p : data) list.AddTail(p);
    uintptr_t sum = 0;
    while (!list.IsEmpty()) sum += reinterpret_cast<uintptr_t>(list.RemoveHead());
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void FillDrainStdList(benchmark::State& state) {
  const std::vector<void*> data = makeData(static_cast<size_t>(state.range(0)));
  std::list<void*> list;
  for (auto _ : state) {
    for (void* p : data) list.push_back(p);
    uintptr_t sum = 0;
    while (!list.empty()) {
      sum += reinterpret_cast<uintptr_t>(list.front());
      list.pop_front();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// ---- Mixed: per round three adds (tail, tail, head) and two removals (head, tail), so the
// list grows by one each round and nodes are recycled; then it is drained. ----

void MixedAPtrList(benchmark::State& state) {
  const std::vector<void*> data = makeData(static_cast<size_t>(state.range(0)));
  APtrList list;
  for (auto _ : state) {
    uintptr_t sum = 0;
    for (size_t i = 0; i < data.size(); ++i) {
      list.AddTail(data[i]);
      list.AddTail(data[data.size() - 1 - i]);
      list.AddHead(data[i]);
      sum += reinterpret_cast<uintptr_t>(list.RemoveHead());
      sum += reinterpret_cast<uintptr_t>(list.RemoveTail());
    }
    while (!list.IsEmpty()) sum += reinterpret_cast<uintptr_t>(list.RemoveTail());
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void MixedStdList(benchmark::State& state) {
  const std::vector<void*> data = makeData(static_cast<size_t>(state.range(0)));
  std::list<void*> list;
  for (auto _ : state) {
    uintptr_t sum = 0;
    for (size_t i = 0; i < data.size(); ++i) {
      list.push_back(data[i]);
      list.push_back(data[data.size() - 1 - i]);
      list.push_front(data[i]);
      sum += reinterpret_cast<uintptr_t>(list.front());
      list.pop_front();
      sum += reinterpret_cast<uintptr_t>(list.back());
      list.pop_back();
    }
    while (!list.empty()) {
      sum += reinterpret_cast<uintptr_t>(list.back());
      list.pop_back();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void registerAll() {
  for (int n : kSizes) {
    const std::string size = "/" + std::to_string(n);
    benchmark::RegisterBenchmark(("fill_drain" + size + "/APtrList").c_str(), FillDrainAPtrList)
        ->Arg(n);
    benchmark::RegisterBenchmark(("fill_drain" + size + "/std_list").c_str(), FillDrainStdList)
        ->Arg(n);
    benchmark::RegisterBenchmark(("mixed" + size + "/APtrList").c_str(), MixedAPtrList)->Arg(n);
    benchmark::RegisterBenchmark(("mixed" + size + "/std_list").c_str(), MixedStdList)->Arg(n);
  }
}

// Console output as usual, plus each benchmark's CPU time per iteration: the median when
// repetitions are aggregated, else the fastest run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      // The name without the argument suffix Arg() appends: "mixed/1024/APtrList".
      std::string name = r.run_name.function_name;
      const double t = r.GetAdjustedCPUTime();
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name == "median") medians_[name] = t;
      } else {
        auto it = singles_.find(name);
        if (it == singles_.end() || t < it->second) singles_[name] = t;
      }
    }
  }

  void printRatios() const {
    std::map<std::string, double> times = singles_;
    for (const auto& [name, t] : medians_) times[name] = t;
    std::printf("\nAPtrList time / std::list<void*> time (median CPU ns per iteration)\n");
    for (const char* op : {"fill_drain", "mixed"}) {
      for (int n : kSizes) {
        const std::string prefix = std::string(op) + "/" + std::to_string(n) + "/";
        auto own = times.find(prefix + "APtrList");
        auto peer = times.find(prefix + "std_list");
        if (own == times.end() || peer == times.end()) continue;
        std::printf("%-18s = %5.2f   (%.0f ns vs %.0f ns)%s\n", prefix.c_str(),
                    own->second / peer->second, own->second, peer->second,
                    own->second > peer->second ? "  SLOWER" : "");
      }
    }
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, double> singles_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  registerAll();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}

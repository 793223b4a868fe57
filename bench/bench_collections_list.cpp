// APtrList against std::list<void*> on the same data: filling at the tail and draining from
// the head, and a mixed pattern of adds at both ends and removals (a queue that breathes).
// After the runs a table gives APtrList's time over std::list's (median CPU time per iteration).
//
//   bench_collections_list --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//       --benchmark_enable_random_interleaving=true    (steadier on a busy machine)
#include <benchmark/benchmark.h>

#include "BenchTimes.h"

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

// "name/size/impl" (built with append: g++ 12 at -O3 warns falsely about chained concatenation).
std::string caseName(const char* op, int n, const char* impl) {
  std::string name = op;
  name.append("/").append(std::to_string(n)).append("/").append(impl);
  return name;
}

void registerAll() {
  for (int n : kSizes) {
    benchmark::RegisterBenchmark(caseName("fill_drain", n, "APtrList").c_str(), FillDrainAPtrList)
        ->Arg(n);
    benchmark::RegisterBenchmark(caseName("fill_drain", n, "std_list").c_str(), FillDrainStdList)
        ->Arg(n);
    benchmark::RegisterBenchmark(caseName("mixed", n, "APtrList").c_str(), MixedAPtrList)->Arg(n);
    benchmark::RegisterBenchmark(caseName("mixed", n, "std_list").c_str(), MixedStdList)->Arg(n);
  }
}

// The ratio table printed after the runs.
void printRatios(const BenchTimes& times) {
  std::printf("\nAPtrList time / std::list<void*> time (median CPU ns per iteration)\n");
  for (const char* op : {"fill_drain", "mixed"}) {
    for (int n : kSizes) {
      auto own = times.find(caseName(op, n, "APtrList"));
      auto peer = times.find(caseName(op, n, "std_list"));
      if (own == times.end() || peer == times.end()) continue;
      std::printf("%-10s %6d = %5.2f   (%.0f ns vs %.0f ns)%s\n", op, n, own->second / peer->second,
                  own->second, peer->second, own->second > peer->second ? "  SLOWER" : "");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv, registerAll, printRatios);
}

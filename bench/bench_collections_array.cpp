// ADWordArray::Add against std::vector<uint32_t>::push_back: each iteration fills a fresh array
// with the same number of words. After the runs a table gives ADWordArray's time over the
// vector's for each count.
//
// Where the word array loses: its growth policy is fixed (a first allocation of one element,
// then +4 while small, then an eighth of the size, at most 1024 elements per growth), so a
// thousand words take 39 allocations where the vector's doubling takes 11; on small arrays that
// shows as roughly twice the vector's time. Copying on every growth would cost O(n^2 / 1024) on
// large arrays (a million words take 1026 growths); the buffer grows with realloc, which extends
// or remaps large blocks in place, so large fills come out ahead of the vector's
// allocate-copy-free doubling.
//
//   bench_collections_array --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "BenchTimes.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "zrutil/collections/ADWordArray.h"

namespace {

const int kCounts[] = {1000, 100000, 1000000};

void DWordArrayAdd(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ADWordArray a;
    for (int i = 0; i < n; ++i) a.Add(static_cast<uint32_t>(i));
    benchmark::DoNotOptimize(a.GetData());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void VectorPushBack(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<uint32_t> v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<uint32_t>(i));
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// The ratio table printed after the runs.
void printRatios(const BenchTimes& times) {
  std::printf("\nADWordArray::Add time / std::vector::push_back time (median CPU time)\n");
  for (int n : kCounts) {
    auto own = times.find("add/ADWordArray/" + std::to_string(n));
    auto peer = times.find("add/std_vector/" + std::to_string(n));
    if (own == times.end() || peer == times.end()) continue;
    std::printf("%8d words: %6.2f   (%.0f ns vs %.0f ns)\n", n, own->second / peer->second,
                own->second, peer->second);
  }
}

void registerAll() {
  for (int n : kCounts) {
    benchmark::RegisterBenchmark("add/ADWordArray", DWordArrayAdd)->Arg(n);
    benchmark::RegisterBenchmark("add/std_vector", VectorPushBack)->Arg(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv, registerAll, printRatios, true);
}

// The maps against the standard library on the same keys: AMapPtrToPtr and AMapWordToPtr
// lookups and inserts against std::unordered_map, AMapStringToPtr lookups against
// std::map<std::u16string, void*>. Hash maps run with a few keys and with many; with many keys
// both the default 17-bucket table and a table sized by InitHashTable are measured. After the
// runs a table gives our time over the peer's for each case.
//
//   bench_collections_map --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "BenchTimes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "zrutil/collections/AMapPtrToPtr.h"
#include "zrutil/collections/AMapStringToPtr.h"
#include "zrutil/collections/AMapWordToPtr.h"

namespace {

constexpr int kSmall = 16;
constexpr int kLarge = 4096;
constexpr unsigned kLargeTable = 4099;  // a prime a little above kLarge

// ---- Keys shared by all peers ----

// Heap addresses of small objects, as a program's pointer keys are, in shuffled order.
const std::vector<void*>& pointerKeys() {
  static std::vector<std::unique_ptr<char[]>> objects;
  static const std::vector<void*> keys = [] {
    std::vector<void*> k;
    for (int i = 0; i < kLarge; ++i) {
      objects.emplace_back(new char[32]);
      k.push_back(objects.back().get());
    }
    std::shuffle(k.begin(), k.end(), std::mt19937(1));
    return k;
  }();
  return keys;
}

// Distinct pseudo-random 16-bit keys.
const std::vector<unsigned short>& wordKeys() {
  static const std::vector<unsigned short> keys = [] {
    std::vector<unsigned short> all(65536);
    for (unsigned i = 0; i < all.size(); ++i) all[i] = static_cast<unsigned short>(i);
    std::shuffle(all.begin(), all.end(), std::mt19937(2));
    all.resize(kLarge);
    return all;
  }();
  return keys;
}

// Names of layers and colours, as string-keyed tables hold them.
const std::vector<std::u16string>& stringKeys() {
  static const std::vector<std::u16string> keys = [] {
    std::vector<std::u16string> k;
    const char16_t* stems[] = {u"Layer ", u"Cut contour ", u"Spot colour ", u"Media "};
    for (int i = 0; i < 1024; ++i) {
      std::u16string s = stems[i % 4];
      for (char c : std::to_string(i * 7919 % 10007)) s += static_cast<char16_t>(c);
      k.push_back(s);
    }
    std::shuffle(k.begin(), k.end(), std::mt19937(3));
    return k;
  }();
  return keys;
}

template <class Key>
const std::vector<Key>& keysOf() {
  if constexpr (std::is_pointer_v<Key>) {
    return pointerKeys();
  } else {
    return wordKeys();
  }
}

// ---- Hash maps ----

// Looks every one of `count` keys up once per iteration.
template <class Map, class Key>
void OursLookup(benchmark::State& state, int count, unsigned tableSize) {
  const std::vector<Key>& keys = keysOf<Key>();
  Map map;
  if (tableSize != 0) map.InitHashTable(tableSize, 1);
  for (int i = 0; i < count; ++i) map[keys[i]] = &state;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      void* v = nullptr;
      map.Lookup(keys[i], v);
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
}

template <class Key>
void StdLookup(benchmark::State& state, int count, unsigned) {
  const std::vector<Key>& keys = keysOf<Key>();
  std::unordered_map<Key, void*> map;
  for (int i = 0; i < count; ++i) map[keys[i]] = &state;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      auto it = map.find(keys[i]);
      void* v = it == map.end() ? nullptr : it->second;
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// Builds a map of `count` keys and destroys it, once per iteration.
template <class Map, class Key>
void OursInsert(benchmark::State& state, int count, unsigned tableSize) {
  const std::vector<Key>& keys = keysOf<Key>();
  for (auto _ : state) {
    Map map;
    if (tableSize != 0) map.InitHashTable(tableSize, 0);
    for (int i = 0; i < count; ++i) map[keys[i]] = &state;
    benchmark::DoNotOptimize(map.GetCount());
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// The standard peer reserves its buckets exactly when ours is given a table size.
template <class Key>
void StdInsert(benchmark::State& state, int count, unsigned tableSize) {
  const std::vector<Key>& keys = keysOf<Key>();
  for (auto _ : state) {
    std::unordered_map<Key, void*> map;
    if (tableSize != 0) map.reserve(count);
    for (int i = 0; i < count; ++i) map[keys[i]] = &state;
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// ---- String map ----

void OursStringLookup(benchmark::State& state, int count) {
  const std::vector<std::u16string>& keys = stringKeys();
  AMapStringToPtr map;
  for (int i = 0; i < count; ++i) map[keys[i].c_str()] = &state;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      void* v = nullptr;
      map.Lookup(keys[i].c_str(), v);
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void StdStringLookup(benchmark::State& state, int count) {
  const std::vector<std::u16string>& keys = stringKeys();
  std::map<std::u16string, void*> map;
  for (int i = 0; i < count; ++i) map[keys[i]] = &state;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      auto it = map.find(keys[i]);
      void* v = it == map.end() ? nullptr : it->second;
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// ---- Registration and the ratio table ----

std::vector<std::string> g_cases;  // case names in registration order

template <class Map, class Key>
void registerHash(const char* prefix) {
  using benchmark::RegisterBenchmark;
  struct Shape {
    const char* suffix;
    int count;
    unsigned table;
  };
  const Shape shapes[] = {
      {"16", kSmall, 0}, {"4096_table17", kLarge, 0}, {"4096_table4099", kLarge, kLargeTable}};
  for (const Shape& s : shapes) {
    for (const char* op : {"lookup", "insert"}) {
      const std::string name = std::string(prefix) + "_" + op + "_" + s.suffix;
      g_cases.push_back(name);
      const bool lookup = op[0] == 'l';
      RegisterBenchmark((name + "/zrutil").c_str(),
                        lookup ? OursLookup<Map, Key> : OursInsert<Map, Key>, s.count, s.table);
      RegisterBenchmark((name + "/std").c_str(), lookup ? StdLookup<Key> : StdInsert<Key>, s.count,
                        s.table);
    }
  }
}

void registerAll() {
  registerHash<AMapPtrToPtr, void*>("ptr");
  registerHash<AMapWordToPtr, unsigned short>("word");
  for (int count : {kSmall, 1024}) {
    const std::string name = "string_lookup_" + std::to_string(count);
    g_cases.push_back(name);
    benchmark::RegisterBenchmark((name + "/zrutil").c_str(), OursStringLookup, count);
    benchmark::RegisterBenchmark((name + "/std").c_str(), StdStringLookup, count);
  }
}

// The ratio table printed after the runs.
void printRatios(const BenchTimes& times) {
  std::printf(
      "\nzrutil time / std time (median CPU ns per iteration; table17 = the fixed "
      "default table, table4099 = InitHashTable(4099))\n");
  for (const std::string& c : g_cases) {
    const auto own = times.find(c + "/zrutil");
    const auto peer = times.find(c + "/std");
    if (own == times.end() || peer == times.end()) continue;
    std::printf("%-26s %6.2f   (%.0f ns vs %.0f ns)\n", c.c_str(), own->second / peer->second,
                own->second, peer->second);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv, registerAll, printRatios);
}

// The settings store against raw SQLite: writePrefs followed by readPrefs of a settings object
// whose archive is about 10 KB, and (the peer) a prepared upsert and select of the same bytes
// in an SQLite database with the same journal settings. After the runs the ratio is printed,
// with the share of the archive work (measured alone) that the raw peer does not do.
//
//   bench_prefs --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "BenchTimes.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "zrutil/archive/AArchive.h"
#include "zrutil/archive/AMemFile.h"
#include "zrutil/collections/AStringArray.h"
#include "zrutil/core/ARoot.h"
#include "zrutil/platform/win/CMemFile.h"
#include "zrutil/platform/win/CWinApp.h"
#include "zrutil/settings/APreferenceManager.h"

#if ZRUTIL_HAVE_SQLITE3
#include <sqlite3.h>
#endif

// A host's settings: a few numbers, a name and a list of recent files.
class BenchSettings : public ARoot {
  ZR_DECLARE_PERSISTENT(BenchSettings)
 public:
  int count = 0;
  double scale = 0;
  AString name;
  AStringArray recent;

  int torviSerialize(AArchive& ar) override {
    ar.TagStart();
    ar.Tag(0);
    ARoot::torviSerialize(ar);
    ar.Tag(1);
    if (ar.IsStoring()) {
      ar << count << scale << name;
    } else {
      ar >> count >> scale >> name;
    }
    ar.Tag(2);
    recent.torviSerialize(ar);
    ar.TagEnd();
    return 1;
  }
};
ZR_IMPLEMENT_PERSISTENT(BenchSettings)

namespace {

std::string g_folder;
constexpr unsigned kStoreMode =
    CArchive::store | CArchive::bNoFlushOnDelete | CArchive::bNoByteSwap;
constexpr unsigned kLoadMode = CArchive::load | CArchive::bNoFlushOnDelete | CArchive::bNoByteSwap;

void fill(BenchSettings& s) {
  s.count = 42;
  s.scale = 2.5;
  s.name = u"Production settings";
  for (int i = 0; i < 140; ++i) {
    const std::string path = "/srv/jobs/customer-" + std::to_string(i) + "/banner.eps";
    s.recent.Add(path.c_str());
  }
}

// The archive bytes of `s`, as the store keeps them.
std::vector<unsigned char> archiveBytes(BenchSettings& s) {
  AMemFile mem;
  {
    AArchive ar(&mem, kStoreMode);
    s.torviSerialize(ar);
    ar.Flush();
  }
  unsigned n = 0;
  unsigned char* p = mem.Detach(n);
  std::vector<unsigned char> out(p, p + n);
  std::free(p);
  return out;
}

void PrefsWriteRead(benchmark::State& state) {
  CWinApp app(u"Bench");
  app.SetRegistryKey(u"Acme");
  APreferenceManager::initialize(&app);
  BenchSettings out;
  fill(out);
  for (auto _ : state) {
    APreferenceManager::writePrefs(&out);
    BenchSettings in;
    if (APreferenceManager::readPrefs(&in) != 1 || in.recent.GetSize() != out.recent.GetSize()) {
      state.SkipWithError("settings did not come back");
      break;
    }
    benchmark::DoNotOptimize(in.count);
  }
  APreferenceManager::cleanup();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(archiveBytes(out).size()));
}

// The archive work inside the store's round trip, without the registry: the object written
// into a memory file and read back from those bytes. The raw SQLite peer does none of it.
void ArchiveOnly(benchmark::State& state) {
  BenchSettings out;
  fill(out);
  AMemFile mem(512);  // made once: a new file looks up the application folder
  auto* platform = static_cast<CMemFile*>(static_cast<CFile*>(mem));
  for (auto _ : state) {
    {
      AArchive ar(&mem, kStoreMode);
      out.torviSerialize(ar);
      ar.Flush();
    }
    unsigned n = 0;
    unsigned char* bytes = mem.Detach(n);
    mem.Attach(bytes, n);
    BenchSettings in;
    {
      AArchive ar(&mem, kLoadMode);
      in.torviSerialize(ar);
    }
    std::free(mem.Detach(n));
    platform->Attach(nullptr, 0, 512);
    benchmark::DoNotOptimize(in.count);
  }
}

#if ZRUTIL_HAVE_SQLITE3
void SqliteUpsertSelect(benchmark::State& state) {
  BenchSettings settings;
  fill(settings);
  const std::vector<unsigned char> bytes = archiveBytes(settings);
  const std::string path = g_folder + "/raw.sqlite";
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    state.SkipWithError("cannot open the peer database");
    sqlite3_close(db);
    return;
  }
  sqlite3_busy_timeout(db, 10000);
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
               "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name TEXT NOT NULL,"
               " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, name)) WITHOUT ROWID;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO vals(key, name, type, data) VALUES(1, ?1, 3, ?2) "
                     "ON CONFLICT(key, name) DO UPDATE SET data = excluded.data",
                     -1, &upsert, nullptr);
  sqlite3_prepare_v2(db, "SELECT data FROM vals WHERE key = 1 AND name = ?1", -1, &select, nullptr);
  std::vector<unsigned char> back;
  for (auto _ : state) {
    sqlite3_bind_text(upsert, 1, "BenchSettings", -1, SQLITE_STATIC);
    sqlite3_bind_blob(upsert, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    if (sqlite3_step(upsert) != SQLITE_DONE) state.SkipWithError("upsert failed");
    sqlite3_reset(upsert);
    sqlite3_bind_text(select, 1, "BenchSettings", -1, SQLITE_STATIC);
    if (sqlite3_step(select) == SQLITE_ROW) {
      const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(select, 0));
      back.assign(p, p + sqlite3_column_bytes(select, 0));
    }
    sqlite3_reset(select);
    benchmark::DoNotOptimize(back.data());
  }
  sqlite3_finalize(upsert);
  sqlite3_finalize(select);
  sqlite3_close(db);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
}
#endif

void registerAll() {
  benchmark::RegisterBenchmark("write_read_10k/APreferenceManager", PrefsWriteRead);
  benchmark::RegisterBenchmark("write_read_10k/archive_only", ArchiveOnly);
#if ZRUTIL_HAVE_SQLITE3
  benchmark::RegisterBenchmark("write_read_10k/sqlite", SqliteUpsertSelect);
#endif
}

// The store's round trip may take at most this many times the raw SQLite one.
constexpr double kTargetRatio = 1.5;

void printRatios(const BenchTimes& times) {
  auto own = times.find("write_read_10k/APreferenceManager");
  auto peer = times.find("write_read_10k/sqlite");
  if (own == times.end() || peer == times.end()) return;
  const double ratio = own->second / peer->second;
  std::printf(
      "\nAPreferenceManager time / raw SQLite time (median CPU ns per iteration; target %.2f)\n",
      kTargetRatio);
  std::printf("write_read_10k  %5.2f   (%.0f ns vs %.0f ns)%s\n", ratio, own->second, peer->second,
              ratio > kTargetRatio ? "  ABOVE TARGET" : "");
  auto archive = times.find("write_read_10k/archive_only");
  if (archive != times.end()) {
    std::printf("of which archive work %.0f ns; the store's registry part / raw SQLite = %.2f\n",
                archive->second, (own->second - archive->second) / peer->second);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Both databases live in a scratch folder, removed afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "zrutil-bench.XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  g_folder = pattern;
  setenv("ZRUTIL_USER_REGISTRY", (g_folder + "/registry.sqlite").c_str(), 1);
  const int rc = runBenchmarks(argc, argv, registerAll, printRatios);
  std::error_code ec;
  std::filesystem::remove_all(g_folder, ec);
  return rc;
}

// AString against std::u16string and (when Qt 5 is found) QString on the same inputs: copies,
// assignment, searching, replacing, formatting, UTF-8 round trips and appending. After the runs
// a table gives AString's time over the fastest peer's for each operation.
//
// A process that has never started a second thread changes AString's share counts without
// atomic instructions; "assign_threaded" measures assignment again once a thread has started
// (it starts one), where every count change is atomic, as in a print server. It is registered
// last, so that it does not change what the others measure: do not interleave the runs.
//
//   bench_string --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "BenchTimes.h"

#include <chrono>
#include <codecvt>
#include <cstdio>
#include <limits>
#include <locale>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "zrutil/core/AString.h"

#if ZRUTIL_HAVE_QT5
#include <QByteArray>
#include <QString>
#endif

namespace {

// ---- Inputs shared by all peers ----

const char16_t kLong[] =
    u"Contour cut of vinyl letters: weed the waste, apply transfer tape, then squeegee onto the "
    u"panel.";                            // ~100 characters
const char16_t kShort[] = u"Plotter 42";  // 10 characters
const char16_t kUtf8Text[] =
    u"Pr\u00e9-d\u00e9coupe: 25 \u20ac le m\u00e8tre, fa\u00e7ade caf\u00e9 \u00e0 "
    u"l'\u00e9t\u00e9 \u2014 Gr\u00f6\u00dfe 120\u00d780 cm, \u00ab lettrage \u00bb.";

// A long text made of sentences, with the searched items only near its end.
std::u16string makeHaystack() {
  std::u16string h;
  const std::u16string words[] = {u"vinyl ", u"cutter ", u"blade ", u"offset ", u"media ",
                                  u"roll ",  u"sign ",   u"print ", u"weed ",   u"tape "};
  // A fixed seed, so that every run and every peer gets the same text.
  unsigned x = 12345;
  // The loop stops at the first word that brings the size to 4000 or more, so the size ends up at
  // least 4000 and at most 4006, since the longest word has 7 characters.
  while (h.size() < 4000) {
    // The product wraps modulo 2^32 because `x` is unsigned. Taking bits 16 and up before `% 10`
    // avoids the low bits, which repeat with short periods in this kind of generator.
    x = x * 1103515245u + 12345u;
    h += words[(x >> 16) % 10];
  }
  h += u"registration mark#";
  return h;
}
const std::u16string& haystack() {
  // Built once, on the first call, and shared by reference. Every peer reads the same characters,
  // and building the text stays outside every timed loop.
  static const std::u16string h = makeHaystack();
  return h;
}
constexpr char16_t kFindChar = u'#';
const char16_t kFindText[] = u"registration mark";
// Replace input: a shorter text with many matches.
const std::u16string& replaceInput() {
  // The first 1000 characters of the haystack. The cut may split a word, and it removes the
  // searched suffix, so only `kReplaceWhat` matches here.
  static const std::u16string r = haystack().substr(0, 1000);
  return r;
}
const char16_t kReplaceWhat[] = u"blade";
const char16_t kReplaceWith[] = u"knife";

std::string narrow(const std::u16string& s) {
  // Narrows by truncating each code unit to `char`, so it is correct only for ASCII text. Its only
  // caller passes `kShort`.
  return std::string(s.begin(), s.end());
}

// ---- AString ----

void AStringCopy(benchmark::State& state, const char16_t* text) {
  // The source is built before the loop, so each iteration times exactly one copy and one
  // destruction. Per the header, an AString copy can share the buffer and change a count, where
  // std::u16string copies the characters.
  const AString src(text);
  for (auto _ : state) {
    AString c(src);
    benchmark::DoNotOptimize(c);
  }
}

void AStringAssign(benchmark::State& state) {
  // Two different sources are assigned in turn, so no assignment copies a value onto itself and
  // each one replaces what `t` held.
  const AString a(kLong), b(kShort);
  AString t;
  for (auto _ : state) {
    t = a;
    benchmark::DoNotOptimize(t);
    t = b;
    benchmark::DoNotOptimize(t);
  }
}

// The process gets a second thread for good (it waits for ever), so that AString's counts are
// changed atomically from now on.
void startSecondThread() {
  // The initializer of a function-local static runs exactly once per process, so repeated calls of
  // the benchmark start only one thread. The thread is detached and never joined, and it ends only
  // with the process.
  static const bool started = [] {
    std::thread([] {
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }).detach();
    return true;
  }();
  (void)started;
}

void AStringAssignThreaded(benchmark::State& state) {
  startSecondThread();
  // Runs the same body as "assign/AString", so that only the process's thread state differs
  // between the two rows.
  AStringAssign(state);
}

void AStringFindChar(benchmark::State& state) {
  const AString s(haystack());
  for (auto _ : state) benchmark::DoNotOptimize(s.Find(kFindChar));
}

void AStringFindText(benchmark::State& state) {
  const AString s(haystack());
  const AString needle(kFindText);
  for (auto _ : state) benchmark::DoNotOptimize(s.Find(needle));
}

void AStringReplace(benchmark::State& state) {
  const AString s(replaceInput()), what(kReplaceWhat), with(kReplaceWith);
  for (auto _ : state) {
    AString r = AString::Replace(s, what, with);
    benchmark::DoNotOptimize(r);
  }
}

void AStringFormat(benchmark::State& state) {
  for (auto _ : state) {
    AString r = AString::FastFormat(u"%s-%d-%.2f", kShort, 42, 3.14159);
    benchmark::DoNotOptimize(r);
  }
}

void AStringUtf8(benchmark::State& state) {
  const AString s(kUtf8Text);
  for (auto _ : state) {
    AString back = AString::fromUtf8(s.toUtf8());
    benchmark::DoNotOptimize(back);
  }
}

void AStringAppend(benchmark::State& state) {
  for (auto _ : state) {
    AString s;
    for (int i = 0; i < 100; ++i) s += u'x';
    benchmark::DoNotOptimize(s);
  }
}

// ---- std::u16string ----

void StdCopy(benchmark::State& state, const char16_t* text) {
  const std::u16string src(text);
  for (auto _ : state) {
    std::u16string c(src);
    benchmark::DoNotOptimize(c);
  }
}

void StdAssign(benchmark::State& state) {
  const std::u16string a(kLong), b(kShort);
  std::u16string t;
  for (auto _ : state) {
    t = a;
    benchmark::DoNotOptimize(t);
    t = b;
    benchmark::DoNotOptimize(t);
  }
}

void StdFindChar(benchmark::State& state) {
  const std::u16string& s = haystack();
  for (auto _ : state) benchmark::DoNotOptimize(s.find(kFindChar));
}

void StdFindText(benchmark::State& state) {
  const std::u16string& s = haystack();
  const std::u16string needle(kFindText);
  for (auto _ : state) benchmark::DoNotOptimize(s.find(needle));
}

void StdReplace(benchmark::State& state) {
  const std::u16string& s = replaceInput();
  const std::u16string what(kReplaceWhat), with(kReplaceWith);
  for (auto _ : state) {
    std::u16string r;
    size_t from = 0;
    // Finds each match from `from`, appends the text before it and then the replacement, and
    // continues after the match, so matches never overlap. For "a blade b" it appends "a " and
    // "knife", sets `from` to 7, then appends " b" after the loop. `what` must not be empty: the
    // find would return `from` itself and the loop would never advance.
    for (size_t at; (at = s.find(what, from)) != std::u16string::npos; from = at + what.size()) {
      r.append(s, from, at - from);
      r += with;
    }
    r.append(s, from);
    benchmark::DoNotOptimize(r);
  }
}

void StdFormat(benchmark::State& state) {
  const std::string arg = narrow(kShort);
  for (auto _ : state) {
    char buf[128];
    // `n` is the length without the terminating zero. Here the output is "Plotter 42-42-3.14", 18
    // characters, well under the buffer's 128.
    const int n = std::snprintf(buf, sizeof buf, "%s-%d-%.2f", arg.c_str(), 42, 3.14159);
    std::u16string r(buf, buf + n);  // the text is ASCII
    benchmark::DoNotOptimize(r);
  }
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void StdUtf8(benchmark::State& state) {
  const std::u16string s(kUtf8Text);
  std::wstring_convert<std::codecvt_utf8_utf16<char16_t>, char16_t> conv;
  for (auto _ : state) {
    std::u16string back = conv.from_bytes(conv.to_bytes(s));
    benchmark::DoNotOptimize(back);
  }
}
#pragma GCC diagnostic pop

void StdAppend(benchmark::State& state) {
  for (auto _ : state) {
    // Each iteration starts from an empty string, so the buffer's growth, with its reallocations,
    // is part of the time.
    std::u16string s;
    for (int i = 0; i < 100; ++i) s += u'x';
    benchmark::DoNotOptimize(s);
  }
}

// ---- QString ----

#if ZRUTIL_HAVE_QT5
QString qs(const char16_t* s) {
  // Reads up to the terminating zero. The overload below passes the length explicitly, narrowed to
  // Qt's `int`.
  return QString::fromUtf16(s);
}
QString qs(const std::u16string& s) {
  return QString::fromUtf16(s.data(), int(s.size()));
}

void QtCopy(benchmark::State& state, const char16_t* text) {
  const QString src = qs(text);
  for (auto _ : state) {
    QString c(src);
    benchmark::DoNotOptimize(c);
  }
}

void QtAssign(benchmark::State& state) {
  const QString a = qs(kLong), b = qs(kShort);
  QString t;
  for (auto _ : state) {
    t = a;
    benchmark::DoNotOptimize(t);
    t = b;
    benchmark::DoNotOptimize(t);
  }
}

void QtFindChar(benchmark::State& state) {
  const QString s = qs(haystack());
  for (auto _ : state) benchmark::DoNotOptimize(s.indexOf(QChar(kFindChar)));
}

void QtFindText(benchmark::State& state) {
  const QString s = qs(haystack()), needle = qs(kFindText);
  for (auto _ : state) benchmark::DoNotOptimize(s.indexOf(needle));
}

void QtReplace(benchmark::State& state) {
  const QString s = qs(replaceInput()), what = qs(kReplaceWhat), with = qs(kReplaceWith);
  for (auto _ : state) {
    // `r` first shares `s`'s data. The in-place replace must then copy it before changing it, so
    // the copy is part of the time, as in the other peers, which build a new string.
    QString r = s;
    r.replace(what, with);
    benchmark::DoNotOptimize(r);
  }
}

// Qt's %ls takes UTF-16 (ushort*), which the compiler's printf checking does not know.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
void QtFormatAsprintf(benchmark::State& state) {
  for (auto _ : state) {
    QString r =
        QString::asprintf("%ls-%d-%.2f", reinterpret_cast<const ushort*>(kShort), 42, 3.14159);
    benchmark::DoNotOptimize(r);
  }
}

#pragma GCC diagnostic pop

void QtFormatArg(benchmark::State& state) {
  const QString arg = qs(kShort), fmt = QStringLiteral("%1-%2-%3");
  for (auto _ : state) {
    // Each `arg` fills the lowest-numbered placeholder left and returns a new string. The last
    // call formats with two decimals, giving the same "Plotter 42-42-3.14" as the other peers.
    QString r = fmt.arg(arg).arg(42).arg(3.14159, 0, 'f', 2);
    benchmark::DoNotOptimize(r);
  }
}

void QtUtf8(benchmark::State& state) {
  const QString s = qs(kUtf8Text);
  for (auto _ : state) {
    QString back = QString::fromUtf8(s.toUtf8());
    benchmark::DoNotOptimize(back);
  }
}

void QtAppend(benchmark::State& state) {
  for (auto _ : state) {
    QString s;
    for (int i = 0; i < 100; ++i) s += QChar(u'x');
    benchmark::DoNotOptimize(s);
  }
}
#endif

// ---- Registration and the ratio table ----

struct Op {
  const char* name;
  bool reportOnly;  // no target: appends reallocate on every character by design
};
// The table's rows, in this order. Each name must equal the part before the slash of the
// registered benchmarks, or its row is never printed.
const Op kOps[] = {{"copy_long", false},      {"copy_short", false},
                   {"assign", false},         {"assign_threaded", false},
                   {"find_char", false},      {"find_text", false},
                   {"replace", false},        {"format", false},
                   {"utf8_roundtrip", false}, {"append", true}};

void registerAll() {
  using benchmark::RegisterBenchmark;
  // Benchmarks run in registration order, which puts every benchmark before the thread is started.
  RegisterBenchmark("copy_long/AString", AStringCopy, kLong);
  RegisterBenchmark("copy_long/std", StdCopy, kLong);
  RegisterBenchmark("copy_short/AString", AStringCopy, kShort);
  RegisterBenchmark("copy_short/std", StdCopy, kShort);
  RegisterBenchmark("assign/AString", AStringAssign);
  RegisterBenchmark("assign/std", StdAssign);
  RegisterBenchmark("find_char/AString", AStringFindChar);
  RegisterBenchmark("find_char/std", StdFindChar);
  RegisterBenchmark("find_text/AString", AStringFindText);
  RegisterBenchmark("find_text/std", StdFindText);
  RegisterBenchmark("replace/AString", AStringReplace);
  RegisterBenchmark("replace/std", StdReplace);
  RegisterBenchmark("format/AString", AStringFormat);
  RegisterBenchmark("format/std", StdFormat);
  RegisterBenchmark("utf8_roundtrip/AString", AStringUtf8);
  RegisterBenchmark("utf8_roundtrip/std", StdUtf8);
  RegisterBenchmark("append/AString", AStringAppend);
  RegisterBenchmark("append/std", StdAppend);
#if ZRUTIL_HAVE_QT5
  RegisterBenchmark("copy_long/Qt", QtCopy, kLong);
  RegisterBenchmark("copy_short/Qt", QtCopy, kShort);
  RegisterBenchmark("assign/Qt", QtAssign);
  RegisterBenchmark("find_char/Qt", QtFindChar);
  RegisterBenchmark("find_text/Qt", QtFindText);
  RegisterBenchmark("replace/Qt", QtReplace);
  RegisterBenchmark("format/Qt_asprintf", QtFormatAsprintf);
  RegisterBenchmark("format/Qt_arg", QtFormatArg);
  RegisterBenchmark("utf8_roundtrip/Qt", QtUtf8);
  RegisterBenchmark("append/Qt", QtAppend);
#endif
  // Last: it starts a thread that stays (see the top of the file).
  RegisterBenchmark("assign_threaded/AString", AStringAssignThreaded);
  // The peers are registered under "assign_threaded" too, so the table can compare that row,
  // although only AString's run starts the thread.
  RegisterBenchmark("assign_threaded/std", StdAssign);
#if ZRUTIL_HAVE_QT5
  RegisterBenchmark("assign_threaded/Qt", QtAssign);
#endif
}

// The ratio table printed after the runs.
void printRatios(const BenchTimes& times) {
  std::printf("\nAString time / fastest peer time (median CPU ns per iteration)\n");
  for (const Op& op : kOps) {
    // The slash in the prefix keeps "assign/" from also matching the "assign_threaded/" entries.
    const std::string prefix = std::string(op.name) + "/";
    double own = -1, best = std::numeric_limits<double>::max();
    std::string bestName;
    for (const auto& [name, t] : times) {
      // `rfind` at position 0 tests only for a match at the start, so it works as a starts-with
      // check. Every other implementation under the prefix counts as a peer. Under "format", both
      // Qt variants compete for the fastest.
      if (name.rfind(prefix, 0) != 0) continue;
      const std::string impl = name.substr(prefix.size());
      if (impl == "AString") {
        own = t;
      } else if (t < best) {
        best = t;
        bestName = impl;
      }
    }
    // An operation is skipped when AString's time is missing or it has no peer, for example when
    // "Qt" is the only peer and Qt was not found.
    if (own < 0 || bestName.empty()) continue;
    // The flag uses a strict comparison: 30 ns against a best of 20 ns gives 1.50 and is not
    // marked. Report-only rows get their tag and never the flag.
    std::printf("%-15s AString/%-12s = %5.2f   (%.1f ns vs %.1f ns)%s\n", op.name, bestName.c_str(),
                own / best, own, best,
                op.reportOnly ? "  [report only]" : (own / best > 1.5 ? "  ABOVE 1.5" : ""));
  }
  // Assignment against the same shared-buffer design (QString): at most 0.8 of its time, and at
  // most twice std::u16string's.
  for (const char* op : {"assign", "assign_threaded"}) {
    // Gives -1 for a missing entry, which the checks below treat as absent.
    auto at = [&](const char* impl) {
      const auto it = times.find(std::string(op) + "/" + impl);
      return it == times.end() ? -1.0 : it->second;
    };
    const double own = at("AString"), qt = at("Qt"), std = at("std");
    // AString's and std's times are required. QString is optional and only adds the second
    // comparison.
    if (own <= 0 || std <= 0) continue;
    std::printf("%-15s AString/std = %.2f (target at most 2.00)%s", op, own / std,
                own / std > 2 ? "  ABOVE" : "");
    if (qt > 0) {
      std::printf(", AString/QString = %.2f (target at most 0.80)%s", own / qt,
                  own / qt > 0.8 ? "  ABOVE" : "");
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Hands the registration and the table printing to `runBenchmarks`.
  return runBenchmarks(argc, argv, registerAll, printRatios);
}

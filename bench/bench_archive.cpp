// Archive write-then-read through memory, against Boost.Serialization binary archives and Qt's
// QDataStream on equivalent data (each peer only when installed):
//   (a) 1,000,000 small objects: an AObArray of ADWordArrays of four words (Boost: a vector of
//       pointers to a polymorphic class holding four words);
//   (b) one ADWordArray of 10,000,000 words (std::vector<uint32_t>, QVector<quint32>);
//   (c) an AStringArray of 1,000,000 short strings (std::vector<std::string>, whose short
//       strings live inside the string object, and std::vector<std::wstring>, which like
//       AString keeps each in a heap block; QStringList).
// Each iteration writes into a fresh memory buffer, reads everything back and frees it. After
// the runs a table gives the medians and our speed-up over each peer (peer time / our time).
//
//   bench_archive --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "BenchTimes.h"

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "zrutil/archive/AArchive.h"
#include "zrutil/archive/AMemFile.h"
#include "zrutil/collections/ADWordArray.h"
#include "zrutil/collections/AObArray.h"
#include "zrutil/collections/AStringArray.h"
#include "zrutil/settings/ALibraryClasses.h"

#ifdef ZRUTIL_HAVE_BOOST
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <istream>
#include <ostream>
#include <streambuf>
#endif

#ifdef ZRUTIL_HAVE_QT5
#include <QByteArray>
#include <QDataStream>
#include <QStringList>
#include <QVector>
#endif

namespace {

constexpr int kObjects = 1000000;
constexpr int kWords = 10000000;
constexpr int kStrings = 1000000;

std::string shortText(int i) {
  return "item-" + std::to_string(i);
}

// ---- ours ----------------------------------------------------------------------------------

// Writes with `write`, then reads with `read` from a second archive over the same memory; the
// class table goes to its own memory file, as the preference store keeps it.
template <class Write, class Read>
void ourRoundTrip(Write write, Read read) {
  AMemFile data(1 << 16);
  AMemFile table(4096);
  {
    AArchive out(&data, CArchive::store);
    write(out);
    out.Flush();
    AArchive tableOut(&table, CArchive::store);
    tableOut.clone(out);
    tableOut.writeClassTable();
    tableOut.Flush();
    tableOut.unclone(out);
  }
  data.SeekToBegin();
  table.SeekToBegin();
  AArchive tableIn(&table, CArchive::load);
  tableIn.readClassTable();
  AArchive in(&data, CArchive::load);
  in.clone(tableIn);
  read(in);
  in.unclone(tableIn);
}

void OursObjects(benchmark::State& state) {
  GLInitArchive(ZRCreateLibraryObject);
  AObArray source(1);
  for (int i = 0; i < kObjects; ++i) {
    auto* words = new ADWordArray;
    for (unsigned k = 0; k < 4; ++k) words->Add(static_cast<unsigned>(i) * 4 + k);
    source.Add(words);
  }
  for (auto _ : state) {
    ourRoundTrip([&](AArchive& ar) { ar << static_cast<const ARoot*>(&source); },
                 [&](AArchive& ar) {
                   std::unique_ptr<AObArray> back(dynamic_cast<AObArray*>(ar.torviReadObject()));
                   if (!back || back->GetSize() != kObjects) state.SkipWithError("bad read");
                   for (int i = 0; back && i < back->GetSize(); ++i) delete back->GetAt(i);
                 });
  }
}

void OursWords(benchmark::State& state) {
  ADWordArray source;
  source.SetSize(kWords);
  for (int i = 0; i < kWords; ++i) source[i] = static_cast<unsigned>(i);
  for (auto _ : state) {
    ourRoundTrip([&](AArchive& ar) { source.torviSerialize(ar); },
                 [&](AArchive& ar) {
                   ADWordArray back;
                   back.torviSerialize(ar);
                   if (back.GetSize() != kWords) state.SkipWithError("bad read");
                   benchmark::DoNotOptimize(back.GetData());
                 });
  }
}

void OursStrings(benchmark::State& state) {
  AStringArray source;
  for (int i = 0; i < kStrings; ++i) source.Add(shortText(i).c_str());
  for (auto _ : state) {
    ourRoundTrip([&](AArchive& ar) { source.torviSerialize(ar); },
                 [&](AArchive& ar) {
                   AStringArray back;
                   back.torviSerialize(ar);
                   if (back.GetSize() != kStrings) state.SkipWithError("bad read");
                 });
  }
}

// ---- Boost ---------------------------------------------------------------------------------

#ifdef ZRUTIL_HAVE_BOOST
// A stream buffer over a growing vector, so that neither side pays for std::stringstream.
class VectorBuf : public std::streambuf {
 public:
  explicit VectorBuf(std::vector<char>& bytes) : bytes_(bytes) {}
  void startReading() { setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size()); }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    bytes_.insert(bytes_.end(), s, s + n);
    return n;
  }
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) bytes_.push_back(static_cast<char>(c));
    return c;
  }

 private:
  std::vector<char>& bytes_;
};

struct BoostShape {
  virtual ~BoostShape() = default;
  template <class A>
  void serialize(A&, unsigned) {}
};
struct BoostWords : BoostShape {
  std::vector<uint32_t> words;
  template <class A>
  void serialize(A& ar, unsigned) {
    ar& boost::serialization::base_object<BoostShape>(*this);
    ar& words;
  }
};

template <class T>
void boostRoundTrip(benchmark::State& state, const T& source, size_t expected) {
  for (auto _ : state) {
    std::vector<char> bytes;
    bytes.reserve(1 << 16);
    VectorBuf buf(bytes);
    {
      std::ostream os(&buf);
      boost::archive::binary_oarchive out(os, boost::archive::no_header);
      out << source;
    }
    buf.startReading();
    std::istream is(&buf);
    boost::archive::binary_iarchive in(is, boost::archive::no_header);
    T back;
    in >> back;
    if (back.size() != expected) state.SkipWithError("bad read");
    if constexpr (std::is_same_v<T, std::vector<BoostShape*>>) {
      for (BoostShape* s : back) delete s;
    }
  }
}

void BoostObjects(benchmark::State& state) {
  std::vector<BoostShape*> source;
  for (int i = 0; i < kObjects; ++i) {
    auto* w = new BoostWords;
    for (unsigned k = 0; k < 4; ++k) w->words.push_back(static_cast<unsigned>(i) * 4 + k);
    source.push_back(w);
  }
  boostRoundTrip(state, source, kObjects);
  for (BoostShape* s : source) delete s;
}

void BoostWordsVector(benchmark::State& state) {
  std::vector<uint32_t> source(kWords);
  for (int i = 0; i < kWords; ++i) source[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
  boostRoundTrip(state, source, kWords);
}

void BoostStrings(benchmark::State& state) {
  std::vector<std::string> source;
  for (int i = 0; i < kStrings; ++i) source.push_back(shortText(i));
  boostRoundTrip(state, source, kStrings);
}

// Wide strings, as AString holds: on this platform each needs a heap block, like AString's.
void BoostWideStrings(benchmark::State& state) {
  std::vector<std::wstring> source;
  for (int i = 0; i < kStrings; ++i) {
    const std::string s = shortText(i);
    source.emplace_back(s.begin(), s.end());
  }
  boostRoundTrip(state, source, kStrings);
}
#endif

// ---- Qt ------------------------------------------------------------------------------------

#ifdef ZRUTIL_HAVE_QT5
template <class T>
void qtRoundTrip(benchmark::State& state, const T& source, int expected) {
  for (auto _ : state) {
    QByteArray bytes;
    {
      QDataStream out(&bytes, QIODevice::WriteOnly);
      out.setByteOrder(QDataStream::LittleEndian);
      out << source;
    }
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    T back;
    in >> back;
    if (back.size() != expected) state.SkipWithError("bad read");
  }
}

void QtWords(benchmark::State& state) {
  QVector<quint32> source(kWords);
  for (int i = 0; i < kWords; ++i) source[i] = static_cast<quint32>(i);
  qtRoundTrip(state, source, kWords);
}

void QtStrings(benchmark::State& state) {
  QStringList source;
  for (int i = 0; i < kStrings; ++i) source << QString::fromStdString(shortText(i));
  qtRoundTrip(state, source, kStrings);
}
#endif

void printRatios(const BenchTimes& times) {
  auto ms = [&](const std::string& name) {
    auto it = times.find(name);
    return it == times.end() ? -1.0 : it->second;  // registered in milliseconds
  };
  std::printf("\nWrite+read, median CPU ms; speed-up = peer time / our time\n");
  const char* cases[] = {"a_objects", "b_words", "c_strings"};
  for (const char* c : cases) {
    const double ours = ms(std::string(c) + "/zrutil");
    std::printf("%-10s zrutil %9.1f ms", c, ours);
    for (const char* peer : {"boost", "boost_wide", "qt"}) {
      const double t = ms(std::string(c) + "/" + peer);
      if (t > 0 && ours > 0) std::printf("   %s %9.1f ms (x%.2f)", peer, t, t / ours);
    }
    std::printf("\n");
  }
}

void registerAll() {
  auto reg = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond);
  };
  reg("a_objects/zrutil", OursObjects);
#ifdef ZRUTIL_HAVE_BOOST
  reg("a_objects/boost", BoostObjects);
#endif
  reg("b_words/zrutil", OursWords);
#ifdef ZRUTIL_HAVE_BOOST
  reg("b_words/boost", BoostWordsVector);
#endif
#ifdef ZRUTIL_HAVE_QT5
  reg("b_words/qt", QtWords);
#endif
  reg("c_strings/zrutil", OursStrings);
#ifdef ZRUTIL_HAVE_BOOST
  reg("c_strings/boost", BoostStrings);
  reg("c_strings/boost_wide", BoostWideStrings);
#endif
#ifdef ZRUTIL_HAVE_QT5
  reg("c_strings/qt", QtStrings);
#endif
}

}  // namespace

#ifdef ZRUTIL_HAVE_BOOST
BOOST_CLASS_EXPORT(BoostWords)
#endif

int main(int argc, char** argv) {
  // Large blocks stay in the heap once freed, so that every contestant reuses warm memory and
  // the times measure serialization rather than the kernel's page faults (which otherwise
  // depend on which benchmark ran before).
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return runBenchmarks(argc, argv, registerAll, printRatios);
}

// Tests of the scan's read-ahead thread: scans of generated jobs (binary data of every size,
// "Hex" data that is read, counts past the end, negative counts, CR LF lines) give the same
// result with and without it; jumps back and forth give the same lines; a file cut short while
// it is read ends the scan instead of hanging it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/ScratchDir.h"
#include "zrutil/docscan/QuickDSC.h"
#include "zrutil/docscan/internal/DscFile.h"
#include "zrutil/platform/os/FileSystem.h"

using zr::detail::DscFile;

namespace {

// A job of `pages` pages whose parts have random sizes; the same seed gives the same job.
std::string makeJob(unsigned seed, int pages) {
  std::mt19937 rng(seed);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::string job = "%!PS-Adobe-3.0\n%%Title: (read-ahead)\n%%Pages: (atend)\n%%EndComments\n";
  for (int p = 1; p <= pages; ++p) {
    const char* eol = pick(0, 4) == 0 ? "\r\n" : "\n";
    job += "%%Page: (p" + std::to_string(p) + ") " + std::to_string(p) + eol;
    for (int i = pick(0, 400); i > 0; --i) {
      job += pick(0, 1) ? "%%KXi note " + std::to_string(i) + eol
                        : "0 0 moveto stroke" + std::string(eol);
    }
    std::string data(static_cast<size_t>(pick(0, 3) == 0 ? pick(0, 40) : pick(0, 90000)), '\0');
    for (char& c : data) c = static_cast<char>(rng());
    // Stray comment starts inside the data: a scan that read them would find false pages.
    for (size_t i = 0; i + 12 < data.size(); i += static_cast<size_t>(pick(200, 3000)))
      data.replace(i, 12, "\n%%Page: x\n");
    switch (pick(0, 5)) {
      case 0:
        job += "%%BeginBinary: " + std::to_string(data.size()) + eol + data;
        break;
      case 1:  // hexadecimal data is text and read line by line
        job += "%%BeginData: 3 Hex Lines\nA0B1\nC2D3\n%%Page: (hex" + std::to_string(p) + ") 0\n";
        break;
      case 2:  // a negative count is passed over like any comment
        job += "%%BeginData: -20 Binary Bytes\n";
        break;
      default:
        job += "%%BeginData: " + std::to_string(data.size()) + " Binary Bytes" + eol + data;
    }
    job += std::string(eol) + "%%EndData" + eol + "showpage" + eol;
  }
  job += "%%Trailer\n%%Pages: " + std::to_string(pages) + "\n";
  if (seed % 2) job += "%%BeginData: 999999999 Binary Bytes\n";  // past the end of the file
  job += "%%EOF\n";
  return job;
}

struct Scan {
  std::vector<std::string> labels;
  std::vector<long long> positions;
  int declaredPages = -1;
  bool operator==(const Scan&) const = default;
};

Scan scanWith(const std::string& path, bool readAhead) {
  DscFile::setReadAheadAllowed(readAhead);
  Scan out;
  DSCInfo* info = QuickDSC(AFilePath(zr::platform::FileSystem::fromNative(path).c_str()));
  DscFile::setReadAheadAllowed(true);
  if (!info) return out;
  out.declaredPages = info->pageCount;
  for (const DSCPage* p = info->pages; p; p = p->next) {
    out.labels.emplace_back(p->label ? p->label : "");
    out.positions.push_back(static_cast<long long>(p->position));
  }
  QuickDSCFree(info);
  return out;
}

class DscReadAheadThreadTest : public ::testing::Test {
 protected:
  std::string write(const std::string& bytes, const std::string& name = "job.ps") {
    const std::string path = scratch_.at(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  ScratchDir scratch_;
};

TEST_F(DscReadAheadThreadTest, ScansGiveTheSameResultWithAndWithoutIt) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    const std::string path = write(makeJob(seed, 60));
    const Scan ahead = scanWith(path, true);
    const Scan alone = scanWith(path, false);
    ASSERT_FALSE(alone.labels.empty());
    EXPECT_EQ(ahead, alone);
    for (const std::string& label : alone.labels) EXPECT_NE(label, "x");  // no page from data
  }
}

TEST_F(DscReadAheadThreadTest, JumpsGiveTheSameLines) {
  const std::string path = write(makeJob(99, 80));
  auto read = [&](bool readAhead) {
    DscFile::setReadAheadAllowed(readAhead);
    DscFile f;
    EXPECT_TRUE(f.open(path));
    DscFile::setReadAheadAllowed(true);
    std::mt19937 rng(7);
    std::vector<std::pair<long long, std::string>> seen;
    int64_t at = 0;
    for (int jump = 0; jump < 300; ++jump) {
      f.reposition(at);
      const char* line;
      int length;
      for (int i = 0; i < 40 && f.nextLine(line, length); ++i)
        seen.emplace_back(f.linePosition(), std::string(line, static_cast<size_t>(length)));
      // Forward far, forward a little, or back: every kind of wrong guess.
      at = std::uniform_int_distribution<int64_t>(0, f.fileSize())(rng);
      if (jump % 10 == 0) f.setSection(0, f.fileSize() - jump);
    }
    return seen;
  };
  EXPECT_EQ(read(true), read(false));
}

TEST_F(DscReadAheadThreadTest, AFileCutShortWhileReadEndsTheScan) {
  const std::string job = makeJob(5, 200);
  const std::string path = write(job);
  DscFile f;
  ASSERT_TRUE(f.open(path));
  f.reposition(0);
  const char* line;
  int length;
  int before = 0;
  while (before < 2000 && f.nextLine(line, length)) ++before;
  ASSERT_EQ(before, 2000);
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(job.size() / 3)), 0);
  int after = 0;
  while (f.nextLine(line, length)) ++after;  // must end, with what was still there
  f.reposition(static_cast<int64_t>(job.size()) - 10);
  EXPECT_FALSE(f.nextLine(line, length));
  SUCCEED() << after << " lines after the cut";
}

}  // namespace

// Tests of the comment-line reader under the DSC scanner: the line-start test inside and across
// blocks, a line cut by a block boundary (joined, or returned as it stands), the end of the
// PostScript section, and repositioning onto a block's first byte.
#include "zrutil/docscan/internal/DscFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/ScratchDir.h"

using zr::detail::DscFile;

namespace {

struct Seen {
  std::string text;
  int64_t pos;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> readAllLines(DscFile& f, int64_t from = 0) {
  std::vector<Seen> out;
  f.reposition(from);
  const char* line;
  int len;
  while (f.nextLine(line, len)) out.push_back({std::string(line, len), f.linePosition()});
  return out;
}

class DscFileTest : public ::testing::Test {
 protected:
  std::string write(const std::string& bytes) {
    const std::string path = scratch_.at("f.ps");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  ScratchDir scratch_;
};

TEST_F(DscFileTest, OnlyPercentAtLineStartsIsAComment) {
  DscFile f;
  ASSERT_TRUE(f.open(write("%!PS\nx %no\r%%A: 1\r\n\n%B\nplain\n%C")));
  const std::vector<Seen> expected = {{"%!PS", 0}, {"%%A: 1", 11}, {"%B", 20}, {"%C", 29}};
  EXPECT_EQ(readAllLines(f), expected);
}

TEST_F(DscFileTest, LineCutByBlockBoundaryIsJoinedUpTo512Bytes) {
  // Rows: where the line starts before the boundary, its length, what comes back.
  struct Row {
    int startBefore;
    int length;
    int expectedLength;
  };
  const Row rows[] = {
      {100, 300, 300},  // joined
      {511, 600, 512},  // joined, the rest passed over
      {512, 600, 512},  // too long a part: returned as it stands (512 bytes in the block)
      {1, 40, 40},      // the '%' is the block's last byte
  };
  // Between two blocks of one read, and where the next block needs a read of its own.
  for (const int boundary : {DscFile::kBlockSize, DscFile::kWindowSize}) {
    for (const Row& r : rows) {
      std::string bytes = "%!PS\n";
      bytes.append(boundary - r.startBefore - bytes.size() - 1, 'x');
      bytes += '\n';
      const std::string line = "%%L" + std::string(r.length - 3, 'y');
      bytes += line + "\n%%After\n";
      DscFile f;
      ASSERT_TRUE(f.open(write(bytes)));
      const std::vector<Seen> seen = readAllLines(f);
      ASSERT_EQ(seen.size(), 3u) << boundary << " " << r.startBefore;
      EXPECT_EQ(seen[1].pos, boundary - r.startBefore);
      EXPECT_EQ(seen[1].text, line.substr(0, r.expectedLength)) << boundary << " " << r.startBefore;
      EXPECT_EQ(seen[2].text, "%%After");
    }
  }
}

TEST_F(DscFileTest, LineStartTestLooksAtThePreviousBlocksLastByte) {
  for (const int boundary : {DscFile::kBlockSize, DscFile::kWindowSize}) {
    for (char before : {'\n', '\r', 'x'}) {
      std::string bytes = "%!PS\n";
      bytes.append(boundary - bytes.size() - 1, ' ');
      bytes += before;
      bytes += "%%Next\n";
      DscFile f;
      ASSERT_TRUE(f.open(write(bytes)));
      EXPECT_EQ(readAllLines(f).size(), before == 'x' ? 1u : 2u) << boundary << " " << int(before);
      // Repositioned straight onto the block's first byte, the same test applies.
      EXPECT_EQ(readAllLines(f, boundary).size(), before == 'x' ? 0u : 1u);
      // Likewise after moving back to the start, so that the block is held in a read that
      // begins before it.
      f.reposition(0);
      EXPECT_EQ(readAllLines(f, boundary).size(), before == 'x' ? 0u : 1u);
    }
  }
}

TEST_F(DscFileTest, SectionBoundsReadingAndPositions) {
  // A section starting at 3: its position 0 counts as a line start; the last line is cut by the
  // section's end.
  DscFile f;
  ASSERT_TRUE(f.open(write("ab\x01%!PS\n%%Pages: 1\n%%EOF\n")));
  f.setSection(3, 13);
  const std::vector<Seen> expected = {{"%!PS", 0}, {"%%Pages:", 5}};
  EXPECT_EQ(readAllLines(f), expected);
  EXPECT_EQ(f.position(), 13);
  EXPECT_TRUE(readAllLines(f, 13).empty());
  EXPECT_TRUE(readAllLines(f, 1 << 30).empty());
}

TEST_F(DscFileTest, MissingFileAndFolderAreRefused) {
  DscFile f;
  EXPECT_FALSE(f.open(scratch_.at("none.ps")));
  EXPECT_FALSE(f.open(scratch_.path()));
  const char* line;
  int len;
  EXPECT_FALSE(f.nextLine(line, len));
}

}  // namespace

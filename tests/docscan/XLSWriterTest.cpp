// Tests of the spreadsheet writer: the exact bytes of headers, labels and the end record, the
// one-byte label length, the file's life cycle (reopening, refused paths, destruction without
// the end record), failed writes reported at the close, the hand-over of a file between
// writers and the one file that copies share.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/FaultSteps.h"
#include "support/ScratchDir.h"
#include "zrutil/docscan/XLSWriter.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes header(unsigned char rowsLow, unsigned char rowsHigh) {
  return {0x09, 0x08, 0x06, 0x00, 0x00, 0x00,    0x10,     0x00, 0x00, 0x00, 0x00,
          0x00, 0x08, 0x00, 0x00, 0x00, rowsLow, rowsHigh, 0x00, 0x00, 0x0A, 0x00};
}

const Bytes kEof = {0x0A, 0x00, 0x00, 0x00};

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(XLSWriter, EmptySheetIsHeaderAndEndRecord) {
  ScratchDir scratch;
  std::string path = scratch.at("empty.xls");
  XLSWriter xls(5);
  ASSERT_TRUE(xls.CreateXls(path.c_str()));
  xls.CloseXls();
  EXPECT_FALSE(xls.IsOpen());
  EXPECT_EQ(readAll(path), concat({header(5, 0), kEof}));
  EXPECT_EQ(readAll(path).size(), 26u);
}

TEST(XLSWriter, LabelsGoOutInCallOrderWithSixteenBitPositions) {
  ScratchDir scratch;
  std::string path = scratch.at("cells.xls");
  XLSWriter xls(70000);  // only the low 16 bits (0x1170) fit the dimensions record
  ASSERT_TRUE(xls.CreateXls(path.c_str()));
  xls.WriteData("abc", 1, 2);
  xls.WriteData("", 0, 0);
  xls.WriteData(nullptr, 3, 4);
  xls.WriteData("Z", 0x12345, -1);
  xls.CloseXls();
  Bytes expected = concat({
      header(0x70, 0x11),
      {0x04, 0x00, 0x0B, 0x00, 0x01, 0x00, 0x02, 0x00, 0xFF, 0xFF, 0x00, 0x03, 'a', 'b', 'c'},
      {0x04, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},
      {0x04, 0x00, 0x08, 0x00, 0x03, 0x00, 0x04, 0x00, 0xFF, 0xFF, 0x00, 0x00},
      {0x04, 0x00, 0x09, 0x00, 0x45, 0x23, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 'Z'},
      kEof,
  });
  EXPECT_EQ(readAll(path), expected);
}

TEST(XLSWriter, LabelLongerThanItsLengthByteIsCutAt255Bytes) {
  ScratchDir scratch;
  std::string path = scratch.at("long.xls");
  const struct {
    size_t length;
    size_t stored;
  } rows[] = {{255, 255}, {256, 255}, {1000, 255}};
  for (const auto& r : rows) {
    std::string text(r.length, 'x');
    text.back() = 'y';
    XLSWriter xls(1);
    ASSERT_TRUE(xls.CreateXls(path.c_str()));
    xls.WriteData(text.c_str(), 0, 0);
    xls.CloseXls();
    Bytes label = {0x04,
                   0x00,
                   static_cast<unsigned char>((8 + r.stored) & 0xFF),
                   static_cast<unsigned char>((8 + r.stored) >> 8),
                   0x00,
                   0x00,
                   0x00,
                   0x00,
                   0xFF,
                   0xFF,
                   0x00,
                   static_cast<unsigned char>(r.stored)};
    Bytes stored(text.begin(), text.begin() + static_cast<long>(r.stored));
    EXPECT_EQ(readAll(path), concat({header(1, 0), label, stored, kEof})) << r.length;
  }
}

// A full device fails the writes: a sheet small enough to sit in the stream's buffer fails at
// the close, a large one already while labels are written; both are reported by CloseXls.
TEST(XLSWriter, CloseReportsFailedWrites) {
  for (int labels : {0, 5000}) {
    XLSWriter xls(1);
    ASSERT_TRUE(xls.CreateXls("/dev/full"));
    for (int i = 0; i < labels; ++i) xls.WriteData("some text", i, 0);
    errno = 0;
    EXPECT_FALSE(xls.CloseXls()) << labels;
    EXPECT_EQ(errno, ENOSPC) << labels;
    EXPECT_FALSE(xls.IsOpen());
  }
  ScratchDir scratch;
  XLSWriter xls(1);
  EXPECT_FALSE(xls.CloseXls());  // no file
  ASSERT_TRUE(xls.CreateXls(scratch.at("fine.xls").c_str()));
  xls.WriteData("a", 0, 0);
  EXPECT_TRUE(xls.CloseXls());
  EXPECT_FALSE(xls.CloseXls());  // already closed
}

// The writer's file goes through the platform layer: a failing open is CreateXls's false, and a
// failing write at any point of a sheet is CloseXls's false, each with the system's error.
TEST(XLSWriter, DiskFailuresAreReported) {
  ScratchDir scratch;
  const std::string path = scratch.at("sheet.xls");
  bool created = false;
  const auto write = [&] {
    XLSWriter xls(3000);
    created = xls.CreateXls(path.c_str());
    if (!created) return false;
    for (int i = 0; i < 3000; ++i) xls.WriteData("cell text", i, 1);
    return xls.CloseXls();
  };
  const auto steps =
      faultSteps([&] { ASSERT_TRUE(write()); }, {FaultOperation::open, FaultOperation::write});
  ASSERT_GT(steps.size(), 6u);  // the sheet fills several buffers
  for (const Fault& f : steps) {
    ArmedFault armed(f);
    errno = 0;
    EXPECT_FALSE(write()) << f;
    EXPECT_EQ(created, f.op != FaultOperation::open) << f;
    EXPECT_EQ(errno, f.error) << f;
  }
}

TEST(XLSWriter, RefusedPathsLeaveTheOpenFileInUse) {
  ScratchDir scratch;
  std::string path = scratch.at("kept.xls");
  XLSWriter xls(2);
  EXPECT_FALSE(xls.CreateXls(nullptr));
  EXPECT_FALSE(xls.CreateXls(""));
  EXPECT_FALSE(xls.IsOpen());
  xls.WriteData("ignored", 0, 0);  // no file: nothing happens
  ASSERT_TRUE(xls.CreateXls(path.c_str()));
  EXPECT_FALSE(xls.CreateXls(""));
  EXPECT_FALSE(xls.CreateXls(nullptr));
  EXPECT_TRUE(xls.IsOpen());
  xls.WriteData("a", 0, 0);
  xls.CloseXls();
  xls.CloseXls();  // nothing left to close
  EXPECT_EQ(readAll(path),
            concat({header(2, 0), {0x04, 0, 9, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 1, 'a'}, kEof}));
}

TEST(XLSWriter, ReopeningEndsThePreviousFileAndAFailedOpenLeavesNone) {
  ScratchDir scratch;
  std::string first = scratch.at("first.xls");
  std::string second = scratch.at("second.xls");
  XLSWriter xls(3);
  ASSERT_TRUE(xls.CreateXls(first.c_str()));
  ASSERT_TRUE(xls.CreateXls(second.c_str()));
  EXPECT_EQ(readAll(first), concat({header(3, 0), kEof}));
  EXPECT_FALSE(xls.CreateXls(scratch.at("missing/third.xls").c_str()));
  EXPECT_FALSE(xls.IsOpen());
  EXPECT_EQ(readAll(second), concat({header(3, 0), kEof}));
}

TEST(XLSWriter, DestructionWithAnOpenFileOmitsTheEndRecord) {
  ScratchDir scratch;
  std::string path = scratch.at("cut.xls");
  {
    XLSWriter xls(4);
    ASSERT_TRUE(xls.CreateXls(path.c_str()));
  }
  EXPECT_EQ(readAll(path), header(4, 0));
}

TEST(XLSWriter, CopiesShareOneFileThatIsClosedOnce) {
  ScratchDir scratch;
  const std::string shared = scratch.at("shared.xls"), left = scratch.at("left.xls"),
                    renewed = scratch.at("renewed.xls");
  const Bytes labelA = {0x04, 0, 9, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0, 1, 'a'};
  const Bytes labelB = {0x04, 0, 9, 0, 0, 0, 1, 0, 0xFF, 0xFF, 0, 1, 'b'};

  // A copy that goes away leaves the file open for the others; CloseXls by any copy ends it
  // for all of them.
  XLSWriter first(2);
  ASSERT_TRUE(first.CreateXls(shared.c_str()));
  {
    XLSWriter copy(first);
    copy.WriteData("b", 0, 1);
  }
  EXPECT_TRUE(first.IsOpen());
  first.WriteData("a", 1, 0);
  XLSWriter assigned(9);
  assigned = first;
  EXPECT_TRUE(assigned.IsOpen());
  EXPECT_TRUE(first.CloseXls());
  EXPECT_FALSE(assigned.IsOpen());
  EXPECT_FALSE(assigned.CloseXls());
  assigned.WriteData("lost", 0, 0);
  EXPECT_EQ(readAll(shared), concat({header(2, 0), labelB, labelA, kEof}));

  // Without CloseXls the last copy to go closes the file (without its end record).
  {
    XLSWriter one(3);
    ASSERT_TRUE(one.CreateXls(left.c_str()));
    XLSWriter two = one;
    XLSWriter three(two);
    three.WriteData("a", 1, 0);
  }
  EXPECT_EQ(readAll(left), concat({header(3, 0), labelA}));

  // Reopening a copy ends the shared file for every copy; the new file is the copy's own.
  XLSWriter original(4);
  ASSERT_TRUE(original.CreateXls(shared.c_str()));
  XLSWriter copy(original);
  ASSERT_TRUE(copy.CreateXls(renewed.c_str()));
  EXPECT_FALSE(original.IsOpen());
  EXPECT_EQ(readAll(shared), concat({header(4, 0), kEof}));
  copy.WriteData("b", 0, 1);
  EXPECT_TRUE(copy.CloseXls());
  EXPECT_EQ(readAll(renewed), concat({header(4, 0), labelB, kEof}));
}

TEST(XLSWriter, MovingHandsTheFileOver) {
  ScratchDir scratch;
  std::string path = scratch.at("moved.xls");
  std::string other = scratch.at("other.xls");
  XLSWriter source(6);
  ASSERT_TRUE(source.CreateXls(path.c_str()));
  XLSWriter target(std::move(source));
  EXPECT_FALSE(source.IsOpen());
  source.WriteData("lost", 0, 0);  // the moved-from writer has no file
  target.WriteData("b", 0, 1);

  XLSWriter assigned(7);
  ASSERT_TRUE(assigned.CreateXls(other.c_str()));
  assigned = std::move(target);  // `other` is closed without its end record
  EXPECT_FALSE(target.IsOpen());
  assigned.CloseXls();
  EXPECT_EQ(readAll(path),
            concat({header(6, 0), {0x04, 0, 9, 0, 0, 0, 1, 0, 0xFF, 0xFF, 0, 1, 'b'}, kEof}));
  EXPECT_EQ(readAll(other), header(7, 0));
}

}  // namespace

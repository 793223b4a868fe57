// Tests of the packed colour: channel packing, the wrapping of fractional channels, the top
// byte in copies and comparisons, and its byte-exact archive record.
#include <gtest/gtest.h>

#include <limits>

#include "support/ArchiveTestSupport.h"
#include "zrutil/geometry/AColor.h"

namespace {

struct Channels {
  int r, g, b;
};

void expectChannels(const AColor& c, Channels want) {
  EXPECT_EQ(c.Red(), want.r);
  EXPECT_EQ(c.Green(), want.g);
  EXPECT_EQ(c.Blue(), want.b);
}

TEST(AColor, PackingKeepsTheTopByte) {
  expectChannels(AColor(), {0, 0, 0});
  EXPECT_EQ(static_cast<unsigned long>(AColor()), 0ul);

  const AColor packed(static_cast<unsigned char>(0x12), 0x34, 0x56);
  EXPECT_EQ(static_cast<unsigned long>(packed), 0x563412ul);
  expectChannels(packed, {0x12, 0x34, 0x56});

  const AColor withTop(0xAB563412ul);
  EXPECT_EQ(static_cast<unsigned long>(withTop), 0xAB563412ul);
  expectChannels(withTop, {0x12, 0x34, 0x56});
  EXPECT_FALSE(withTop == packed);  // the top byte takes part in comparisons
  EXPECT_TRUE(withTop != packed);
  EXPECT_TRUE(packed == 0x563412ul);
  EXPECT_TRUE(0x563412ul == packed);
  EXPECT_TRUE(withTop != 0x563412ul);
  // Any integer type compares by value: 0, a host's 32-bit COLORREF or DWORD, RGB().
  const COLORREF ref = RGB(0x12, 0x34, 0x56);
  const DWORD dword = 0xAB563412u;
  EXPECT_TRUE(AColor() == 0 && 0 == AColor() && packed != 0);
  EXPECT_TRUE(packed == ref && ref == packed && withTop != ref);
  EXPECT_TRUE(withTop == dword && packed != dword);
  EXPECT_EQ(static_cast<COLORREF>(withTop), dword);

  AColor copy(withTop);
  AColor assigned;
  assigned = copy;
  EXPECT_TRUE(assigned == withTop);
  EXPECT_EQ(static_cast<unsigned long>(assigned), 0xAB563412ul);
}

TEST(AColor, FractionalChannelsTruncateAndWrap) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double r, g, b, max;
    Channels want;
  } rows[] = {
      {1.0, 0.5, 0.0, 1.0, {255, 127, 0}}, {2.0, 0, 0, 1.0, {254, 0, 0}},  // above max: wraps
      {100, 50, 25, 100, {255, 127, 63}},  {0.999, 0.0039, 0.004, 1.0, {254, 0, 1}},  // no rounding
      {-1, -127.5, 0, 255, {255, 129, 0}},  // trunc(-1) and trunc(-127.5) wrap from 256
      {1e300, 0, 0, 1.0, {0, 0, 0}},        // a huge whole number has low byte 0
      {nan, inf, 1, 1.0, {0, 0, 255}},     {1, 1, 1, 0, {0, 0, 0}},  // max 0
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.r << ' ' << row.g << ' ' << row.b << " / " << row.max);
    const AColor c(row.r, row.g, row.b, row.max);
    expectChannels(c, row.want);
    EXPECT_EQ(static_cast<unsigned long>(c) >> 24, 0ul);
  }
}

TEST(AColor, ArchiveRecordHoldsChannelsInHighBytes) {
  AColor color(0xAB563412ul);
  const Bytes stored = storeBytes([&](AArchive& ar) { EXPECT_EQ(color.torviSerialize(ar), 1); });
  // One tag, tag 0 of 11 bytes, then red, green and blue times 256.
  EXPECT_EQ(hex(stored), "01 00 0B 00 00 00 00 12 00 34 00 56");

  AColor white(static_cast<unsigned char>(255), 255, 255);
  EXPECT_EQ(hex(storeBytes([&](AArchive& ar) { white.torviSerialize(ar); })),
            "01 00 0B 00 00 00 00 FF 00 FF 00 FF");

  AColor back(0xFFFFFFFFul);
  loadBytes(stored, [&](AArchive& ar) { EXPECT_EQ(back.torviSerialize(ar), 1); });
  EXPECT_EQ(static_cast<unsigned long>(back), 0x563412ul);  // top byte cleared
}

TEST(AColor, LoadingTakesHighBytesAndSurvivesOddRecords) {
  // Low bytes of the stored values are ignored.
  AColor c;
  loadBytes(unhex("01 00 0B 00 00 00 7F 80 FF 01 01 FF"),
            [&](AArchive& ar) { c.torviSerialize(ar); });
  expectChannels(c, {0x80, 0x01, 0xFF});

  // A record without tag 0 leaves the colour as it was, and the archive reads on after it.
  AColor kept(0x01020304ul);
  int after = 0;
  loadBytes(unhex("01 05 09 00 00 00 11 22 33 44 07 00 00 00"), [&](AArchive& ar) {
    kept.torviSerialize(ar);
    ar >> after;
  });
  EXPECT_EQ(static_cast<unsigned long>(kept), 0x01020304ul);
  EXPECT_EQ(after, 7);

  // A cut record raises end of file.
  AColor cut;
  EXPECT_EQ(archiveCause([&] {
              loadBytes(unhex("01 00 0B 00 00 00 00 12 00"),
                        [&](AArchive& ar) { cut.torviSerialize(ar); });
            }),
            CArchiveException::endOfFile);
}

}  // namespace

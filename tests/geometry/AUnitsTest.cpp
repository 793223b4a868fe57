// Tests of the unit table: names and factors, typed values to inches and radians, unit symbols,
// byte counts as text and the figure precision.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "zrutil/geometry/AUnits.h"
#include "zrutil/platform/text/LocaleInfo.h"

namespace {

std::u16string text(const AString& s) {
  return s.toU16String();
}

TEST(AUnits, NamesAndFactorsByIndex) {
  AUnits::initialize();
  AUnits::initialize();  // a second call changes nothing
  struct Row {
    EUnitType unit;
    const char16_t* name;
    double perInch;
  };
  const Row rows[] = {
      {0, u"in", 1.0},     {1, u"ft", 1.0 / 12.0},
      {2, u"in", 1.0},     {3, u"mm", 25.4},
      {4, u"cm", 2.54},    {5, u"m", 0.0254},
      {6, u"pt", 72.0},    {7, u"\u00B0", 57.29577951308232},
      {8, u"in", 1.0},     {9, u"inches", 1.0},
      {10, u"Bytes", 1.0}, {11, u"KB", 0.001},
      {12, u"MB", 1e-06},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.unit);
    ASSERT_NE(AUnits::unitName(row.unit), nullptr);
    EXPECT_EQ(std::u16string(AUnits::unitName(row.unit)), row.name);
    EXPECT_DOUBLE_EQ(AUnits::perInchFactor(row.unit), row.perInch);
    EXPECT_DOUBLE_EQ(AUnits::inchToUnit(2.0, row.unit), 2.0 * row.perInch);
    EXPECT_DOUBLE_EQ(AUnits::unitToInch(2.0, row.unit), 2.0 / row.perInch);
  }
  // Any other index, negative ones included, has the factor 1 and no name.
  for (EUnitType u : {-1, -2, 13, 99, -2147483647 - 1}) {
    EXPECT_EQ(AUnits::perInchFactor(u), 1.0) << u;
    EXPECT_EQ(AUnits::unitName(u), nullptr) << u;
  }
}

TEST(AUnits, StrToInchReadsNumberAndSuffix) {
  struct Row {
    const char16_t* input;
    EUnitType unit;
    double inches;
  };
  const Row rows[] = {
      {u"25.4mm", 0, 1.0},
      {u"1 ft", 0, 12.0},
      {u"2", 3, 2.0 / 25.4},
      {u"90", 7, std::numbers::pi / 2},
      {u"180", 7, std::numbers::pi},
      {u"90mm", 7, std::numbers::pi / 2},  // degrees win over any suffix
      {u"5mm", -1, 5.0},                   // no unit: the number as it is
      {u"3\"", 3, 3.0},
      {u"3 In", 3, 3.0},
      {u"2'", 0, 24.0},
      {u"2F", 3, 24.0},
      {u"2.54cm", 0, 1.0},
      {u"2.54 CM", 0, 1.0},
      {u"1m", 0, 1.0 / 0.0254},
      {u"1MM", 0, 1.0 / 0.0254},  // only a lower-case second m makes millimetres
      {u"1Mm", 0, 1.0 / 25.4},
      {u"72pt", 0, 1.0},
      {u"  1.5\t mm", 0, 1.5 / 25.4},  // blanks before the number and before the suffix
      {u"1 xyz", 4, 1.0 / 2.54},       // an unknown suffix: the given unit
      {u"7", 99, 7.0},                 // an unknown unit: factor 1
      {u"abc", 3, 0.0},                // no number reads as 0
      {u"", 0, 0.0},
      {u"-2.5e1 mm", 0, -25.0 / 25.4},
  };
  for (const Row& row : rows) {
    EXPECT_DOUBLE_EQ(AUnits::strToInch(AString(row.input), row.unit), row.inches)
        << AString(row.input).toStdString() << " unit " << row.unit;
  }
  EXPECT_DOUBLE_EQ(AUnits::strToRadian(AString(u"45")), std::numbers::pi / 4);
}

TEST(AUnits, AddSymbolAppendsTheNameOfKnownUnitsOnly) {
  AUnits::initialize();
  struct Row {
    EUnitType unit;
    const char16_t* expected;
  };
  const Row rows[] = {{3, u"12 mm"}, {7, u"12 \u00B0"}, {12, u"12 MB"}, {-1, u"12 "}, {13, u"12 "}};
  for (const Row& row : rows) {
    AString s(u"12 ");
    AUnits::addSymbol(s, row.unit);
    EXPECT_EQ(text(s), row.expected) << row.unit;
  }
}

TEST(AUnits, ByteToStrPicksBytesKilobytesOrMegabytes) {
  struct Row {
    unsigned long long bytes;
    const char16_t* expected;
  };
  const Row rows[] = {
      {0, u"0 Bytes"},       {1023, u"1023 Bytes"}, {1024, u"1 KB"},
      {2048, u"2 KB"},       {1048575, u"1023 KB"},  // rounded down
      {1048576, u"1.00 MB"}, {1572864, u"1.50 MB"}, {10ULL * 1024 * 1024 * 1024, u"10240.00 MB"},
  };
  for (const Row& row : rows) {
    AString out(u"old");
    AUnits::byteToStr(row.bytes, out);
    EXPECT_EQ(text(out), row.expected) << row.bytes;
  }
  AString huge;
  AUnits::byteToStr(~0ULL, huge);  // no overflow at the top of the range
  EXPECT_EQ(huge.Right(3).toU16String(), u" MB");
}

TEST(AUnits, FigurePrecisionOverrideAndPerUnitRule) {
  EXPECT_EQ(ZRGetFigurePrecision(3), 3);  // the initial override
  EXPECT_EQ(ZRGetFigurePrecision(0), 3);
  ZRSetFigurePrecision(-1);
  const int perUnit[] = {3, 3, 2, 1, 2, 3, 1, 3, 3, 3, 3, 3, 3};
  for (EUnitType u = 0; u < 13; ++u) EXPECT_EQ(ZRGetFigurePrecision(u), perUnit[u]) << u;
  EXPECT_EQ(ZRGetFigurePrecision(-1), 3);
  ZRSetFigurePrecision(0);
  EXPECT_EQ(ZRGetFigurePrecision(4), 0);
  ZRSetFigurePrecision(5);
  EXPECT_EQ(ZRGetFigurePrecision(3), 5);
  ZRSetFigurePrecision(3);
}

TEST(AUnits, SystemUnitsFollowTheMeasurementSystemAndAreCached) {
  const EUnitType first = AUnits::getSystemUnits();
  EXPECT_EQ(first, zr::platform::LocaleInfo::userMeasurementSystem() == 0 ? 4 : 0);
  EXPECT_EQ(AUnits::getSystemUnits(), first);
}

}  // namespace

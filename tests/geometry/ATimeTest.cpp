// Tests of the time value: local calendar conversions under a fixed zone, arithmetic and
// comparisons, C library formatting, dates and times in the user's locale, and the archive
// record. Every test sets TZ (and restores it) so that results are the same in every zone.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <ctime>
#include <memory>
#include <string>

#include "support/ArchiveTestSupport.h"
#include "support/ScratchDir.h"
#include "zrutil/geometry/ATime.h"

namespace {

// Central European time with its daylight-saving rule spelled out, so no zone database is
// needed: UTC+1, UTC+2 from the last Sunday of March to the last Sunday of October.
constexpr const char* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr long long k20240315_1230 = 1710502200;  // 2024-03-15 12:30:00 CET (11:30 UTC)
constexpr long long k20240701_0800 = 1719813600;  // 2024-07-01 08:00:00 CEST (06:00 UTC)

class ATimeTest : public ::testing::Test {
 protected:
  void SetUp() override { tzset(); }
  void TearDown() override {
    zone_.reset();
    tzset();
  }

  std::unique_ptr<ScopedEnv> zone_ = std::make_unique<ScopedEnv>("TZ", kZone);
  ScopedEnv locale_{"LC_ALL", "C"};
};

TEST_F(ATimeTest, CalendarFieldsRoundTripThroughTheLocalZone) {
  struct Row {
    int year, month, day, hour, minute, second, dayOfWeek;
    long long seconds;
  };
  const Row rows[] = {
      {2024, 3, 15, 12, 30, 0, 5, k20240315_1230},
      {2024, 7, 1, 8, 0, 0, 1, k20240701_0800},
      {1970, 1, 1, 1, 0, 0, 4, 0},
      {1969, 12, 31, 23, 0, 0, 3, -7200},  // before the epoch
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.seconds);
    const ATime made(row.year, row.month, row.day, row.hour, row.minute, row.second, -1);
    EXPECT_EQ(made.GetTime(), row.seconds);
    const ATime t(row.seconds);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, w = -1;
    EXPECT_EQ(t.getAll(&y, &mo, &d, &h, &mi, &s, &w), 1);
    EXPECT_EQ((std::array<int, 7>{y, mo, d, h, mi, s, w}),
              (std::array<int, 7>{row.year, row.month, row.day, row.hour, row.minute, row.second,
                                  row.dayOfWeek}));
    EXPECT_EQ(t.GetYear(), row.year);
    EXPECT_EQ(t.GetMonth(), row.month);
    EXPECT_EQ(t.GetDay(), row.day);
    EXPECT_EQ(t.GetHour(), row.hour);
    EXPECT_EQ(t.GetMinute(), row.minute);
    EXPECT_EQ(t.GetSecond(), row.second);
    EXPECT_EQ(t.getDayOfWeek(), row.dayOfWeek);
  }
  // Null pointers are skipped; out-of-range fields are normalised by the C library.
  EXPECT_EQ(
      ATime(k20240315_1230).getAll(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
      1);
  EXPECT_EQ(ATime(2024, 2, 30, 0, 0, 0, -1).GetTime(), ATime(2024, 3, 1, 0, 0, 0, -1).GetTime());
  // An explicit daylight-saving flag is handed over: winter time read as summer time is an hour
  // earlier.
  EXPECT_EQ(ATime(2024, 3, 15, 12, 30, 0, 1).GetTime(), k20240315_1230 - 3600);
}

TEST_F(ATimeTest, UnconvertibleTimeReadsAsTheCurrentTime) {
  const ATime huge(LLONG_MAX);
  const int nowYear = ATime::GetTickCount().GetYear();
  EXPECT_EQ(huge.GetYear(), nowYear);
  EXPECT_TRUE(huge.Format(u"%Y").empty());
}

TEST_F(ATimeTest, ArithmeticAndComparison) {
  const ATime t(k20240315_1230);
  EXPECT_EQ((t + 90).GetTime(), k20240315_1230 + 90);
  EXPECT_EQ((t - 90).GetTime(), k20240315_1230 - 90);
  EXPECT_EQ((t + INT_MIN).GetTime(), k20240315_1230 + INT_MIN);
  EXPECT_EQ(ATime(k20240701_0800) - t, k20240701_0800 - k20240315_1230);
  EXPECT_EQ(ATime(k20240701_0800).CompareTime(t), k20240701_0800 - k20240315_1230);
  EXPECT_EQ(t.CompareTime(ATime(k20240701_0800)), k20240315_1230 - k20240701_0800);

  // The difference operator keeps the low 32 bits; CompareTime saturates.
  const ATime far(k20240315_1230 + (1LL << 32) + 5);
  EXPECT_EQ(far - t, 5);
  EXPECT_EQ(far.CompareTime(t), INT_MAX);
  EXPECT_EQ(t.CompareTime(far), INT_MIN);
  EXPECT_EQ((ATime(LLONG_MAX) + 1).GetTime(), LLONG_MIN);  // wraps, no overflow

  EXPECT_TRUE(t == CTime(k20240315_1230));
  EXPECT_TRUE(CTime(k20240315_1230) == t);
  EXPECT_TRUE(t != CTime(0));
  EXPECT_TRUE(t == ATime(k20240315_1230));
  EXPECT_TRUE(t != far);
  EXPECT_TRUE(ATime() == 0);
  EXPECT_TRUE(t != 0);
  ATime assigned;
  assigned = CTime(42);
  EXPECT_EQ(assigned.GetTime(), 42);
  assigned = 7LL;
  EXPECT_EQ(static_cast<CTime>(assigned).GetTime(), 7);

  const long long before = std::time(nullptr);
  const long long now = ATime::GetTickCount().GetTime();
  EXPECT_GE(now, before);
  EXPECT_LE(now, std::time(nullptr));
}

TEST_F(ATimeTest, FormatUsesTheLocalTimeAndCapsTheLength) {
  const ATime t(k20240315_1230);
  EXPECT_EQ(t.Format(u"%Y-%m-%d %H:%M:%S %Z"), u"2024-03-15 12:30:00 CET");
  EXPECT_EQ(ATime(k20240701_0800).Format(u"%H:%M %Z \u00E9\U0001F600"),
            u"08:00 CEST \u00E9\U0001F600");
  EXPECT_EQ(t.Format(std::u16string(199, u'x').c_str()).size(), 199u);
  EXPECT_TRUE(t.Format(std::u16string(200, u'x').c_str()).empty());  // no room for the 0
  EXPECT_TRUE(t.Format(nullptr).empty());
}

TEST_F(ATimeTest, DateAndTimeStringsFollowTheUserLocale) {
  struct Row {
    const char* locale;
    int local;
    const char16_t* shortDate;
    const char16_t* longDate;
    const char16_t* withSeconds;
    const char16_t* withoutSeconds;
  };
  const Row rows[] = {
      {"C", 1, u"03/15/24", u"Friday, March 15, 2024", u"12:30:00", u"12:30"},
      {"C", 0, u"03/15/24", u"Friday, March 15, 2024", u"11:30:00", u"11:30"},
      {"de_DE.UTF-8", 1, u"15.03.2024", u"Freitag, 15. M\u00E4rz 2024", u"12:30:00", u"12:30"},
  };
  const ATime t(k20240315_1230);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.locale) + (row.local ? " local" : " UTC"));
    ScopedEnv env("LC_ALL", row.locale);
    AString out;
    EXPECT_EQ(t.getDateString(out, 1, row.local), 1);
    if (out.IsEmpty()) GTEST_SKIP() << "locale not installed";
    EXPECT_EQ(out.toU16String(), row.shortDate);
    EXPECT_EQ(t.getDateString(out, 0, row.local), 1);
    EXPECT_EQ(out.toU16String(), row.longDate);
    EXPECT_EQ(t.getTimeString(out, 1, row.local), 1);
    EXPECT_EQ(out.toU16String(), row.withSeconds);
    EXPECT_EQ(t.getTimeString(out, 0, row.local), 1);
    EXPECT_EQ(out.toU16String(), row.withoutSeconds);
  }
  // No time: empty text and 0.
  AString out(u"old");
  EXPECT_EQ(ATime(0).getDateString(out, 1, 1), 0);
  EXPECT_TRUE(out.IsEmpty());
  out = u"old";
  EXPECT_EQ(ATime(0).getTimeString(out, 1, 0), 0);
  EXPECT_TRUE(out.IsEmpty());
}

TEST_F(ATimeTest, ArchiveRecordHoldsLocalFieldsUnderTag2) {
  struct Row {
    long long seconds;
    long long readBack;
    const char* fields;  // the six 16-bit values, little-endian
  };
  const Row rows[] = {
      {k20240315_1230, k20240315_1230, "E8 07 03 00 0F 00 0C 00 1E 00 00 00"},
      {k20240701_0800, k20240701_0800, "E8 07 07 00 01 00 08 00 00 00 00 00"},
      {0, 0, "00 00 00 00 00 00 00 00 00 00 00 00"},
      {-1, 0, "00 00 00 00 00 00 00 00 00 00 00 00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.seconds);
    ATime t(row.seconds);
    const Bytes bytes = storeBytes([&](AArchive& ar) { EXPECT_EQ(t.torviSerialize(ar), 1); });
    EXPECT_NE(hex(bytes).find(row.fields), std::string::npos) << hex(bytes);
    ATime back(12345);
    loadBytes(bytes, [&](AArchive& ar) { EXPECT_EQ(back.torviSerialize(ar), 1); });
    EXPECT_EQ(back.GetTime(), row.readBack);
  }

  // A section without tag 2 leaves the time as it was.
  const Bytes empty = storeBytes([](AArchive& ar) { ar.TagStart().TagEnd(); });
  ATime kept(777);
  loadBytes(empty, [&](AArchive& ar) { kept.torviSerialize(ar); });
  EXPECT_EQ(kept.GetTime(), 777);
}

}  // namespace

// Tests of CTimeSpan: the parts of spans made from days, hours, minutes and seconds (normalised,
// negative, at the size limit of the day count), and comparisons and sums with a time_t
// difference, as the file monitor compares a file's age with its quiet time.
#include "zrutil/platform/win/CTimeSpan.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// A span must be usable as a class constant.
static_assert(CTimeSpan(0, 1, 0, 0).GetTotalSeconds() == 3600);

struct PartsCase {
  CTimeSpan span;
  long long totalSeconds;
  long long totalMinutes;
  long long totalHours;
  long long days;
  int hours;
  int minutes;
  int seconds;
};

TEST(CTimeSpanTest, PartsSplitTheCountTowardsZero) {
  const PartsCase cases[] = {
      {CTimeSpan(), 0, 0, 0, 0, 0, 0, 0},
      {CTimeSpan(1, 2, 3, 4), 93784, 1563, 26, 1, 2, 3, 4},
      {CTimeSpan(0, 0, 90, 0), 5400, 90, 1, 0, 1, 30, 0},      // 90 minutes: 1 h 30 min
      {CTimeSpan(0, 25, 0, 61), 90061, 1501, 25, 1, 1, 1, 1},  // past a day and a minute
      {CTimeSpan(-90061), -90061, -1501, -25, -1, -1, -1, -1},
      {CTimeSpan(-1, 0, 0, 1), -86399, -1439, -23, 0, -23, -59, -59},
      // The largest day count: the product needs 64 bits.
      {CTimeSpan(2147483647, 23, 59, 59), 185542587187199LL, 3092376453119LL, 51539607551LL,
       2147483647LL, 23, 59, 59},
  };
  for (const PartsCase& c : cases) {
    SCOPED_TRACE(c.totalSeconds);
    EXPECT_EQ(c.span.GetTotalSeconds(), c.totalSeconds);
    EXPECT_EQ(c.span.GetTotalMinutes(), c.totalMinutes);
    EXPECT_EQ(c.span.GetTotalHours(), c.totalHours);
    EXPECT_EQ(c.span.GetDays(), c.days);
    EXPECT_EQ(c.span.GetHours(), c.hours);
    EXPECT_EQ(c.span.GetMinutes(), c.minutes);
    EXPECT_EQ(c.span.GetSeconds(), c.seconds);
  }
}

TEST(CTimeSpanTest, ComparesAndAddsWithATimeDifference) {
  const CTimeSpan quiet(1);
  const std::time_t modified = 1'700'000'000;
  struct {
    std::time_t now;
    bool older;  // more than the quiet time ago
  } const ages[] = {
      {modified - 5, false}, {modified, false}, {modified + 1, false}, {modified + 2, true}};
  for (const auto& a : ages) {
    EXPECT_EQ(a.now - modified > quiet, a.older) << a.now - modified;
    EXPECT_EQ(quiet < a.now - modified, a.older) << "the other way round";
  }

  EXPECT_TRUE(quiet == 1 && 1 == quiet && quiet != 2 && quiet <= 1 && quiet >= 1);
  EXPECT_EQ(quiet + 5, CTimeSpan(6));
  EXPECT_EQ(5 + quiet, CTimeSpan(6));
  EXPECT_EQ(quiet - 3, CTimeSpan(-2));
  EXPECT_EQ(CTimeSpan(0, 1, 0, 0) - CTimeSpan(0, 0, 1, 0), CTimeSpan(0, 0, 59, 0));
  CTimeSpan total;
  total += CTimeSpan(0, 0, 1, 30);
  total += std::time_t{30};
  total -= 60;
  EXPECT_EQ(total.GetTotalSeconds(), 60);
}

}  // namespace

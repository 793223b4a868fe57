// CTime: the framework's time value, for code ported from Windows that hands times around.
//
// One signed 64-bit count of seconds since 1970-01-01 00:00 UTC; ATime converts to and from it.
//   CTime t(1700000000);
//   long long seconds = t.GetTime();
#pragma once
/// \file
/// \ingroup layer_platform

/// A point in time as a signed count of seconds since 1970-01-01 00:00 UTC (no time zone, no
/// fractions of a second; negative before 1970). A plain value.
/// \ingroup layer_platform
class CTime {
 public:
  /// The time 0: 1970-01-01 00:00 UTC.
  CTime() = default;
  /// The time `seconds` seconds after 1970-01-01 00:00 UTC (implicit from a count).
  CTime(long long seconds) : m_time(seconds) {}

  /// The seconds since 1970-01-01 00:00 UTC.
  long long GetTime() const { return m_time; }
  /// True when both stand for the same second.
  friend bool operator==(const CTime& a, const CTime& b) { return a.m_time == b.m_time; }

 private:
  long long m_time = 0;
};

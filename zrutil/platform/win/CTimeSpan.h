// CTimeSpan: the framework's time span, a signed count of seconds, for code ported from Windows
// that measures delays and ages. It converts from a count of seconds (a difference of two time_t
// values, say), so it compares and adds with one as with another span.
//
//   CTimeSpan quiet(0, 0, 1, 30);                      // 1 minute 30 seconds
//   if (now - status.m_mtime > quiet) ...              // a time_t difference against the span
//   long long total = quiet.GetTotalSeconds();         // 90
#pragma once
/// \file
/// \ingroup layer_platform

#include <compare>

#include "zrutil/platform/win/WinTypes.h"

/// A length of time in whole seconds, signed (a negative span runs backwards). A plain value, no
/// time zone. The parts (GetDays, GetHours, ...) split the count towards zero, so those of a
/// negative span are all zero or negative. Everything is constexpr, so a span can be a constant.
/// \ingroup layer_platform
class CTimeSpan {
 public:
  /// The span 0.
  constexpr CTimeSpan() = default;
  /// `seconds` seconds; implicit, so a count of seconds (a time_t difference) is taken wherever a
  /// span is, in comparisons and sums too.
  constexpr CTimeSpan(LONGLONG seconds) : m_span(seconds) {}
  /// `days` days, `hours` hours, `minutes` minutes and `seconds` seconds, each of any sign and
  /// size (90 minutes are 1 hour 30 minutes).
  constexpr CTimeSpan(LONG days, int hours, int minutes, int seconds)
      : m_span(((static_cast<LONGLONG>(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}

  /// The whole span in seconds.
  constexpr LONGLONG GetTotalSeconds() const { return m_span; }
  /// The whole span in minutes, the seconds left over dropped.
  constexpr LONGLONG GetTotalMinutes() const { return m_span / 60; }
  /// The whole span in hours, the minutes left over dropped.
  constexpr LONGLONG GetTotalHours() const { return m_span / 3600; }
  /// The whole days of the span.
  constexpr LONGLONG GetDays() const { return m_span / 86400; }
  /// The hours past the whole days: -23 to 23.
  constexpr LONG GetHours() const { return static_cast<LONG>(GetTotalHours() % 24); }
  /// The minutes past the whole hours: -59 to 59.
  constexpr LONG GetMinutes() const { return static_cast<LONG>(GetTotalMinutes() % 60); }
  /// The seconds past the whole minutes: -59 to 59.
  constexpr LONG GetSeconds() const { return static_cast<LONG>(m_span % 60); }

  /// Adds `other` to this span.
  constexpr CTimeSpan& operator+=(CTimeSpan other) {
    m_span += other.m_span;
    return *this;
  }
  /// Takes `other` from this span.
  constexpr CTimeSpan& operator-=(CTimeSpan other) {
    m_span -= other.m_span;
    return *this;
  }
  /// The sum of two spans (either may be a count of seconds).
  friend constexpr CTimeSpan operator+(CTimeSpan a, CTimeSpan b) { return a += b; }
  /// The difference of two spans (either may be a count of seconds).
  friend constexpr CTimeSpan operator-(CTimeSpan a, CTimeSpan b) { return a -= b; }

  /// Spans compare by their counts of seconds (either side may be a count of seconds).
  friend constexpr bool operator==(const CTimeSpan& a, const CTimeSpan& b) = default;
  /// The order of the counts of seconds: `<`, `<=`, `>`, `>=` follow from it.
  friend constexpr std::strong_ordering operator<=>(const CTimeSpan& a,
                                                    const CTimeSpan& b) = default;

 private:
  LONGLONG m_span = 0;
};

// ATime: a point in time as a signed 64-bit count of seconds since 1970-01-01 00:00 UTC, with
// local calendar fields, formatting for the user's locale and a tagged archive record.
//
//   ATime t(2024, 3, 15, 12, 30, 0, -1);      // local time; the C library decides on DST
//   int year = t.GetYear();                   // 2024
//   AString date; t.getDateString(date, 1, 1);  // "15.03.2024" under de_DE
#pragma once
/// \file
/// \ingroup layer_geometry

#include "zrutil/core/AString.h"
#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/win/CString.h"
#include "zrutil/platform/win/CTime.h"

class AArchive;

/// A plain value, interchangeable with CTime. 0 and -1 mean "no time". Conversions to calendar
/// fields use the C library's local zone (TZ) unless a member says otherwise.
/// \ingroup layer_geometry
class ZR_API ATime {
 public:
  /// The time 0 ("no time").
  ATime() = default;
  /// Local calendar time (month 1 to 12); `dst` is the daylight-saving flag handed to the
  /// C library (negative lets it decide). Fields that cannot be converted give -1.
  ATime(int year, int month, int day, int hour, int minute, int second, int dst);
  /// `seconds` since 1970-01-01 00:00 UTC, taken as they are (0 and -1 mean no time).
  ATime(long long seconds) : m_time(seconds) {}
  /// The same instant as `t`.
  ATime(const CTime& t) : m_time(t.GetTime()) {}

  /// Becomes `seconds` since 1970-01-01 00:00 UTC.
  ATime& operator=(long long seconds) {
    m_time = seconds;
    return *this;
  }
  /// Becomes the instant of `t`.
  ATime& operator=(const CTime& t) {
    m_time = t.GetTime();
    return *this;
  }
  /// The same instant as a CTime.
  operator CTime() const { return CTime(m_time); }
  /// Seconds since 1970-01-01 00:00 UTC; 0 or -1 for no time.
  long long GetTime() const { return m_time; }

  /// Compare the seconds counts (`!=` is the negation). Each operand type has its own form, so
  /// that ATime == ATime, ATime == CTime (either way round) and ATime == 0 have one best match.
  friend bool operator==(const ATime& a, const ATime& b) { return a.m_time == b.m_time; }
  /// True when `t` holds the same seconds count.
  bool operator==(const CTime& t) const { return m_time == t.GetTime(); }
  /// True when the seconds count is `seconds`. -1 also means no time, so `t == 0` alone does
  /// not test for it.
  bool operator==(long long seconds) const { return m_time == seconds; }

  /// A time `s` seconds later (wrapping at the ends of the 64-bit range).
  ATime operator+(int s) const;
  /// A time `s` seconds earlier (wrapping at the ends of the 64-bit range).
  ATime operator-(int s) const;
  /// The difference in seconds, cut to its low 32 bits.
  int operator-(ATime other) const;
  /// this - other in seconds, saturated to the range of int.
  int CompareTime(const ATime& other) const;
  /// The current time (seconds, despite the name).
  static ATime GetTickCount();

  /// Local calendar fields into every non-null pointer: year in full, month 1 to 12, day of
  /// week 0 = Sunday. A time the C library cannot convert is replaced by the current time.
  /// Returns 1.
  int getAll(int* year, int* month, int* day, int* hour, int* minute, int* second,
             int* dayOfWeek) const;
  /// The local year in full (e.g. 2024); as getAll, so an unconvertible time gives today's.
  int GetYear() const;
  /// The local month, 1 to 12 (as getAll).
  int GetMonth() const;
  /// The local day of the month, 1 to 31 (as getAll).
  int GetDay() const;
  /// The local hour, 0 to 23 (as getAll).
  int GetHour() const;
  /// The local minute, 0 to 59 (as getAll).
  int GetMinute() const;
  /// The local second, 0 to 60 (as getAll).
  int GetSecond() const;
  /// The local day of the week, 0 = Sunday to 6 = Saturday (as getAll).
  int getDayOfWeek() const;

  /// The local time through the C library's wide time formatting (wcsftime, runtime locale),
  /// at most 199 characters; empty when longer, for a null format or an unconvertible time.
  CString Format(const char16_t* format) const;
  /// The date in the user locale's short (`shortForm` non-zero) or long form, from local
  /// (`local` non-zero) or UTC fields. Returns 1 with the text in `out`; returns 0 with `out`
  /// empty for the time 0 or when the date cannot be formatted.
  int getDateString(AString& out, int shortForm, int local) const;
  /// The time of day in the user locale's format, with or without seconds; results as
  /// getDateString.
  int getTimeString(AString& out, int withSeconds, int local) const;

  /// Tagged section with tag 2: year, month, day, hour, minute, second of the local time as
  /// 16-bit values (all 0 for no time). Loading converts them back with the C library deciding
  /// on daylight saving. Returns 1.
  int torviSerialize(AArchive& ar);

 private:
  long long m_time = 0;
};

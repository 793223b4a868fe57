// CTime: the framework's time value, for code ported from Windows that hands times around.
//
// One signed 64-bit count of seconds since 1970-01-01 00:00 UTC; ATime converts to and from it.
//   CTime t(1700000000);
//   long long seconds = t.GetTime();
#pragma once

class CTime {
 public:
  CTime() = default;
  CTime(long long seconds) : m_time(seconds) {}

  long long GetTime() const { return m_time; }
  friend bool operator==(const CTime& a, const CTime& b) { return a.m_time == b.m_time; }

 private:
  long long m_time = 0;
};

// ATime: seconds since the epoch with calendar conversions through the platform layer.
#include "zrutil/geometry/ATime.h"

#include <climits>
#include <cstdint>
#include <ctime>

#include "zrutil/archive/AArchive.h"
#include "zrutil/platform/os/CalendarTime.h"
#include "zrutil/platform/text/LocaleInfo.h"

namespace {

// Adds in unsigned 64-bit arithmetic, which wraps by definition where signed overflow would not;
// LLONG_MAX + 1 comes back as LLONG_MIN.
long long wrappingAdd(long long t, long long s) {
  return static_cast<long long>(static_cast<unsigned long long>(t) +
                                static_cast<unsigned long long>(s));
}

/// Local fields of `t`, or of the current time when `t` cannot be converted.
std::tm localFields(long long t) {
  std::tm fields{};
  if (!zr::platform::CalendarTime::toLocal(t, fields)) {
    (void)zr::platform::CalendarTime::toLocal(zr::platform::CalendarTime::now(), fields);
  }
  return fields;
}

}  // namespace

ATime::ATime(int year, int month, int day, int hour, int minute, int second, int dst) {
  // Rejects years and months for which the - 1900 or - 1 below would overflow int; year INT_MIN +
  // 1899 gives -1 without calling the C library.
  if (year < INT_MIN + 1900 || month < INT_MIN + 1) {
    m_time = -1;
    return;
  }
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = dst;
  m_time = zr::platform::CalendarTime::fromLocal(fields);
}

ATime ATime::operator+(int s) const {
  return ATime(wrappingAdd(m_time, s));
}

ATime ATime::operator-(int s) const {
  // Widened before negating, because s = INT_MIN becomes +2147483648, which int cannot hold.
  return ATime(wrappingAdd(m_time, -static_cast<long long>(s)));
}

int ATime::operator-(ATime other) const {
  // Subtracts modulo 2^64 and keeps the low 32 bits: times 10 and 3 give 7, but a difference of
  // 2^32 + 5 gives 5.
  const unsigned long long diff =
      static_cast<unsigned long long>(m_time) - static_cast<unsigned long long>(other.m_time);
  return static_cast<int>(static_cast<std::uint32_t>(diff));
}

int ATime::CompareTime(const ATime& other) const {
  const double diff = zr::platform::CalendarTime::difference(m_time, other.m_time);
  // Clamped while still a double, since casting an out-of-range double to int is undefined: a
  // difference of 3e9 seconds gives INT_MAX.
  if (diff >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (diff <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(diff);
}

ATime ATime::GetTickCount() {
  return ATime(zr::platform::CalendarTime::now());
}

int ATime::getAll(int* year, int* month, int* day, int* hour, int* minute, int* second,
                  int* dayOfWeek) const {
  // One conversion fills every requested field, so fields read together always belong to the same
  // instant.
  const std::tm fields = localFields(m_time);
  if (year) *year = static_cast<int>(static_cast<long long>(fields.tm_year) + 1900);
  if (month) *month = fields.tm_mon + 1;
  if (day) *day = fields.tm_mday;
  if (hour) *hour = fields.tm_hour;
  if (minute) *minute = fields.tm_min;
  if (second) *second = fields.tm_sec;
  if (dayOfWeek) *dayOfWeek = fields.tm_wday;
  return 1;
}

int ATime::GetYear() const {
  // Each getter converts anew; for an unconvertible time, two getters may substitute two different
  // current times, so related fields are best read through getAll in one call.
  int v = 0;
  getAll(&v, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  return v;
}

int ATime::GetMonth() const {
  int v = 0;
  getAll(nullptr, &v, nullptr, nullptr, nullptr, nullptr, nullptr);
  return v;
}

int ATime::GetDay() const {
  int v = 0;
  getAll(nullptr, nullptr, &v, nullptr, nullptr, nullptr, nullptr);
  return v;
}

int ATime::GetHour() const {
  int v = 0;
  getAll(nullptr, nullptr, nullptr, &v, nullptr, nullptr, nullptr);
  return v;
}

int ATime::GetMinute() const {
  int v = 0;
  getAll(nullptr, nullptr, nullptr, nullptr, &v, nullptr, nullptr);
  return v;
}

int ATime::GetSecond() const {
  int v = 0;
  getAll(nullptr, nullptr, nullptr, nullptr, nullptr, &v, nullptr);
  return v;
}

int ATime::getDayOfWeek() const {
  int v = 0;
  getAll(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &v);
  return v;
}

CString ATime::Format(const char16_t* format) const {
  std::tm fields{};
  if (format == nullptr || !zr::platform::CalendarTime::toLocal(m_time, fields)) return CString();
  return CString(zr::platform::CalendarTime::format(format, fields, 200));
}

namespace {

/// Calendar fields of `t` in the local zone or UTC; false when `t` cannot be converted.
bool splitTime(long long t, int local, std::tm& fields) {
  return local ? zr::platform::CalendarTime::toLocal(t, fields)
               : zr::platform::CalendarTime::toUtc(t, fields);
}

int assignResult(AString& out, const std::u16string& text) {
  // Empties out before the test, so both failure paths leave it empty; empty formatted text also
  // counts as failure.
  out.Empty();
  if (text.empty()) return 0;
  out = AString(text.c_str());
  return 1;
}

}  // namespace

int ATime::getDateString(AString& out, int shortForm, int local) const {
  std::tm fields{};
  // Only 0 is caught here; -1 goes on to conversion like any other value.
  if (m_time == 0 || !splitTime(m_time, local, fields)) return assignResult(out, {});
  return assignResult(out, zr::platform::LocaleInfo::formatUserDate(fields, shortForm != 0));
}

int ATime::getTimeString(AString& out, int withSeconds, int local) const {
  std::tm fields{};
  if (m_time == 0 || !splitTime(m_time, local, fields)) return assignResult(out, {});
  return assignResult(out, zr::platform::LocaleInfo::formatUserTime(fields, withSeconds != 0));
}

int ATime::torviSerialize(AArchive& ar) {
  // TagStart and TagEnd bracket both directions; on load, when GetTag(2) is false nothing is read
  // and m_time keeps its value.
  ar.TagStart();
  if (ar.IsStoring()) {
    ar.Tag(2);
    short values[6] = {};
    std::tm fields{};
    // No time, and a time without local calendar fields, are written as six zeros.
    if (m_time != 0 && m_time != -1 && zr::platform::CalendarTime::toLocal(m_time, fields)) {
      // The year is widened before 1900 is added and then narrowed to 16 bits, so years outside
      // the short range do not survive the record.
      values[0] = static_cast<short>(static_cast<long long>(fields.tm_year) + 1900);
      values[1] = static_cast<short>(fields.tm_mon + 1);
      values[2] = static_cast<short>(fields.tm_mday);
      values[3] = static_cast<short>(fields.tm_hour);
      values[4] = static_cast<short>(fields.tm_min);
      values[5] = static_cast<short>(fields.tm_sec);
    }
    for (short v : values) ar << v;
  } else if (ar.GetTag(2)) {
    short values[6] = {};
    for (short& v : values) ar >> v;
    // Both 0 and -1 are written as six zeros, so either loads back as 0.
    if (values[0] == 0) {
      m_time = 0;
    } else {
      std::tm fields{};
      // The shorts promote to int, so the subtraction cannot overflow; month 1 to 12 becomes 0 to
      // 11, as std::tm expects.
      fields.tm_year = values[0] - 1900;
      fields.tm_mon = values[1] - 1;
      fields.tm_mday = values[2];
      fields.tm_hour = values[3];
      fields.tm_min = values[4];
      fields.tm_sec = values[5];
      // -1 lets the C library choose daylight saving, so a local time inside the repeated hour may
      // come back as either instant.
      fields.tm_isdst = -1;
      m_time = zr::platform::CalendarTime::fromLocal(fields);
    }
  }
  ar.TagEnd();
  return 1;
}

// CalendarTime: localtime_r, gmtime_r, mktime, difftime and wcsftime over 64-bit seconds.
#include "zrutil/platform/os/CalendarTime.h"

#include <cwchar>
#include <vector>

#include "zrutil/platform/text/CodePage.h"

namespace zr::platform {

namespace {

// The casts from long long to time_t below lose nothing only because time_t holds 64 bits here; on
// any other build this stops compilation.
static_assert(sizeof(std::time_t) == 8, "time_t must hold 64-bit second counts");

}  // namespace

bool CalendarTime::toLocal(long long seconds, std::tm& fields) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  return localtime_r(&t, &fields) != nullptr;
}

bool CalendarTime::toUtc(long long seconds, std::tm& fields) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  return gmtime_r(&t, &fields) != nullptr;
}

long long CalendarTime::fromLocal(std::tm& fields) {
  // mktime writes the normalised fields back, which is why `fields` is not const; for example,
  // tm_mday 32 of January comes back as February 1.
  return static_cast<long long>(std::mktime(&fields));
}

long long CalendarTime::now() {
  return static_cast<long long>(std::time(nullptr));
}

double CalendarTime::difference(long long a, long long b) {
  return std::difftime(static_cast<std::time_t>(a), static_cast<std::time_t>(b));
}

std::u16string CalendarTime::format(const char16_t* format, const std::tm& fields,
                                    size_t maxChars) {
  // With no room even for the terminating 0, wcsftime could not write anything.
  if (format == nullptr || maxChars == 0) return {};
  const std::wstring wideFormat =
      CodePage::utf16ToWide(format, std::char_traits<char16_t>::length(format));
  std::vector<wchar_t> buf(maxChars);
  // n counts characters without the 0 and is 0 when the result does not fit: "%Y-%m" gives
  // "1970-01", which needs 8 characters, so maxChars 5 returns empty.
  const size_t n = std::wcsftime(buf.data(), buf.size(), wideFormat.c_str(), &fields);
  return CodePage::wideToUtf16(buf.data(), n);
}

}  // namespace zr::platform

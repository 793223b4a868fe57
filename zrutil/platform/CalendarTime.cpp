// CalendarTime: localtime_r, gmtime_r, mktime, difftime and wcsftime over 64-bit seconds.
#include "zrutil/platform/CalendarTime.h"

#include <cwchar>
#include <vector>

namespace zr::platform {

namespace {

// Converts UTF-16 to wide text with one wchar_t per code point. A valid surrogate pair is joined:
// D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired half becomes U+FFFD.
std::wstring toWide(const char16_t* s) {
  std::wstring out;
  for (; *s; ++s) {
    char32_t c = *s;
    // s[1] is at worst the terminator, which fails the low-half test, so the check never reads
    // past the string.
    if (c >= 0xD800 && c <= 0xDBFF && s[1] >= 0xDC00 && s[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[1] - 0xDC00);
      ++s;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    out += static_cast<wchar_t>(c);
  }
  return out;
}

// Converts back to UTF-16. Values above 0x10FFFF or in the surrogate range become U+FFFD. For
// 0x1F600, 0x1F600 - 0x10000 = 0xF600 splits into 0xD800 + 0x3D and 0xDC00 + 0x200.
std::u16string toUtf16(const wchar_t* s, size_t n) {
  std::u16string out;
  for (size_t i = 0; i < n; ++i) {
    char32_t c = static_cast<char32_t>(s[i]);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// The casts from long long keep their full range only when time_t has 64 bits.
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

// mktime normalises `fields` in place. It returns -1 for a time it cannot represent, which is also
// the second before 1970.
long long CalendarTime::fromLocal(std::tm& fields) {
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
  // A null format or no room gives an empty string without calling wcsftime.
  if (format == nullptr || maxChars == 0) return {};
  const std::wstring wideFormat = toWide(format);
  std::vector<wchar_t> buf(maxChars);
  // n excludes the terminator. wcsftime returns 0 when the result does not fit in maxChars, so an
  // overlong result also comes back empty.
  const size_t n = std::wcsftime(buf.data(), buf.size(), wideFormat.c_str(), &fields);
  return toUtf16(buf.data(), n);
}

}  // namespace zr::platform

// LocaleInfo: the user's locale read from the environment with newlocale (each setting made
// once), numbers with wcstod, dates and times with wcsftime under a thread-local switch to the
// user's locale.
#include "zrutil/platform/text/LocaleInfo.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "zrutil/platform/text/CodePage.h"

namespace zr::platform {

namespace {

/// The locale the environment names for the categories of `mask` (else the C locale). Making a
/// locale reads the environment and the locale files, which costs far more than a calculation,
/// so each one is made once per distinct setting of the variables that choose it and kept for
/// the life of the process: one is never freed while another thread may use it, and all making
/// of locales is serialised here (the C library shares loaded locale data between them).
locale_t cachedLocale(int mask, const char* name, std::string key) {
  static std::mutex lock;
  static auto* cache = new std::map<std::string, locale_t>();  // kept until the process ends
  std::lock_guard<std::mutex> guard(lock);
  const auto found = cache->find(key);
  if (found != cache->end()) return found->second;
  locale_t made = newlocale(mask, name, locale_t(0));
  if (made == locale_t(0)) made = newlocale(mask, "C", locale_t(0));
  if (made != locale_t(0)) cache->emplace(std::move(key), made);
  return made;
}

locale_t userLocale(int mask, std::initializer_list<const char*> variables) {
  std::string key = std::to_string(mask);
  for (const char* name : variables) {
    const char* value = std::getenv(name);
    key += value ? '=' : '-';
    if (value) key += value;
    key += '\0';
  }
  return cachedLocale(mask, "", std::move(key));
}

locale_t numericLocale() {
  return userLocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, {"LC_ALL", "LC_NUMERIC", "LC_CTYPE", "LANG"});
}

locale_t measurementLocale() {
  return userLocale(LC_MEASUREMENT_MASK, {"LC_ALL", "LC_MEASUREMENT", "LANG"});
}

locale_t timeLocale() {
  return userLocale(LC_TIME_MASK | LC_CTYPE_MASK, {"LC_ALL", "LC_TIME", "LC_CTYPE", "LANG"});
}

/// Makes `loc` the calling thread's locale for the object's lifetime.
class ThreadLocaleScope {
 public:
  explicit ThreadLocaleScope(locale_t loc) : m_previous(uselocale(loc)) {}
  ~ThreadLocaleScope() { uselocale(m_previous); }
  ThreadLocaleScope(const ThreadLocaleScope&) = delete;
  ThreadLocaleScope& operator=(const ThreadLocaleScope&) = delete;

 private:
  locale_t m_previous;
};

/// A date format's fields in the order they appear: 'd' day, 'm' month, 'y' year.
std::string fieldOrder(std::string_view fmt, bool& dotAfterDay) {
  std::string order;
  dotAfterDay = false;
  auto add = [&](char f) {
    if (order.find(f) == std::string::npos) order += f;
  };
  for (size_t i = 0; i + 1 < fmt.size(); ++i) {
    if (fmt[i] != '%') continue;
    size_t j = i + 1;
    while (j < fmt.size() && (fmt[j] == '-' || fmt[j] == '_' || fmt[j] == '0' || fmt[j] == 'E' ||
                              fmt[j] == 'O' || fmt[j] == '^' || fmt[j] == '#')) {
      ++j;
    }
    if (j >= fmt.size()) break;
    switch (fmt[j]) {
      case 'd':
      case 'e':
        add('d');
        if (j + 1 < fmt.size() && fmt[j + 1] == '.') dotAfterDay = true;
        break;
      case 'm':
      case 'b':
      case 'B':
      case 'h':
        add('m');
        break;
      case 'y':
      case 'Y':
      case 'C':
        add('y');
        break;
      case 'D':
        add('m'), add('d'), add('y');
        break;
      case 'F':
        add('y'), add('m'), add('d');
        break;
      default:
        break;
    }
    i = j;
  }
  return order;
}

/// The long date format for a locale whose short date format is `shortFormat`.
std::string longDateFormat(std::string_view shortFormat) {
  bool dot = false;
  const std::string order = fieldOrder(shortFormat, dot);
  if (order.rfind("y", 0) == 0) return "%A, %Y %B %-d";
  if (order.rfind("m", 0) == 0 || order == "ym") return "%A, %B %-d, %Y";
  return dot ? "%A, %-d. %B %Y" : "%A, %-d %B %Y";
}

/// The locale's time format with %T, %r and %R spelled out, and without its seconds (and the
/// separator in front of them) when `withSeconds` is false.
std::string timeFormat(locale_t loc, bool withSeconds) {
  std::string fmt = nl_langinfo_l(T_FMT, loc);
  if (fmt.empty()) fmt = "%H:%M:%S";
  std::string expanded;
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] == '%' && i + 1 < fmt.size()) {
      const char c = fmt[i + 1];
      if (c == 'T') {
        expanded += "%H:%M:%S";
      } else if (c == 'R') {
        expanded += "%H:%M";
      } else if (c == 'r') {
        std::string ampm = nl_langinfo_l(T_FMT_AMPM, loc);
        expanded += ampm.empty() ? "%I:%M:%S %p" : ampm;
      } else {
        expanded += fmt.substr(i, 2);
      }
      ++i;
    } else {
      expanded += fmt[i];
    }
  }
  if (!withSeconds) {
    for (size_t pos = expanded.find("%S"); pos != std::string::npos; pos = expanded.find("%S")) {
      size_t from = pos;
      if (from > 0 && expanded[from - 1] != ' ' && expanded[from - 1] != '%') --from;
      expanded.erase(from, pos + 2 - from);
    }
  }
  return expanded;
}

/// wcsftime of the ASCII format `fmt` under the calling thread's current locale.
std::u16string formatWide(const std::string& fmt, const std::tm& fields, size_t maxChars) {
  if (maxChars == 0) return {};
  std::wstring wideFmt(fmt.begin(), fmt.end());
  std::vector<wchar_t> buf(maxChars);
  const size_t n = std::wcsftime(buf.data(), buf.size(), wideFmt.c_str(), &fields);
  return CodePage::wideToUtf16(buf.data(), n);
}

}  // namespace

char16_t LocaleInfo::userDecimalSeparator() {
  const locale_t numeric = numericLocale();
  if (numeric == locale_t(0)) return u'.';
  const char* radix = nl_langinfo_l(RADIXCHAR, numeric);
  if (radix == nullptr || radix[0] == '\0') return u'.';
  if (static_cast<unsigned char>(radix[0]) < 0x80) return static_cast<char16_t>(radix[0]);
  // A multibyte separator: decode its first character in the locale's own encoding.
  ThreadLocaleScope scope(numeric);
  std::mbstate_t state{};
  wchar_t wc = 0;
  const size_t n = std::mbrtowc(&wc, radix, std::strlen(radix), &state);
  if (n == 0 || n > std::strlen(radix) || wc > 0xFFFF) return u'.';
  return static_cast<char16_t>(wc);
}

int LocaleInfo::userMeasurementSystem() {
  const locale_t measurement = measurementLocale();
  if (measurement == locale_t(0)) return 0;
  const char* value = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, measurement);
  return (value != nullptr && value[0] == 2) ? 1 : 0;
}

bool LocaleInfo::isLetter(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  // The C.UTF-8 locale classifies by Unicode's tables.
  static const locale_t unicode = cachedLocale(LC_CTYPE_MASK, "C.UTF-8", "C.UTF-8");
  if (unicode == locale_t(0)) return false;
  return iswalpha_l(static_cast<wint_t>(c), unicode) != 0;
}

double LocaleInfo::parseDouble(const char16_t* text, size_t length, size_t* consumed) {
  if (consumed) *consumed = 0;
  if (text == nullptr || length == 0) return 0.0;
  // One wide character per code unit, so the count read is a count of code units; surrogates
  // are never part of a number and stop the conversion.
  std::wstring wide(text, text + length);
  wchar_t* end = nullptr;
  const double v = std::wcstod(wide.c_str(), &end);
  const size_t used = static_cast<size_t>(end - wide.c_str());
  if (consumed) *consumed = used;
  return used == 0 ? 0.0 : v;
}

std::u16string LocaleInfo::formatUserDate(const std::tm& fields, bool shortForm) {
  const locale_t loc = timeLocale();
  if (loc == locale_t(0)) return {};
  std::string shortFormat = nl_langinfo_l(D_FMT, loc);
  if (shortFormat.empty()) shortFormat = "%m/%d/%y";
  const std::string fmt = shortForm ? shortFormat : longDateFormat(shortFormat);
  ThreadLocaleScope scope(loc);
  return formatWide(fmt, fields, 64);
}

std::u16string LocaleInfo::formatUserTime(const std::tm& fields, bool withSeconds) {
  const locale_t loc = timeLocale();
  if (loc == locale_t(0)) return {};
  const std::string fmt = timeFormat(loc, withSeconds);
  ThreadLocaleScope scope(loc);
  return formatWide(fmt, fields, 64);
}

}  // namespace zr::platform

// LocaleInfo: what the library asks of the user's locale and of the C library's number and
// character functions: the decimal separator, the measurement system, letters, wide numbers and
// the user's date and time formats.
//
// "The user's locale" is the one the environment names (LC_ALL, LC_<category>, LANG), looked up
// at each call (each distinct setting is loaded once); "the runtime locale" is the process's
// current C locale.
//   char16_t sep = zr::platform::LocaleInfo::userDecimalSeparator();   // ',' under de_DE
//   size_t used = 0;
//   double v = zr::platform::LocaleInfo::parseDouble(u"2.5mm", 5, &used);   // 2.5, used 3
#pragma once
/// \file
/// \ingroup layer_platform

#include <cstddef>
#include <ctime>
#include <string>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::platform {

/// Static questions to the user's locale and the runtime locale. Safe from several threads:
/// the user's locales are made once per setting under a lock and kept until the process ends,
/// and a date or time is formatted under a switch of the calling thread's locale only.
/// \ingroup layer_platform
class ZR_API LocaleInfo {
 public:
  /// First character of the user locale's radix character string; '.' when the environment
  /// names no usable locale.
  static char16_t userDecimalSeparator();
  /// The user locale's measurement system: 0 metric, 1 U.S. (glibc's LC_MEASUREMENT value 2),
  /// the numbering Windows uses. 0 when the environment names no usable locale (the C locale
  /// is metric).
  static int userMeasurementSystem();
  /// Whether `c` is a letter in Unicode's sense, the same in every locale. Surrogates are not.
  static bool isLetter(char16_t c);
  /// wcstod over the first `length` units of `text` under the runtime locale (white space,
  /// sign, decimal and hexadecimal forms, inf and nan). `*consumed` (when not null) gets the
  /// number of units read, 0 when there was no number, and then 0.0 is returned.
  static double parseDouble(const char16_t* text, size_t length, size_t* consumed);
  /// `fields` as a date in the user locale's LC_TIME: its short date format, or the long form
  /// (weekday, day, month name and year, in the order of the locale's date). At most 63
  /// characters; empty when the text would be longer or cannot be formatted.
  static std::u16string formatUserDate(const std::tm& fields, bool shortForm);
  /// `fields` as a time in the user locale's time format, with or without the seconds (and the
  /// separator before them). At most 63 characters; empty on failure.
  static std::u16string formatUserTime(const std::tm& fields, bool withSeconds);
};

}  // namespace zr::platform

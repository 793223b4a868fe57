// printf-style formatting over char16_t.
//
// Conversions follow C printf, with the wide-format conventions of the Windows runtime that the
// library's callers were written for: %s and %c take char16_t data (const char16_t*, and a
// char16_t promoted to int); %ls and %lc are the same; %hs/%S and %hc/%C take 8-bit (UTF-8)
// data. Numbers follow C printf in the current LC_NUMERIC locale; the legacy length prefixes
// I64, I32 and I are accepted. %n writes nothing. A null string argument prints "(null)".
//
//   char16_t buf[32];
//   zr::platform::WideFormat::format(buf, 32, u"%s-%d", u"x", 7);   // "x-7", returns 3
#pragma once
/// \file
/// \ingroup layer_platform

#include <cstdarg>
#include <cstddef>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::platform {

/// printf over UTF-16 text: static, safe from several threads.
/// \ingroup layer_platform
class ZR_API WideFormat {
 public:
  /// Formats into `dst` of `capacity` code units (null with 0 to measure only). Writes at most
  /// capacity - 1 units and a terminating 0 whenever capacity > 0, never more. Returns the number
  /// of units the whole output needs (without the 0), like vsnprintf, or -1 for a malformed format
  /// (unknown conversion, format ending inside a conversion, width or precision above 1,000,000,
  /// output longer than INT_MAX), in which case `dst` holds an empty string.
  static int formatV(char16_t* dst, size_t capacity, const char16_t* fmt, va_list args);
  /// formatV with the arguments given in the call.
  static int format(char16_t* dst, size_t capacity, const char16_t* fmt, ...);
};

}  // namespace zr::platform

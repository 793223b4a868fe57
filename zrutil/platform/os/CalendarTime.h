// CalendarTime: the C library's conversions between 64-bit second counts and calendar fields,
// in the local zone (TZ) or UTC, and its wide time formatting.
//
//   std::tm fields{};
//   if (zr::platform::CalendarTime::toLocal(0, fields)) { /* 1970-01-01 in the local zone */ }
//   long long t = zr::platform::CalendarTime::fromLocal(fields);   // 0 again
#pragma once
/// \file
/// \ingroup layer_platform

#include <cstddef>
#include <ctime>
#include <string>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::platform {

/// Static conversions between second counts since 1970-01-01 00:00 UTC (64-bit) and the C
/// library's calendar fields. The local conversions follow the TZ setting of the process.
/// \ingroup layer_platform
class ZR_API CalendarTime {
 public:
  /// Splits `seconds` into local calendar fields (localtime_r). False when it cannot be
  /// represented (year beyond the range of int).
  [[nodiscard]] static bool toLocal(long long seconds, std::tm& fields);
  /// The same in UTC (gmtime_r).
  [[nodiscard]] static bool toUtc(long long seconds, std::tm& fields);
  /// Local calendar fields to seconds (mktime; tm_isdst as given, negative lets the C library
  /// decide). Out-of-range fields are normalised into `fields`. -1 when not representable.
  static long long fromLocal(std::tm& fields);
  /// The current time in seconds.
  static long long now();
  /// a - b in seconds (difftime).
  static double difference(long long a, long long b);
  /// wcsftime of `format` (UTF-16) with `fields` under the runtime locale, into at most
  /// `maxChars` characters including the terminating 0; empty when the result does not fit.
  static std::u16string format(const char16_t* format, const std::tm& fields, size_t maxChars);
};

}  // namespace zr::platform

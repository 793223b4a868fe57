// 8-bit printf formatting into a std::string, for the log writers.
//
//   std::string line;
//   zr::detail::appendFormatted(line, fmt, args);
#pragma once

#include <cstdarg>
#include <string>

namespace zr::detail {

/// Appends `fmt` formatted with `args` (the C library's printf rules) to `out`, whatever its
/// length; a null `fmt` or a format error appends nothing. `args` is used up.
void appendFormatted(std::string& out, const char* fmt, va_list args);

}  // namespace zr::detail

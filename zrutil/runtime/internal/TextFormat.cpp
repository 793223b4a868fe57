// 8-bit printf formatting into a std::string: short texts through a stack buffer, longer ones
// formatted a second time straight into the string.
#include "zrutil/runtime/internal/TextFormat.h"

#include <cstdio>

namespace zr::detail {

void appendFormatted(std::string& out, const char* fmt, va_list args) {
  if (!fmt) return;
  char buf[512];
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, args);
  if (n > 0 && static_cast<size_t>(n) < sizeof buf) {
    out.append(buf, static_cast<size_t>(n));
  } else if (n > 0) {
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, fmt, again);
    out.resize(at + static_cast<size_t>(n));
  }
  va_end(again);
}

}  // namespace zr::detail

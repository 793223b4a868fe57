// The char16_t printf: parses each conversion, takes its argument with the right type, and writes
// the result through a bounded sink that counts the full length.
//
// Integers, strings and characters are formatted here, and so are finite doubles in the e, f and
// g styles (std::to_chars yields printf's exact digits; the locale's decimal point is put in
// here). Everything else of floating point, and %p, goes through the C library's snprintf with a
// rebuilt narrow conversion directive, so LC_NUMERIC is honoured throughout.
#include "zrutil/platform/text/WideFormat.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "zrutil/platform/text/CodePage.h"

namespace zr::platform {

namespace {

// Widths and precisions beyond this make the format malformed: a hostile format must not make
// the formatter produce (or the C library allocate) without bound.
constexpr int kMaxField = 1000000;

// Writes into the caller's buffer while it has room and counts everything.
class Sink {
 public:
  Sink(char16_t* dst, size_t capacity)
      : dst_(capacity > 0 ? dst : nullptr), limit_(dst && capacity > 0 ? capacity - 1 : 0) {}

  void put(char16_t c) {
    if (length_ < limit_) dst_[length_] = c;
    ++length_;
  }
  void write(const char16_t* s, size_t n) {
    if (length_ < limit_) std::memcpy(dst_ + length_, s, room(n) * sizeof(char16_t));
    length_ += n;
  }
  void writeAscii(const char* s, size_t n) {
    if (length_ < limit_) {
      const size_t k = room(n);
      for (size_t i = 0; i < k; ++i) dst_[length_ + i] = static_cast<unsigned char>(s[i]);
    }
    length_ += n;
  }
  void fill(char16_t c, size_t n) {
    if (length_ < limit_) {
      const size_t k = room(n);
      for (size_t i = 0; i < k; ++i) dst_[length_ + i] = c;
    }
    length_ += n;
  }
  size_t length() const { return length_; }

  // Terminates the output; on failure the buffer holds an empty string.
  int finish(bool ok) {
    if (ok && length_ > static_cast<size_t>(INT_MAX)) ok = false;
    if (dst_) dst_[ok ? (length_ < limit_ ? length_ : limit_) : 0] = u'\0';
    return ok ? static_cast<int>(length_) : -1;
  }

 private:
  size_t room(size_t n) const { return n < limit_ - length_ ? n : limit_ - length_; }

  char16_t* dst_;
  size_t limit_;  // units that may be written before the terminator
  size_t length_ = 0;
};

// A va_list in a struct, so helpers can take it by reference on every ABI.
struct Args {
  va_list ap;
};

enum class Length { kNone, kHH, kH, kL, kLL, kLongDouble, kJ, kZ, kT, kI64, kI32, kPtr };

struct Directive {
  bool minus = false, plus = false, space = false, hash = false, zero = false;
  int width = 0;
  int precision = -1;  // -1: none
  Length length = Length::kNone;
  char16_t conv = 0;
};

bool parseNumber(const char16_t*& p, int& value) {
  long v = 0;
  while (*p >= u'0' && *p <= u'9') {
    v = v * 10 + (*p++ - u'0');
    if (v > kMaxField) return false;
  }
  value = static_cast<int>(v);
  return true;
}

long long signedArg(Args& a, Length length) {
  switch (length) {
    case Length::kHH:
      return static_cast<signed char>(va_arg(a.ap, int));
    case Length::kH:
      return static_cast<short>(va_arg(a.ap, int));
    case Length::kL:
      return va_arg(a.ap, long);
    case Length::kLL:
    case Length::kLongDouble:
      return va_arg(a.ap, long long);
    case Length::kJ:
      return va_arg(a.ap, intmax_t);
    case Length::kZ:
      return va_arg(a.ap, std::make_signed_t<size_t>);
    case Length::kT:
    case Length::kPtr:
      return va_arg(a.ap, ptrdiff_t);
    case Length::kI64:
      return va_arg(a.ap, int64_t);
    case Length::kI32:
      return va_arg(a.ap, int32_t);
    case Length::kNone:
      break;
  }
  return va_arg(a.ap, int);
}

unsigned long long unsignedArg(Args& a, Length length) {
  switch (length) {
    case Length::kHH:
      return static_cast<unsigned char>(va_arg(a.ap, unsigned));
    case Length::kH:
      return static_cast<unsigned short>(va_arg(a.ap, unsigned));
    case Length::kL:
      return va_arg(a.ap, unsigned long);
    case Length::kLL:
    case Length::kLongDouble:
      return va_arg(a.ap, unsigned long long);
    case Length::kJ:
      return va_arg(a.ap, uintmax_t);
    case Length::kZ:
    case Length::kPtr:
      return va_arg(a.ap, size_t);
    case Length::kT:
      return static_cast<std::make_unsigned_t<ptrdiff_t>>(va_arg(a.ap, ptrdiff_t));
    case Length::kI64:
      return va_arg(a.ap, uint64_t);
    case Length::kI32:
      return va_arg(a.ap, uint32_t);
    case Length::kNone:
      break;
  }
  return va_arg(a.ap, unsigned);
}

// Pads `body` units of content to the width: spaces on the left, or on the right with '-'.
template <typename Emit>
void padded(Sink& out, const Directive& s, size_t body, Emit emit) {
  const size_t pad = static_cast<size_t>(s.width) > body ? s.width - body : 0;
  if (!s.minus) out.fill(u' ', pad);
  emit();
  if (s.minus) out.fill(u' ', pad);
}

void formatInteger(Sink& out, const Directive& s, bool negative, unsigned long long magnitude) {
  const unsigned base = s.conv == u'o' ? 8 : (s.conv == u'x' || s.conv == u'X') ? 16 : 10;
  const char* digitSet = s.conv == u'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[24];
  size_t count = 0;
  if (magnitude != 0 || s.precision != 0) {
    char* end = digits + sizeof digits;
    char* p = end;
    do {
      *--p = digitSet[magnitude % base];
      magnitude /= base;
    } while (magnitude != 0);
    count = static_cast<size_t>(end - p);
    std::memmove(digits, p, count);
  }
  size_t zeros =
      s.precision > 0 && static_cast<size_t>(s.precision) > count ? s.precision - count : 0;
  // '#' with 'o' makes the first digit a zero.
  if (s.hash && s.conv == u'o' && zeros == 0 && (count == 0 || digits[0] != '0')) zeros = 1;

  char prefix[2];
  size_t prefixLength = 0;
  if (s.conv == u'd' || s.conv == u'i') {
    if (negative) {
      prefix[prefixLength++] = '-';
    } else if (s.plus) {
      prefix[prefixLength++] = '+';
    } else if (s.space) {
      prefix[prefixLength++] = ' ';
    }
  } else if (s.hash && base == 16 && count > 0 && digits[0] != '0') {
    prefix[prefixLength++] = '0';
    prefix[prefixLength++] = static_cast<char>(s.conv);
  }

  const size_t body = prefixLength + zeros + count;
  if (s.zero && !s.minus && s.precision < 0 && static_cast<size_t>(s.width) > body) {
    zeros += s.width - body;  // zero padding goes between the sign or prefix and the digits
  }
  padded(out, s, prefixLength + zeros + count, [&] {
    out.writeAscii(prefix, prefixLength);
    out.fill(u'0', zeros);
    out.writeAscii(digits, count);
  });
}

// Copies the C library's narrow output; the locale's decimal point may be a UTF-8 sequence.
void writeNarrow(Sink& out, const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (static_cast<unsigned char>(s[i]) >= 0x80) {
      std::u16string wide = CodePage::utf8ToUtf16(s, n);
      out.write(wide.data(), wide.size());
      return;
    }
  }
  out.writeAscii(s, n);
}

// Formats with snprintf and a narrow conversion directive rebuilt from `s`; width and precision
// travel as '*' arguments.
template <typename T>
bool formatWithC(Sink& out, const Directive& s, T value) {
  char directive[16];
  size_t k = 0;
  directive[k++] = '%';
  if (s.minus) directive[k++] = '-';
  if (s.conv != u'p') {
    if (s.plus) directive[k++] = '+';
    if (s.space) directive[k++] = ' ';
    if (s.hash) directive[k++] = '#';
    if (s.zero) directive[k++] = '0';
  }
  directive[k++] = '*';
  const bool precision = s.precision >= 0 && s.conv != u'p';
  if (precision) {
    directive[k++] = '.';
    directive[k++] = '*';
  }
  if constexpr (std::is_same_v<T, long double>) directive[k++] = 'L';
  directive[k++] = static_cast<char>(s.conv);
  directive[k] = '\0';

  auto print = [&](char* buf, size_t size) {
    return precision ? std::snprintf(buf, size, directive, s.width, s.precision, value)
                     : std::snprintf(buf, size, directive, s.width, value);
  };
  char stack[256];
  int n = print(stack, sizeof stack);
  if (n < 0) return false;
  if (static_cast<size_t>(n) < sizeof stack) {
    writeNarrow(out, stack, static_cast<size_t>(n));
    return true;
  }
  auto heap = std::make_unique<char[]>(static_cast<size_t>(n) + 1);
  if (print(heap.get(), static_cast<size_t>(n) + 1) != n) return false;
  writeNarrow(out, heap.get(), static_cast<size_t>(n));
  return true;
}

// Finite doubles in %e %E %f %F %g %G without '#'. std::to_chars is defined to give the digits
// printf gives in the "C" locale and is several times faster; the sign flags, zero padding and
// the locale's decimal point are applied here. Anything else goes to the C library.
bool formatDouble(Sink& out, const Directive& s, double value) {
  const int precision = s.precision < 0 ? 6 : s.precision;
  if (s.hash || !std::isfinite(value) || precision > 100) return formatWithC(out, s, value);
  const char16_t conv = s.conv;
  const std::chars_format style = (conv == u'f' || conv == u'F')   ? std::chars_format::fixed
                                  : (conv == u'e' || conv == u'E') ? std::chars_format::scientific
                                                                   : std::chars_format::general;
  char digits[512];  // fixed style: up to 309 integer digits, the point and 100 decimals
  const std::to_chars_result r =
      std::to_chars(digits, digits + sizeof digits, value, style, precision);
  if (r.ec != std::errc()) return formatWithC(out, s, value);

  const char* body = digits;
  size_t bodyLength = static_cast<size_t>(r.ptr - digits);
  char sign = 0;
  if (body[0] == '-') {
    sign = '-';
    ++body;
    --bodyLength;
  } else if (s.plus) {
    sign = '+';
  } else if (s.space) {
    sign = ' ';
  }
  if (conv == u'E' || conv == u'G') {
    for (size_t i = 0; i < bodyLength; ++i) {
      if (digits[body - digits + i] == 'e') digits[body - digits + i] = 'E';
    }
  }
  // The locale's decimal point replaces '.'; it may be more than one byte (UTF-8).
  const char* point = ".";
  if (const lconv* lc = std::localeconv(); lc && lc->decimal_point && lc->decimal_point[0]) {
    point = lc->decimal_point;
  }
  const size_t pointLength = std::strlen(point);
  const char* dot = static_cast<const char*>(std::memchr(body, '.', bodyLength));

  char text[sizeof digits + 8];
  size_t n = 0;
  if (sign) text[n++] = sign;
  if (dot && !(pointLength == 1 && point[0] == '.')) {
    const size_t before = static_cast<size_t>(dot - body);
    std::memcpy(text + n, body, before);
    n += before;
    const size_t usable = std::min(pointLength, sizeof text - n - (bodyLength - before - 1));
    std::memcpy(text + n, point, usable);
    n += usable;
    std::memcpy(text + n, dot + 1, bodyLength - before - 1);
    n += bodyLength - before - 1;
  } else {
    std::memcpy(text + n, body, bodyLength);
    n += bodyLength;
  }
  // Zero padding goes between the sign and the digits; otherwise pad with spaces.
  if (s.zero && !s.minus && static_cast<size_t>(s.width) > n) {
    const size_t zeros = s.width - n;
    const size_t signLength = sign ? 1 : 0;
    padded(out, s, n + zeros, [&] {
      writeNarrow(out, text, signLength);
      out.fill(u'0', zeros);
      writeNarrow(out, text + signLength, n - signLength);
    });
    return true;
  }
  padded(out, s, n, [&] { writeNarrow(out, text, n); });
  return true;
}

// True when the conversion takes 8-bit data: 'h' always, the capital letter unless 'l' or 'w'.
bool narrowData(const Directive& s) {
  if (s.length == Length::kH) return true;
  if (s.length == Length::kL) return false;
  return s.conv == u'S' || s.conv == u'C';
}

void formatWideString(Sink& out, const Directive& s, const char16_t* str) {
  size_t n = 0;
  if (s.precision < 0) {
    while (str[n]) ++n;
  } else {
    const auto limit = static_cast<size_t>(s.precision);
    while (n < limit && str[n]) ++n;
    // Cut by the precision: do not leave half of a surrogate pair (the unit after the cut is not
    // read; the caller's buffer may end there).
    if (n == limit && n > 0 && str[n - 1] >= 0xD800 && str[n - 1] <= 0xDBFF) --n;
  }
  padded(out, s, n, [&] { out.write(str, n); });
}

void formatNarrowString(Sink& out, const Directive& s, const char* str) {
  size_t n = s.precision < 0 ? std::strlen(str) : strnlen(str, static_cast<size_t>(s.precision));
  if (s.precision >= 0 && n == static_cast<size_t>(s.precision)) {
    // Cut by the precision: drop a UTF-8 sequence left incomplete rather than decode it to U+FFFD.
    size_t lead = n;
    while (lead > 0 && n - lead < 4 && (static_cast<unsigned char>(str[lead - 1]) & 0xC0) == 0x80)
      --lead;
    if (lead > 0) {
      const auto c = static_cast<unsigned char>(str[lead - 1]);
      const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (need > n - (lead - 1) && need > 1) n = lead - 1;
    }
  }
  char16_t stack[256];
  std::u16string heap;
  char16_t* wide = stack;
  if (n > sizeof stack / sizeof stack[0]) {
    heap.resize(n);
    wide = heap.data();
  }
  const size_t units = CodePage::utf8ToUtf16(str, n, wide);
  padded(out, s, units, [&] { out.write(wide, units); });
}

bool convert(Sink& out, Directive& s, Args& a) {
  switch (s.conv) {
    case u'd':
    case u'i': {
      const long long v = signedArg(a, s.length);
      const unsigned long long magnitude =
          v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
      formatInteger(out, s, v < 0, magnitude);
      return true;
    }
    case u'u':
    case u'o':
    case u'x':
    case u'X':
      formatInteger(out, s, false, unsignedArg(a, s.length));
      return true;
    case u'e':
    case u'E':
    case u'f':
    case u'F':
    case u'g':
    case u'G':
    case u'a':
    case u'A':
      if (s.length == Length::kLongDouble) return formatWithC(out, s, va_arg(a.ap, long double));
      if (s.conv == u'a' || s.conv == u'A') return formatWithC(out, s, va_arg(a.ap, double));
      return formatDouble(out, s, va_arg(a.ap, double));
    case u'p':
      return formatWithC(out, s, va_arg(a.ap, void*));
    case u's':
    case u'S': {
      static constexpr char16_t kNull[] = u"(null)";
      if (narrowData(s)) {
        const char* str = va_arg(a.ap, const char*);
        if (str) {
          formatNarrowString(out, s, str);
        } else {
          formatWideString(out, s, kNull);
        }
      } else {
        const char16_t* str = va_arg(a.ap, const char16_t*);
        formatWideString(out, s, str ? str : kNull);
      }
      return true;
    }
    case u'c':
    case u'C': {
      const int v = va_arg(a.ap, int);
      const char16_t c = narrowData(s) ? static_cast<unsigned char>(v) : static_cast<char16_t>(v);
      padded(out, s, 1, [&] { out.put(c); });
      return true;
    }
    case u'n':
      (void)va_arg(a.ap, void*);  // consumed, never written through
      return true;
    case u'%':
      out.put(u'%');
      return true;
    default:
      return false;
  }
}

// Parses the conversion directive after a '%' and formats it; false when the format is malformed.
bool conversion(Sink& out, const char16_t*& p, Args& a) {
  Directive s;
  for (;; ++p) {
    if (*p == u'-') {
      s.minus = true;
    } else if (*p == u'+') {
      s.plus = true;
    } else if (*p == u' ') {
      s.space = true;
    } else if (*p == u'#') {
      s.hash = true;
    } else if (*p == u'0') {
      s.zero = true;
    } else {
      break;
    }
  }
  if (*p == u'*') {
    ++p;
    const long w = va_arg(a.ap, int);
    if (w < 0) s.minus = true;
    const long magnitude = w < 0 ? -w : w;
    if (magnitude > kMaxField) return false;
    s.width = static_cast<int>(magnitude);
  } else if (!parseNumber(p, s.width)) {
    return false;
  }
  if (*p == u'.') {
    ++p;
    if (*p == u'*') {
      ++p;
      const int precision = va_arg(a.ap, int);
      if (precision > kMaxField) return false;
      s.precision = precision < 0 ? -1 : precision;
    } else if (!parseNumber(p, s.precision)) {
      return false;
    }
  }
  switch (*p) {
    case u'h':
      ++p;
      s.length = *p == u'h' ? (++p, Length::kHH) : Length::kH;
      break;
    case u'l':
      ++p;
      s.length = *p == u'l' ? (++p, Length::kLL) : Length::kL;
      break;
    case u'w':
      ++p;
      s.length = Length::kL;
      break;
    case u'q':
      ++p;
      s.length = Length::kLL;
      break;
    case u'L':
      ++p;
      s.length = Length::kLongDouble;
      break;
    case u'j':
      ++p;
      s.length = Length::kJ;
      break;
    case u'z':
      ++p;
      s.length = Length::kZ;
      break;
    case u't':
      ++p;
      s.length = Length::kT;
      break;
    case u'I':
      ++p;
      if (p[0] == u'6' && p[1] == u'4') {
        p += 2;
        s.length = Length::kI64;
      } else if (p[0] == u'3' && p[1] == u'2') {
        p += 2;
        s.length = Length::kI32;
      } else {
        s.length = Length::kPtr;
      }
      break;
    default:
      break;
  }
  if (*p == u'\0') return false;  // the format ends inside a directive
  s.conv = *p++;
  return convert(out, s, a);
}

}  // namespace

int WideFormat::formatV(char16_t* dst, size_t capacity, const char16_t* fmt, va_list args) {
  Sink out(dst, capacity);
  if (!fmt) return out.finish(false);
  Args a;
  va_copy(a.ap, args);
  bool ok = true;
  const char16_t* p = fmt;
  while (*p) {
    const char16_t* literal = p;
    while (*p && *p != u'%') ++p;
    out.write(literal, static_cast<size_t>(p - literal));
    if (!*p) break;
    ++p;
    if (!conversion(out, p, a) || out.length() > static_cast<size_t>(INT_MAX)) {
      ok = false;
      break;
    }
  }
  va_end(a.ap);
  return out.finish(ok);
}

int WideFormat::format(char16_t* dst, size_t capacity, const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int n = formatV(dst, capacity, fmt, args);
  va_end(args);
  return n;
}

}  // namespace zr::platform

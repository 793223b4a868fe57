// AStringFormat: the format of AString::Format and AString::FastFormat when it is written in the
// call, checked against the arguments while the call compiles: an argument that its conversion
// cannot take (an 8-bit string for %s, a number for %s, a class object), one too few or one too
// many, or a conversion the formatter does not know, is a compile error. AString and CString
// arguments pass their text, so that %s takes them as the framework's hosts expect.
//
//   s.Format(u"%s: %d copies", printerName, copies);   // printerName an AString
//   s.Format(u"%s", "8-bit");                          // does not compile: %hs takes 8-bit text
#pragma once
/// \file
/// \ingroup layer_core

#include <concepts>
#include <cstddef>
#include <type_traits>

#include "zrutil/platform/win/CString.h"

class AString;

namespace zr::detail {

/// What an argument of Format gives its conversion.
enum class FormatGives {
  Integer,        ///< an integer, character, bool or enumeration
  Double,         ///< float or double
  LongDouble,     ///< long double
  WidePointer,    ///< const char16_t*
  WideString,     ///< an AString or a CString (passed as its const char16_t*)
  NarrowPointer,  ///< const char* (or char8_t, signed or unsigned char): 8-bit text
  NullPointer,    ///< nullptr
  Pointer,        ///< any other pointer
  Nothing         ///< a class object or anything else no conversion can take
};

/// What `T` (an argument's type, before it decays) gives.
template <class T>
consteval FormatGives formatGives() {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, std::nullptr_t>) {
    return FormatGives::NullPointer;
  } else if constexpr (std::is_pointer_v<D>) {
    using P = std::remove_cv_t<std::remove_pointer_t<D>>;
    if constexpr (std::is_same_v<P, char16_t>) return FormatGives::WidePointer;
    if constexpr (std::is_same_v<P, char> || std::is_same_v<P, char8_t> ||
                  std::is_same_v<P, signed char> || std::is_same_v<P, unsigned char>) {
      return FormatGives::NarrowPointer;
    }
    return FormatGives::Pointer;
  } else if constexpr (std::derived_from<D, AString> || std::derived_from<D, CString>) {
    return FormatGives::WideString;
  } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
    return FormatGives::Integer;
  } else if constexpr (std::is_same_v<D, long double>) {
    return FormatGives::LongDouble;
  } else if constexpr (std::is_floating_point_v<D>) {
    return FormatGives::Double;
  } else {
    return FormatGives::Nothing;
  }
}

/// True for the types Format can pass at all, whatever the conversion.
template <class T>
inline constexpr bool kFormattable = formatGives<T>() != FormatGives::Nothing;

/// The value Format passes for an argument: an AString's or CString's characters, an
/// enumeration's number, anything else as it is.
template <class T>
auto formatArg(const T& value) {
  using D = std::decay_t<T>;
  if constexpr (std::derived_from<D, AString>) {
    return static_cast<const char16_t*>(value);
  } else if constexpr (std::derived_from<D, CString>) {
    return value.GetString();
  } else if constexpr (std::is_enum_v<D>) {
    return static_cast<std::underlying_type_t<D>>(value);
  } else {
    return value;  // an array as a pointer to its first element
  }
}

/// A format given as a variable rather than written in the call: a pointer, an AString or a
/// CString. Its arguments are checked for their kinds only.
template <class F>
concept FormatText = std::same_as<F, const char16_t*> || std::same_as<F, char16_t*> ||
    std::derived_from<F, AString> || std::derived_from<F, CString>;

/// The characters of such a format.
template <FormatText F>
const char16_t* formatText(const F& fmt) {
  if constexpr (std::is_pointer_v<F>) {
    return fmt;
  } else {
    return static_cast<const char16_t*>(fmt);
  }
}

// The compile errors of a format that does not fit its arguments. Reaching one while the format
// is checked stops the compile with its name; they are never called at run time.
inline void formatConversionIsUnknownOrUnfinished() {}
inline void formatHasMoreConversionsThanArguments() {}
inline void formatHasMoreArgumentsThanConversions() {}
inline void formatArgumentDoesNotFitItsConversion() {}

/// What a conversion takes.
enum class FormatTakes { Integer, Double, LongDouble, WideText, NarrowText, Pointer };

constexpr bool formatFits(FormatTakes takes, FormatGives gives) {
  switch (takes) {
    case FormatTakes::Integer:
      return gives == FormatGives::Integer;
    case FormatTakes::Double:
      return gives == FormatGives::Double;
    case FormatTakes::LongDouble:
      return gives == FormatGives::LongDouble;
    case FormatTakes::WideText:
      return gives == FormatGives::WidePointer || gives == FormatGives::WideString ||
             gives == FormatGives::NullPointer;
    case FormatTakes::NarrowText:
      return gives == FormatGives::NarrowPointer || gives == FormatGives::NullPointer;
    case FormatTakes::Pointer:
      return gives == FormatGives::Pointer || gives == FormatGives::WidePointer ||
             gives == FormatGives::NarrowPointer || gives == FormatGives::NullPointer;
  }
  return false;
}

/// Reads `fmt` as the formatter does (zr::platform::WideFormat: flags, width and precision with
/// '*', the length prefixes hh h l ll w q L j z t I64 I32 I) and checks each argument that a
/// conversion takes against what `gives` says of it.
consteval void checkFormat(const char16_t* p, const FormatGives* gives, std::size_t count) {
  std::size_t next = 0;
  const auto take = [&](FormatTakes takes) {
    if (next == count) formatHasMoreConversionsThanArguments();
    if (!formatFits(takes, gives[next])) formatArgumentDoesNotFitItsConversion();
    ++next;
  };
  const auto isDecimalDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  while (*p) {
    if (*p++ != u'%') continue;
    while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') ++p;
    if (*p == u'*') {
      ++p;
      take(FormatTakes::Integer);
    }
    while (isDecimalDigit(*p)) ++p;
    if (*p == u'.') {
      ++p;
      if (*p == u'*') {
        ++p;
        take(FormatTakes::Integer);
      }
      while (isDecimalDigit(*p)) ++p;
    }
    char16_t length = 0;  // 'h' and 'l' (with 'w') decide the width of text; 'L' long double
    if (*p == u'h') {
      ++p;
      length = *p == u'h' ? (++p, u'H') : u'h';
    } else if (*p == u'l') {
      ++p;
      length = *p == u'l' ? (++p, u'Q') : u'l';
    } else if (*p == u'w') {
      ++p;
      length = u'l';
    } else if (*p == u'q' || *p == u'j' || *p == u'z' || *p == u't') {
      length = *p++;
    } else if (*p == u'L') {
      ++p;
      length = u'L';
    } else if (*p == u'I') {
      ++p;
      if ((p[0] == u'6' && p[1] == u'4') || (p[0] == u'3' && p[1] == u'2')) p += 2;
      length = u'I';
    }
    const char16_t conv = *p;
    if (conv == 0) {
      formatConversionIsUnknownOrUnfinished();
      return;
    }
    ++p;
    const bool narrow = length == u'h' || (length != u'l' && (conv == u'S' || conv == u'C'));
    switch (conv) {
      case u'd':
      case u'i':
      case u'o':
      case u'u':
      case u'x':
      case u'X':
      case u'c':
      case u'C':
        take(FormatTakes::Integer);
        break;
      case u'e':
      case u'E':
      case u'f':
      case u'F':
      case u'g':
      case u'G':
      case u'a':
      case u'A':
        take(length == u'L' ? FormatTakes::LongDouble : FormatTakes::Double);
        break;
      case u's':
      case u'S':
        take(narrow ? FormatTakes::NarrowText : FormatTakes::WideText);
        break;
      case u'p':
      case u'n':
        take(FormatTakes::Pointer);
        break;
      case u'%':
        break;
      default:
        formatConversionIsUnknownOrUnfinished();
    }
  }
  if (next != count) formatHasMoreArgumentsThanConversions();
}

}  // namespace zr::detail

/// A format written in the call (a u"..." literal), checked against the types `Args` of the
/// arguments that follow it when the call compiles (see the top of this file). Made only by
/// the compiler from a literal; a format held in a variable goes to the overloads that take a
/// pointer, an AString or a CString, which check the arguments' kinds only.
/// \ingroup layer_core
template <class... Args>
class AStringFormat {
 public:
  /// Checks `fmt` against `Args`; a mismatch does not compile.
  template <std::size_t N>
  consteval AStringFormat(const char16_t (&fmt)[N]) : m_fmt(fmt) {
    const zr::detail::FormatGives gives[] = {zr::detail::formatGives<Args>()...,
                                             zr::detail::FormatGives::Nothing};
    zr::detail::checkFormat(fmt, gives, sizeof...(Args));
  }
  /// The format's characters.
  const char16_t* get() const { return m_fmt; }

 private:
  const char16_t* m_fmt;
};

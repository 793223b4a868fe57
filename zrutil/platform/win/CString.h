// CString: the framework's string type, for code ported from Windows that converts to it.
//
// A plain value string of char16_t code units; AString converts to it. Only the members that
// ported code uses are here.
#pragma once
/// \file
/// \ingroup layer_platform

#include <string>

#include "zrutil/platform/base/ZRExport.h"

/// A string of UTF-16 code units: a std::u16string with the few framework-style members that
/// ported code calls. Every std::u16string constructor and operation works on it; lengths are
/// in code units, not characters. A plain value, as thread-safe as std::u16string.
/// \ingroup layer_platform
class CString : public std::u16string {
 public:
  using std::u16string::basic_string;
  /// An empty string.
  CString() = default;
  /// A copy of `s` (implicit, so a std::u16string is accepted wherever a CString is wanted).
  CString(const std::u16string& s) : std::u16string(s) {}
  /// Takes over the contents of `s`.
  CString(std::u16string&& s) : std::u16string(std::move(s)) {}

  /// The length in UTF-16 code units (a surrogate pair counts 2), as an int.
  int GetLength() const { return static_cast<int>(size()); }
  /// True when the string has no code units.
  bool IsEmpty() const { return empty(); }
  /// The 0-terminated code units; valid until the string is next changed or destroyed.
  const char16_t* GetString() const { return c_str(); }
  /// GetString(), implicitly: a CString passes where a `const char16_t*` is expected.
  operator const char16_t*() const { return c_str(); }
};

// CString: the framework's string type, for code ported from Windows that converts to it.
//
// A plain value string of char16_t code units; AString converts to it. Only the members that
// ported code uses are here.
#pragma once

#include <string>

#include "zrutil/platform/ZRExport.h"

class CString : public std::u16string {
 public:
  using std::u16string::basic_string;
  CString() = default;
  CString(const std::u16string& s) : std::u16string(s) {}
  CString(std::u16string&& s) : std::u16string(std::move(s)) {}

  int GetLength() const { return static_cast<int>(size()); }
  bool IsEmpty() const { return empty(); }
  const char16_t* GetString() const { return c_str(); }
  operator const char16_t*() const { return c_str(); }
};

// ColorsIni: the parsing of Colors.ini, the installation's extra ink table. Internal to the
// library; CvColors keeps the table it reads.
//
//   zr::detail::ColorTable table;
//   zr::detail::readColorsIni(u"/opt/app/AppData/Colors.ini", table);
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::detail {

/// The five parallel columns of the extra ink table.
struct ColorTable {
  std::vector<std::string> names;  ///< ANSI code page
  std::vector<int> indexes;
  std::vector<int> colours;
  std::vector<int> extra1;
  std::vector<int> extra2;
};

/// The longest line read, in characters; a longer line is skipped whole.
constexpr size_t kColorsIniMaxLine = 1024;

/// Parses one line as "%s %x %x %d %d" would: each field after leading blanks; the name is a
/// run of non-blank characters, the hexadecimal numbers take a sign and "0x", the decimal ones
/// a sign. Appends the entry and returns true when all five fields were read and each number
/// fits 32 bits (hexadecimal ones as unsigned, decimal ones as int); else leaves `table` alone.
ZR_API bool parseColorLine(std::u16string_view line, ColorTable& table);
/// Appends the entries of the file at `path` (see parseColorLine); stops at the first empty
/// line. A missing or unreadable file appends nothing.
ZR_API void readColorsIni(const char16_t* path, ColorTable& table);

}  // namespace zr::detail

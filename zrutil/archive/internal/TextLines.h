// TextLines: reads a user-editable text file line by line with a bound on each line's length.
// The file is 8-bit (UTF-8, else the ANSI code page) or, after a byte-order mark, UTF-16 (either
// byte order) or UTF-8. Internal to the library.
//
//   zr::detail::TextLines lines(u"/opt/app/AppData/Colors.ini", 1024);
//   std::u16string line;
//   for (TextLines::Result r; (r = lines.next(line)) != TextLines::kEnd;)
//     if (r == TextLines::kLine) use(line);
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "zrutil/archive/AFile.h"
#include "zrutil/platform/base/ZRExport.h"

namespace zr::detail {

/// Memory stays bounded by the line limit whatever the file holds; a file that cannot be opened
/// (missing, a folder, a link to a folder, unreadable) reads as empty, and a read error ends it.
/// Not thread-safe.
class ZR_API TextLines {
 public:
  enum Result {
    kLine,     ///< `line` holds the next line, without its "\n" or "\r\n"
    kTooLong,  ///< the next line was longer than the limit; it was skipped whole
    kEnd,      ///< no more lines
  };

  /// Opens `path` for reading. `maxUnits` bounds a line: UTF-16 units in a UTF-16 file, bytes
  /// in an 8-bit one.
  TextLines(const char16_t* path, size_t maxUnits);
  ~TextLines();
  TextLines(const TextLines&) = delete;
  TextLines& operator=(const TextLines&) = delete;

  /// True when the file was opened.
  bool isOpen() const { return m_file.IsOpen() != 0; }
  /// The next line. A line is text up to a line feed or the end of the file; its content ends
  /// at its first 0 unit (as a C string would). A 8-bit line that is well-formed UTF-8 is read
  /// as UTF-8, any other as the ANSI code page.
  Result next(std::u16string& line);

 private:
  enum class Encoding { kUnknown, k8Bit, kUtf8, kUtf16LE, kUtf16BE };
  bool fill();
  bool nextUnit(char16_t& unit);

  AFile m_file;
  size_t m_maxUnits;
  Encoding m_encoding = Encoding::kUnknown;
  std::vector<unsigned char> m_buffer;
  size_t m_pos = 0;
  bool m_eof = false;
};

}  // namespace zr::detail

// Parsing of Colors.ini lines.
#include "zrutil/docscan/internal/ColorsIni.h"

#include <cstdint>

#include "zrutil/archive/internal/TextLines.h"
#include "zrutil/platform/text/CodePage.h"

namespace zr::detail {

namespace {

// The blanks of the C library's wide classification in the "C" locale.
bool isBlank(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r');
}

int digitValue(char16_t c, int base) {
  int v = -1;
  if (c >= u'0' && c <= u'9') v = c - u'0';
  if (c >= u'a' && c <= u'f') v = c - u'a' + 10;
  if (c >= u'A' && c <= u'F') v = c - u'A' + 10;
  return v < base ? v : -1;
}

class Scanner {
 public:
  explicit Scanner(std::u16string_view text) : m_text(text) {}

  void skipBlanks() {
    while (m_pos < m_text.size() && isBlank(m_text[m_pos])) ++m_pos;
  }

  bool word(std::u16string& out) {
    skipBlanks();
    const size_t start = m_pos;
    while (m_pos < m_text.size() && !isBlank(m_text[m_pos])) ++m_pos;
    out.assign(m_text.substr(start, m_pos - start));
    return m_pos > start;
  }

  // A signed number in `base` whose magnitude is at most `limit` (for a negative one `limit`
  // + `negativeExtra`); the result is the two's complement of a negative value, as the C
  // library gives it.
  bool number(int base, uint64_t limit, uint64_t negativeExtra, uint32_t& out) {
    skipBlanks();
    bool negative = false;
    if (m_pos < m_text.size() && (m_text[m_pos] == u'+' || m_text[m_pos] == u'-')) {
      negative = m_text[m_pos] == u'-';
      ++m_pos;
    }
    // "0x" counts as a prefix only when a digit follows it; else the "0" is the number.
    if (base == 16 && m_pos + 2 < m_text.size() && m_text[m_pos] == u'0' &&
        (m_text[m_pos + 1] == u'x' || m_text[m_pos + 1] == u'X') &&
        digitValue(m_text[m_pos + 2], 16) >= 0) {
      m_pos += 2;
    }
    uint64_t value = 0;
    size_t digits = 0;
    bool overflow = false;
    for (int d; m_pos < m_text.size() && (d = digitValue(m_text[m_pos], base)) >= 0; ++m_pos) {
      ++digits;
      if (!overflow) {
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        if (value > limit + negativeExtra) overflow = true;
      }
    }
    if (digits == 0 || overflow) return false;
    if (value > limit + (negative ? negativeExtra : 0)) return false;
    out = static_cast<uint32_t>(negative ? (~value + 1) : value);
    return true;
  }

 private:
  std::u16string_view m_text;
  size_t m_pos = 0;
};

}  // namespace

bool parseColorLine(std::u16string_view line, ColorTable& table) {
  Scanner scan(line);
  std::u16string name;
  uint32_t index = 0, colour = 0, extra1 = 0, extra2 = 0;
  if (!scan.word(name) || !scan.number(16, UINT32_MAX, 0, index) ||
      !scan.number(16, UINT32_MAX, 0, colour) || !scan.number(10, INT32_MAX, 1, extra1) ||
      !scan.number(10, INT32_MAX, 1, extra2)) {
    return false;
  }
  table.names.push_back(zr::platform::CodePage::utf16ToAnsi(name.data(), name.size()));
  table.indexes.push_back(static_cast<int>(index));
  table.colours.push_back(static_cast<int>(colour));
  table.extra1.push_back(static_cast<int>(extra1));
  table.extra2.push_back(static_cast<int>(extra2));
  return true;
}

void readColorsIni(const char16_t* path, ColorTable& table) {
  TextLines lines(path, kColorsIniMaxLine);
  std::u16string line;
  for (TextLines::Result r; (r = lines.next(line)) != TextLines::kEnd;) {
    if (r != TextLines::kLine) continue;
    if (line.empty()) break;
    parseColorLine(line, table);
  }
}

}  // namespace zr::detail

// The bounded line reader of user-editable text files.
#include "zrutil/archive/internal/TextLines.h"

#include "zrutil/platform/text/CodePage.h"
#include "zrutil/platform/win/CException.h"

namespace zr::detail {

namespace {
constexpr size_t kChunk = 4096;
}

TextLines::TextLines(const char16_t* path, size_t maxUnits) : m_maxUnits(maxUnits) {
  if (!path || !m_file.Open(path, AFile::fileRead)) m_eof = true;
}

TextLines::~TextLines() {
  m_file.Abort();
}

bool TextLines::fill() {
  if (m_eof) return false;
  m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<long>(m_pos));
  m_pos = 0;
  const size_t kept = m_buffer.size();
  m_buffer.resize(kept + kChunk);
  unsigned got = 0;
  try {
    got = m_file.Read(m_buffer.data() + kept, kChunk);
  } catch (CException* e) {
    e->Delete();
    got = 0;
  }
  m_buffer.resize(kept + got);
  if (got == 0) m_eof = true;
  return got != 0;
}

// The next code unit of the file: a byte of an 8-bit file, a UTF-16 unit of a UTF-16 file (a
// last odd byte is dropped). Detects the byte-order mark on the first call.
bool TextLines::nextUnit(char16_t& unit) {
  if (m_encoding == Encoding::kUnknown) {
    while (m_buffer.size() < 3 && fill()) {
    }
    const size_t n = m_buffer.size();
    const unsigned char* b = m_buffer.data();
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
      m_encoding = Encoding::kUtf16LE;
      m_pos = 2;
    } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
      m_encoding = Encoding::kUtf16BE;
      m_pos = 2;
    } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
      m_encoding = Encoding::kUtf8;
      m_pos = 3;
    } else {
      m_encoding = Encoding::k8Bit;
    }
  }
  const size_t width = m_encoding == Encoding::kUtf16LE || m_encoding == Encoding::kUtf16BE ? 2 : 1;
  while (m_buffer.size() - m_pos < width) {
    if (!fill()) return false;
  }
  const unsigned char* b = m_buffer.data() + m_pos;
  m_pos += width;
  if (width == 1) {
    unit = b[0];
  } else if (m_encoding == Encoding::kUtf16LE) {
    unit = static_cast<char16_t>(b[0] | (b[1] << 8));
  } else {
    unit = static_cast<char16_t>((b[0] << 8) | b[1]);
  }
  return true;
}

TextLines::Result TextLines::next(std::u16string& line) {
  line.clear();
  std::u16string units;
  bool any = false;
  bool tooLong = false;
  char16_t unit = 0;
  while (nextUnit(unit)) {
    any = true;
    if (unit == u'\n') break;
    if (tooLong) continue;
    // One unit over the limit is kept for a carriage return that the line feed may follow.
    if (units.size() > m_maxUnits) {
      tooLong = true;
      units.clear();
      continue;
    }
    units.push_back(unit);
  }
  if (!any) return kEnd;
  if (!tooLong && !units.empty() && units.back() == u'\r') units.pop_back();
  if (tooLong || units.size() > m_maxUnits) return kTooLong;
  const size_t zero = units.find(u'\0');
  if (zero != std::u16string::npos) units.resize(zero);
  if (m_encoding == Encoding::kUtf16LE || m_encoding == Encoding::kUtf16BE) {
    line = std::move(units);
    return kLine;
  }
  std::string bytes(units.begin(), units.end());
  using zr::platform::CodePage;
  if (m_encoding == Encoding::kUtf8 || CodePage::isValidUtf8(bytes.data(), bytes.size())) {
    line = CodePage::utf8ToUtf16(bytes.data(), bytes.size());
  } else {
    line = CodePage::ansiToUtf16(bytes.data(), bytes.size());
  }
  return kLine;
}

}  // namespace zr::detail

// DscScanner: the scan phases of QuickDSC over comment lines, value decoding, colours, plate
// files, previews, ICC profiles, the measurement chart and the separation rescan.
#include "zrutil/docscan/internal/DscScanner.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zrutil/docscan/internal/DscSearch.h"
#include "zrutil/platform/text/CodePage.h"

using zr::platform::CodePage;

namespace zr::detail {

namespace {

// Bytes of the section beyond which an EPS file is read only at its head and tail.
constexpr int64_t kTailSize = 10000;
// Largest ICC profile kept: a growth beyond it counts as a failed allocation.
constexpr size_t kMaxIccBytes = size_t{256} << 20;
// Chunk and overlap of the separation rescan.
constexpr size_t kRescanChunk = 65536;
// Bytes carried over from the end of one chunk to the front of the next round, so that a match
// that starts near a chunk's end, together with the name and values read after it, is seen whole
// in the next round.
constexpr size_t kRescanKeep = 159;

// N counts the literal's terminating NUL, so N - 1 is the keyword's length: for "%%Pages:" N is 9,
// and 8 bytes are compared only when the line holds at least 8. The line need not be
// NUL-terminated.
template <size_t N>
inline bool starts(const char* p, int n, const char (&kw)[N]) {
  return n >= static_cast<int>(N - 1) && std::memcmp(p, kw, N - 1) == 0;
}

template <size_t N>
inline bool starts(std::string_view v, const char (&kw)[N]) {
  return v.size() >= N - 1 && std::memcmp(v.data(), kw, N - 1) == 0;
}

// The rest of the line after the keyword. Call it only after starts() has matched the same
// keyword, so that n is at least N - 1.
template <size_t N>
inline std::string_view after(const char* p, int n, const char (&)[N]) {
  return std::string_view(p + (N - 1), static_cast<size_t>(n) - (N - 1));
}

inline bool contains(std::string_view v, std::string_view what) {
  return v.find(what) != std::string_view::npos;
}

inline bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// Strips only spaces and tabs. Any other byte at either end is kept.
std::string_view trim(std::string_view v) {
  while (!v.empty() && isBlank(v.front())) v.remove_prefix(1);
  while (!v.empty() && isBlank(v.back())) v.remove_suffix(1);
  return v;
}

// Returns -1 for a byte that is not a hex digit. The decoders use that to pass over such bytes.
inline int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `count` numbers in a row ("%lf %lf ..."), all or none. `end` (optional) is where the text after
// the last number starts.
bool parseDoubles(const std::string& s, double* out, int count, size_t* end = nullptr) {
  // strtod skips leading blanks by itself, so each number starts where the last one ended. For "0
  // 0 612 792 x" with count 4, end is left at the blank before "x".
  const char* p = s.c_str();
  for (int i = 0; i < count; ++i) {
    char* e = nullptr;
    const double v = std::strtod(p, &e);
    // The first numbers may already be stored in out when a later one fails. Callers use out only
    // when this returns true.
    if (e == p) return false;
    out[i] = v;
    p = e;
  }
  if (end) *end = static_cast<size_t>(p - s.c_str());
  return true;
}

bool parseInt(const char* p, int& out) {
  char* e = nullptr;
  // errno is cleared first, so an ERANGE here comes from this strtol call only. The
  // INT_MIN/INT_MAX test covers platforms where long is wider than int.
  errno = 0;
  const long v = std::strtol(p, &e, 10);
  // Leading blanks and trailing text are allowed: " 3 extra" gives 3.
  if (e == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

bool parseInt(std::string_view v, int& out) {
  // A string_view need not be NUL-terminated, so it is copied into a std::string before strtol
  // reads it.
  return parseInt(std::string(v).c_str(), out);
}

// As with parseInt, text after the number is ignored and only an empty parse fails.
bool parseFloat(std::string_view v, float& out) {
  const std::string s(v);
  char* e = nullptr;
  const float f = std::strtof(s.c_str(), &e);
  if (e == s.c_str()) return false;
  out = f;
  return true;
}

// Returns a malloc'd, NUL-terminated copy that the caller releases with free. n of 0 gives an
// empty string, not null. Null is returned only when the allocation fails.
char* dupBytes(const char* p, size_t n) {
  char* s = static_cast<char*>(std::malloc(n + 1));
  if (!s) return nullptr;
  if (n) std::memcpy(s, p, n);
  s[n] = '\0';
  return s;
}

// The ICC profile buffer: bytes appended never pass its size.
struct IccBuffer {
  unsigned char* data = nullptr;
  // Bytes allocated at data.
  size_t size = 0;
  // Bytes written so far; never more than size.
  size_t held = 0;

  // When the estimate does not fit, the block at least doubles. For size 2048, held 2000 and
  // estimate 100, grown is 4096. For an estimate of 3000, which is larger than size, grown is 2 *
  // (2048 + 3000) = 10096. Either way held + estimate fits afterwards. On failure data and size
  // stay as they were.
  bool reserve(size_t estimate) {
    if (held + estimate <= size) return true;
    size_t grown = 2 * (size + (estimate > size ? estimate : 0));
    if (grown > kMaxIccBytes) return false;
    auto* p = static_cast<unsigned char*>(std::realloc(data, grown));
    if (!p) return false;
    data = p;
    size = grown;
    return true;
  }
  // A byte beyond size is dropped rather than written, so a low estimate loses bytes but never
  // overruns the block.
  void put(unsigned char b) {
    if (held < size) data[held++] = b;
  }
};

// Streaming decoders of the profile's data lines: a pair or a group may run across lines.
// Hex digits give one byte a pair; anything else between them is skipped.
struct HexDecoder {
  // The first digit of a pair that still waits for its second, or -1. It persists between feed
  // calls, so a pair split across two lines decodes as one byte.
  int pending = -1;
  template <class Put>
  void feed(std::string_view text, Put put) {
    for (char c : text) {
      const int d = hexDigit(c);
      if (d < 0) continue;
      if (pending < 0) {
        pending = d;
      } else {
        // The first digit is the high nibble: '4' then '1' gives 0x41.
        put(static_cast<unsigned char>(pending << 4 | d));
        pending = -1;
      }
    }
  }
};

struct Ascii85Decoder {
  // Base-85 digits of the current group so far. Five digits fit easily in 64 bits.
  uint64_t acc = 0;
  int count = 0;
  bool done = false;
  void feed(std::string_view text, IccBuffer& out) {
    for (size_t i = 0; i < text.size() && !done; ++i) {
      const char c = text[i];
      // "~>" ends the data, and everything after it, on this line or later, is ignored. A '~'
      // whose '>' falls on the next line is passed over like any other byte.
      if (c == '~' && i + 1 < text.size() && text[i + 1] == '>') {
        done = true;
      } else if (c == 'z' && count == 0) {
        for (int k = 0; k < 4; ++k) out.put(0);
      } else if (c >= '!' && c <= 'u') {
        acc = acc * 85 + static_cast<uint64_t>(c - '!');
        if (++count == 5) {
          emit(4, out);
          acc = 0;
          count = 0;
        }
      }
    }
  }
  // A final group of two to four digits gives one to three bytes (padded with 'u').
  void finish(IccBuffer& out) {
    if (count >= 2) {
      const int bytes = count - 1;
      while (count < 5) {
        acc = acc * 85 + 84;
        ++count;
      }
      emit(bytes, out);
    }
    acc = 0;
    count = 0;
  }
  void emit(int bytes, IccBuffer& out) {
    // The group's value is written as four big-endian bytes, and only the first `bytes` of them
    // are kept.
    const auto word = static_cast<uint32_t>(acc);
    for (int k = 0; k < bytes; ++k) out.put(static_cast<unsigned char>(word >> (24 - 8 * k)));
  }
};

}  // namespace

// Keeps a reference to the file, so the file must outlive the scanner.
DscScanner::DscScanner(DscFile& file, DSCInfo* info) : m_file(file), m_info(info) {}

// Frees the chart and the blocks it owns. A null chart is accepted.
void DscScanner::freeChart(DSCChart* chart) {
  if (!chart) return;
  std::free(chart->pageTitle);
  std::free(chart->patches);
  std::free(chart);
}

// ---- Value decoding ----

size_t DscScanner::decodeString(std::string_view v, std::string& out) {
  // v[0] must be the opening '(' (scanning starts at index 1 with depth 1). Balanced inner
  // parentheses are kept: for "(a(b)c) x" out is "a(b)c" and 7 is returned, the index just past
  // the closing ')'. An unclosed string returns v.size().
  int depth = 1;
  size_t i = 1;
  while (i < v.size()) {
    const char c = v[i++];
    if (c == '\\') {
      // A backslash that ends the text is kept as it is.
      if (i >= v.size()) {
        out += c;
        break;
      }
      const char e = v[i];
      switch (e) {
        case 'n':
          out += '\n';
          ++i;
          break;
        case 'r':
          out += '\r';
          ++i;
          break;
        case 't':
          out += '\t';
          ++i;
          break;
        case 'b':
          out += '\b';
          ++i;
          break;
        case 'f':
          out += '\f';
          ++i;
          break;
        case '\\':
        case '(':
        case ')':
          out += e;
          ++i;
          break;
        default:
          // Octal escapes take one to three digits: "\101" gives 'A'.
          if (e >= '0' && e <= '7') {
            int value = 0;
            for (int k = 0; k < 3 && i < v.size() && v[i] >= '0' && v[i] <= '7'; ++k, ++i) {
              value = value * 8 + (v[i] - '0');
            }
            // Three octal digits can reach 511 ("\777"), so only the low eight bits are kept.
            out += static_cast<char>(value & 0xFF);
          } else {
            // An escape that is not recognised keeps both the backslash and the byte after it.
            out += '\\';
            out += e;
            ++i;
          }
      }
    } else if (c == '(') {
      ++depth;
      out += c;
    } else if (c == ')') {
      if (--depth == 0) return i;
      out += c;
    } else {
      out += c;
    }
  }
  return v.size();
}

// Accepts three forms: a "( )" string with escapes, a "< >" hex string, or bare text taken as it
// is. Surrounding blanks are trimmed first.
std::string DscScanner::decodeValue(std::string_view value) {
  value = trim(value);
  std::string out;
  if (value.empty()) return out;
  if (value.front() == '(') {
    decodeString(value, out);
  } else if (value.front() == '<') {
    // The hex digits lie between index 1 and the '>'. For "<4142>" close is 5, the substring holds
    // 4 bytes and gives "AB". Without a '>', npos takes the rest of the text. A trailing odd digit
    // is dropped.
    const size_t close = value.find('>', 1);
    HexDecoder().feed(value.substr(1, close == std::string_view::npos ? close : close - 1),
                      [&](unsigned char b) { out += static_cast<char>(b); });
  } else {
    out.assign(value);
  }
  return out;
}

bool DscScanner::utf8ToAnsi(std::string_view text, std::string& out) {
  // Strict validation: an overlong form, a surrogate or a code point past U+10FFFF is a failure
  // (the text is then kept as it is), never a silent replacement.
  if (!CodePage::isValidUtf8(text.data(), text.size())) return false;
  const std::u16string wide = CodePage::utf8ToUtf16(text.data(), text.size());
  out = CodePage::utf16ToAnsi(wide.data(), wide.size());
  return true;
}

// Returns null for empty text. Otherwise it returns a malloc'd copy. A UTF-8 document's text is
// converted to the ANSI code page, and the raw bytes are kept when conversion fails or gives
// nothing.
char* DscScanner::makeText(const std::string& decoded) const {
  if (decoded.empty()) return nullptr;
  if (m_info->utf8) {
    std::string ansi;
    if (utf8ToAnsi(decoded, ansi) && !ansi.empty()) return dupBytes(ansi.data(), ansi.size());
  }
  return dupBytes(decoded.data(), decoded.size());
}

// Titles are always returned in UTF-8: UTF-8 documents are copied as they are, and other text is
// read as ANSI and converted.
char* DscScanner::makeTitle(const std::string& decoded) const {
  if (decoded.empty()) return nullptr;
  if (m_info->utf8) return dupBytes(decoded.data(), decoded.size());
  const std::u16string wide = CodePage::ansiToUtf16(decoded.data(), decoded.size());
  const std::string utf8 = CodePage::utf16ToUtf8(wide.data(), wide.size());
  return dupBytes(utf8.data(), utf8.size());
}

// A null text leaves the slot's earlier value in place, so an empty or failed decode never wipes a
// value that was found before.
void DscScanner::replaceText(char*& slot, char* text) {
  if (!text) return;
  std::free(slot);
  slot = text;
}

// ---- Reading lines ----

bool DscScanner::nextPlain(Line& l) {
  // l.pos is what again() and skipData() reposition from. The line's bytes at l.p are only valid
  // until the next read.
  if (!m_file.nextLine(l.p, l.n)) return false;
  l.pos = m_file.linePosition();
  return true;
}

// Pushes the line back: the next read returns it again, so the following phase or item can act on
// it.
void DscScanner::again(const Line& l) {
  m_file.reposition(l.pos);
}

// Jumps past the data block: its bytes start after the line and one line-end byte. A 20-byte line
// at 100 with a count of 500 moves to 621.
bool DscScanner::skipData(const Line& l, std::string_view value) {
  int64_t count = 0;
  // A negative count would move backwards onto this line again and loop for ever: such a line
  // is passed over like any other comment.
  if (!dataByteCount(value, count)) return false;
  m_file.reposition(l.pos + l.n + 1 + count);
  return true;
}

// Reads raw lines up to the end keyword. Data blocks inside it are jumped over, so binary bytes
// are never taken for lines. Hex data is text and is read through. Reaching the end of the file
// also ends the search.
void DscScanner::skipResource(std::string_view endKeyword) {
  Line l;
  while (nextPlain(l)) {
    if (starts(l.p, l.n, "%%BeginData:")) {
      const std::string_view v = after(l.p, l.n, "%%BeginData:");
      if (!contains(v, "Hex") && skipData(l, v)) continue;
    } else if (starts(l.p, l.n, "%%BeginBinary:")) {
      if (skipData(l, after(l.p, l.n, "%%BeginBinary:"))) continue;
    }
    if (static_cast<size_t>(l.n) >= endKeyword.size() &&
        std::memcmp(l.p, endKeyword.data(), endKeyword.size()) == 0) {
      return;
    }
  }
}

// Returns the next line that the phases should see. Resource blocks, MSEPS preambles and countable
// binary data are passed over here, so no phase reads inside them.
bool DscScanner::next(Line& l) {
  for (;;) {
    if (!nextPlain(l)) return false;
    if (l.n >= 2 && l.p[1] == '%') {
      if (l.n < 9 || l.p[2] != 'B') return true;  // every filtered comment is a "%%Begin..."
      if (starts(l.p, l.n, "%%BeginData:")) {
        const std::string_view v = after(l.p, l.n, "%%BeginData:");
        // Hex data is text and is returned so that the caller reads it line by line. A data line
        // whose count cannot be used is also returned like any other comment.
        if (!contains(v, "Hex") && skipData(l, v)) continue;
        return true;
      }
      if (starts(l.p, l.n, "%%BeginBinary:")) {
        if (skipData(l, after(l.p, l.n, "%%BeginBinary:"))) continue;
        return true;
      }
      if (starts(l.p, l.n, "%%BeginFile:")) {
        // The whole resource is consumed, and the loop goes on with the line after its end
        // keyword.
        skipResource("%%EndFile");
      } else if (starts(l.p, l.n, "%%BeginFont:")) {
        skipResource("%%EndFont");
      } else if (starts(l.p, l.n, "%%BeginProcSet:")) {
        skipResource("%%EndProcSet");
      } else if (starts(l.p, l.n, "%%BeginResource:")) {
        skipResource("%%EndResource");
      } else {
        return true;
      }
    } else if (starts(l.p, l.n, "%MSEPS Preamble")) {
      skipResource("%MSEPS Trailer");
    } else {
      return true;
    }
  }
}

// ---- Phases ----

bool DscScanner::scan() {
  // The binary header comes first, because it sets the section that the line reads below work
  // within.
  if (!readBinaryHeader()) return false;
  Line l;
  m_file.reposition(0);
  // Only a file whose section starts with a "%!" line at position 0 is taken as DSC. m_accepted
  // records that for callers.
  if (!nextPlain(l) || l.pos != 0 || !starts(l.p, l.n, "%!")) return false;
  m_accepted = true;
  if (contains(std::string_view(l.p, static_cast<size_t>(l.n)), "EPSF-")) m_info->isEPSF = 1;

  runHeader(false);
  // numCopies stays -1 when there is no setup, and runSetup also starts it from -1.
  if (setupSearch()) {
    runSetup();
  } else {
    m_info->numCopies = -1;
  }

  bool tailMode = false;
  // A chart deferred to the end means only the chart is looked for. Pages, plate colours and ICC
  // data in the body are not read.
  if (m_deferChart) {
    while (next(l)) {
      if (starts(l.p, l.n, "%%KXi DCS Chart")) {
        readChartBlock();
        break;
      }
    }
  } else {
    const char* creator = m_info->creator;
    const bool bodyCreator = creator && (std::strstr(creator, "Photoshop") ||
                                         std::strstr(creator, "KXi Design Application"));
    // A large EPS body is not scanned. For a section of 50000 bytes with the header ending at
    // 2000, 48000 > 10000, so only the last 10000 bytes are searched for the trailer. Files from
    // the two named creators are always scanned in full.
    if (m_info->isEPSF && m_file.sectionLength() - m_file.position() > kTailSize && !bodyCreator) {
      tailMode = true;
      runTailSearch();
    } else {
      runBody();
    }
  }
  // In tail mode the trailer phase reads on to the end, whatever is deferred.
  runTrailer(tailMode);
  finishPages();
  // SignLab output whose comments named no custom colours has its raw bytes searched for
  // Separation colour spaces instead.
  if (m_info->creator && std::strncmp(m_info->creator, "SignLab ", 8) == 0 &&
      !m_info->customColors) {
    rescanSeparations();
  }
  return true;
}

bool DscScanner::readBinaryHeader() {
  unsigned char head[128];
  // Files shorter than 128 bytes, or whose first 128 bytes cannot be read, are rejected.
  if (m_file.fileSize() < 128 || m_file.readAt(0, head, sizeof head) != sizeof head) return false;
  // The header's fields are 32-bit little-endian words.
  auto word = [&head](int at) {
    return static_cast<uint32_t>(head[at]) | static_cast<uint32_t>(head[at + 1]) << 8 |
           static_cast<uint32_t>(head[at + 2]) << 16 | static_cast<uint32_t>(head[at + 3]) << 24;
  };
  if (head[0] == 0xC5 && head[1] == 0xD0 && head[2] == 0xD3 && head[3] == 0xC6) {
    // A binary header gives the PostScript section's offset and length at bytes 4 and 8. A preview
    // is then taken from the first of the two offset/length pairs that is non-zero.
    m_file.setSection(word(4), word(8));
    if (word(12) != 0) {
      m_info->previewType = 2;
      m_info->previewOffset = word(12);
      m_info->previewLength = word(16);
    } else if (word(20) != 0) {
      m_info->previewType = 1;
      m_info->previewOffset = word(20);
      m_info->previewLength = word(24);
    }
  } else if (head[0] == 0x04) {
    // A leading 0x04 byte is left out of the section.
    m_file.setSection(1, m_file.fileSize() - 1);
  } else {
    m_file.setSection(0, m_file.fileSize());
  }
  m_info->psOffset = m_file.sectionOffset();
  m_info->psLength = m_file.sectionLength();
  return true;
}

// nested is true for an embedded document's header inside the body. "%%EndComments" is consumed. A
// line that ends the header is pushed back, so that the next phase sees it.
void DscScanner::runHeader(bool nested) {
  Line l;
  while (next(l)) {
    const HeaderStep step = headerLine(l, nested);
    if (step == HeaderStep::EndAfter) return;
    if (step == HeaderStep::EndAgain) {
      again(l);
      return;
    }
  }
}

DscScanner::HeaderStep DscScanner::headerLine(const Line& l, bool nested) {
  const char* p = l.p;
  const int n = l.n;
  // Single-'%' lines count only in the top-level header.
  if (n < 2 || p[1] != '%') {
    if (nested) return HeaderStep::Continue;
    if (starts(p, n, "%APL_DSC_Encoding: UTF8") || starts(p, n, "%ADO_DSC_Encoding: UTF8")) {
      m_info->utf8 = 1;
    } else if (!m_hiRes && starts(p, n, "%ADO_ImageableArea:")) {
      double v[4];
      if (parseDoubles(std::string(after(p, n, "%ADO_ImageableArea:")), v, 4)) {
        m_info->boundingBox[0] = 0;
        m_info->boundingBox[1] = 0;
        m_info->boundingBox[2] = v[0] + v[2];
        m_info->boundingBox[3] = v[1] + v[3];
      }
    }
    return HeaderStep::Continue;
  }
  if (starts(p, n, "%%EndComments")) return HeaderStep::EndAfter;
  if (starts(p, n, "%%BoundingBox:")) {
    // Once a high-resolution box is taken, ordinary boxes, including "atend", are ignored.
    if (!m_hiRes) {
      const std::string_view v = after(p, n, "%%BoundingBox:");
      double box[4];
      if (contains(v, "atend")) {
        m_deferBox = true;
      } else if (parseDoubles(std::string(v), box, 4)) {
        std::copy(box, box + 4, m_info->boundingBox);
      }
    }
    return HeaderStep::Continue;
  }
  if (starts(p, n, "%%HiResBoundingBox:")) {
    const std::string_view v = after(p, n, "%%HiResBoundingBox:");
    double box[4];
    // A high-resolution box is never deferred. Taking one cancels a deferral made by an earlier
    // "%%BoundingBox: (atend)".
    if (!contains(v, "atend") && parseDoubles(std::string(v), box, 4)) {
      std::copy(box, box + 4, m_info->boundingBox);
      m_deferBox = false;
      m_hiRes = true;
    }
    return HeaderStep::Continue;
  }
  if (starts(p, n, "%%Pages:")) {
    const std::string_view v = after(p, n, "%%Pages:");
    int count = 0;
    if (contains(v, "atend")) {
      m_deferPages = true;
    } else if (parseInt(v, count)) {
      m_info->pageCount = count;
    }
    return HeaderStep::Continue;
  }
  if (starts(p, n, "%%Creator:")) {
    const std::string value = decodeValue(after(p, n, "%%Creator:"));
    // Only the top-level header's creator marks the file as from Illustrator. The value must be at
    // least as long as the 20-byte prefix.
    if (!nested && value.size() >= 20 && starts(value, "Adobe Illustrator(R)")) {
      m_illustrator = true;
    }
    // Each creator line, nested ones included, replaces the earlier value when it decodes to
    // non-empty text.
    replaceText(m_info->creator, makeText(value));
    return HeaderStep::Continue;
  }
  if (starts(p, n, "%%For:")) {
    replaceText(m_info->forWhom, makeText(decodeValue(after(p, n, "%%For:"))));
    return HeaderStep::Continue;
  }
  if (starts(p, n, "%%Title:")) {
    // The first title wins. A nested title is kept in the ANSI form that makeText gives, not
    // converted to UTF-8.
    if (!m_info->title) {
      const std::string value = decodeValue(after(p, n, "%%Title:"));
      m_info->title = nested ? makeText(value) : makeTitle(value);
    }
    return HeaderStep::Continue;
  }
  if (!nested && starts(p, n, "%%TargetDevice:")) {
    if (starts(decodeValue(after(p, n, "%%TargetDevice:")), "Kestrelvue")) m_targetDevice = true;
    return HeaderStep::Continue;
  }
  if (!nested && starts(p, n, "%%KXi Output Validation Master File")) {
    // Whichever validation kind is seen first is kept.
    if (m_info->validationFile == 0) m_info->validationFile = 1;
    return HeaderStep::Continue;
  }
  if (!nested && starts(p, n, "%%KXi Output Validation Target File")) {
    if (m_info->validationFile == 0) m_info->validationFile = 2;
    return HeaderStep::Continue;
  }
  if (starts(p, n, "%%PlateFile:")) {
    readPlateFile(after(p, n, "%%PlateFile:"));
    return HeaderStep::Continue;
  }
  if (colorLine(l, true)) return HeaderStep::Continue;
  if (starts(p, n, "%%BeginPreview:")) {
    // A preview from the binary header, or an earlier "%%BeginPreview:", is kept.
    if (m_info->previewType == 0) readPreview(l, after(p, n, "%%BeginPreview:"));
    return HeaderStep::Continue;
  }
  if (!nested && starts(p, n, "%%KXi DCS Chart")) {
    // An "atend" chart is read later by scan(); otherwise the chart's lines are read here, at
    // once.
    if (contains(after(p, n, "%%KXi DCS Chart"), "atend")) {
      m_deferChart = true;
    } else {
      readChartBlock();
    }
    return HeaderStep::Continue;
  }
  // Top-level data lines that next() returned (hex data, or data without a usable count) do not
  // end the header.
  if (!nested && (starts(p, n, "%%BeginData") || starts(p, n, "%%EndData"))) {
    return HeaderStep::Continue;
  }
  // Every other Begin/End comment, a page, the trailer or "%%EOF" ends the header. Because
  // "%%EndComments" is tested earlier, it is not pushed back.
  if (starts(p, n, "%%Begin") || starts(p, n, "%%End") || starts(p, n, "%%Page:") ||
      starts(p, n, "%%Trailer") || starts(p, n, "%%EOF")) {
    return HeaderStep::EndAgain;
  }
  return HeaderStep::Continue;
}

bool DscScanner::setupSearch() {
  const int64_t start = m_file.position();
  Line l;
  // When no preview came from the binary header, the first line after the header may be a preview;
  // it is read, and the search goes on after it.
  if (m_info->previewType == 0 && next(l)) {
    if (starts(l.p, l.n, "%%BeginSetup")) return true;
    if (starts(l.p, l.n, "%%BeginPreview:")) readPreview(l, after(l.p, l.n, "%%BeginPreview:"));
  }
  // Without a setup this reads to the end of the file before giving up.
  while (next(l)) {
    if (starts(l.p, l.n, "%%BeginSetup")) return true;
  }
  // No setup (Ghostscript's ps2write writes none): the pages and the trailer are read from
  // where the search began, as after a setup.
  m_file.reposition(start);
  return false;
}

// A new parameter is pushed on the head of the list, with its text stored in the same block right
// after the struct. "%%+ " lines that follow are appended to that head entry. continuation tells
// the caller whether a "%%+ " line still belongs to it.
bool DscScanner::driverParamLine(const Line& l, bool& continuation) {
  if (starts(l.p, l.n, "%%CRVN_DriverParam:")) {
    const std::string_view text = trim(after(l.p, l.n, "%%CRVN_DriverParam:"));
    continuation = false;
    // An empty parameter still consumes the line but creates no entry.
    if (text.empty()) return true;
    auto* param =
        static_cast<DSCDriverParam*>(std::malloc(sizeof(DSCDriverParam) + text.size() + 1));
    if (!param) return true;
    param->text = reinterpret_cast<char*>(param + 1);
    std::memcpy(param->text, text.data(), text.size());
    param->text[text.size()] = '\0';
    param->next = m_info->driverParams;
    m_info->driverParams = param;
    // Capacity starts equal to the length, so the first continuation always grows the block.
    m_paramLength = m_paramCapacity = text.size();
    continuation = true;
    return true;
  }
  if (continuation && starts(l.p, l.n, "%%+ ")) {
    // The newest entry's block grows geometrically, so that a long run of continuation lines
    // costs linear time.
    const std::string_view more = after(l.p, l.n, "%%+ ");
    DSCDriverParam* head = m_info->driverParams;
    if (m_paramLength + more.size() > m_paramCapacity) {
      // For length 10, capacity 10 and 5 more bytes, the capacity becomes max(15, 20) = 20.
      const size_t capacity = std::max(m_paramLength + more.size(), 2 * m_paramCapacity);
      auto* grown =
          static_cast<DSCDriverParam*>(std::realloc(head, sizeof(DSCDriverParam) + capacity + 1));
      // When growth fails, the entry keeps its earlier text and this continuation's bytes are
      // dropped.
      if (!grown) return true;
      head = grown;
      // realloc may move the block, so the text pointer into it is set again.
      head->text = reinterpret_cast<char*>(head + 1);
      m_info->driverParams = head;
      m_paramCapacity = capacity;
    }
    std::memcpy(head->text + m_paramLength, more.data(), more.size());
    m_paramLength += more.size();
    head->text[m_paramLength] = '\0';
    return true;
  }
  return false;
}

// The last NumCopies feature before "%%EndSetup" wins. Colour comments and driver parameters are
// gathered along the way.
void DscScanner::runSetup() {
  m_info->numCopies = -1;
  Line l;
  bool continuation = false;
  while (next(l)) {
    if (starts(l.p, l.n, "%%EndSetup")) break;
    int copies = 0;
    if (starts(l.p, l.n, "%%BeginNonPPDFeature: NumCopies")) {
      if (parseInt(after(l.p, l.n, "%%BeginNonPPDFeature: NumCopies"), copies)) {
        m_info->numCopies = copies;
      }
    } else if (starts(l.p, l.n, "%RBIBeginNonPPDFeature: *NumCopies")) {
      if (parseInt(after(l.p, l.n, "%RBIBeginNonPPDFeature: *NumCopies"), copies)) {
        m_info->numCopies = copies;
      }
    } else if (!colorLine(l, true) && !driverParamLine(l, continuation)) {
      continuation = false;
    }
  }
}

// The start kTailSize bytes before the section's end may fall inside a line, and that partial line
// is read like any other. The first trailer found from there is recorded.
void DscScanner::runTailSearch() {
  m_file.reposition(m_file.sectionLength() - kTailSize);
  Line l;
  while (next(l)) {
    if (starts(l.p, l.n, "%%Trailer")) {
      m_info->trailerOffset = l.pos;
      return;
    }
  }
}

void DscScanner::runBody() {
  Line l;
  bool continuation = false;
  while (next(l)) {
    const char* p = l.p;
    const int n = l.n;
    // Every comment acted on below begins "%!" or "%%" and one of T, P, B, C, '+': most lines of
    // a body are none of them and need no further test.
    const char c2 = n > 2 ? p[2] : '\0';
    if (n < 3 || !(p[1] == '!' || (p[1] == '%' && (c2 == 'T' || c2 == 'P' || c2 == 'B' ||
                                                   c2 == 'C' || c2 == '+')))) {
      continuation = false;
      continue;
    }
    // "%%Trailer" counts only when the line ends there or goes on with a blank or control byte, so
    // "%%TrailerX" is not a trailer.
    if (starts(p, n, "%%Trailer") && (n == 9 || static_cast<unsigned char>(p[9]) < 33)) {
      m_info->trailerOffset = l.pos;
      return;
    }
    if (starts(p, n, "%!PS-Adobe-")) {
      // An embedded document's header is read with nested set. Its creator and colours still reach
      // the shared results.
      runHeader(true);
    } else if (starts(p, n, "%%Page:")) {
      newPage(l, after(p, n, "%%Page:"));
    } else if (starts(p, n, "%%PlateColor:")) {
      setPlateColor(after(p, n, "%%PlateColor:"));
    } else if (starts(p, n, "%%BeginDocument:")) {
      skipDocument();
    } else if (starts(p, n, "%%BeginICCProfile:")) {
      // Only the first ICC profile is read. Later ones are read through as body lines.
      if (!m_iccSeen) {
        m_iccSeen = true;
        readIccProfile(after(p, n, "%%BeginICCProfile:"));
      }
    } else if (starts(p, n, "%%BeginSetColorSpace:")) {
      m_info->hasSetColorSpace = 1;
      // The whole colour-space block is consumed up to its end line.
      while (next(l) && !starts(l.p, l.n, "%%EndSetColorSpace")) {
      }
    } else if (starts(p, n, "%%BeginPageSetup")) {
      // Page setup positions are kept only for the named target device with an Illustrator
      // creator, and only once a page exists.
      if (m_targetDevice && m_illustrator && m_lastPage) {
        m_lastPage->pageSetupStart = l.pos;
        if (next(l)) {
          if (starts(l.p, l.n, "%%EndPageSetup")) {
            m_lastPage->pageSetupEnd = l.pos;
          } else {
            again(l);  // any other line is the body's to read
          }
        }
      }
    } else if (driverParamLine(l, continuation)) {
      continue;
    }
    continuation = false;
  }
}

// Only plate colours and colour comments are taken from inside an embedded document. A colour
// "atend" there is never deferred.
void DscScanner::skipDocument() {
  // Embedded documents nest: each "%%BeginDocument:" needs its own "%%EndDocument", so that the
  // pages and the trailer of an inner document never pass for the outer file's.
  int64_t depth = 1;
  Line l;
  while (next(l)) {
    if (starts(l.p, l.n, "%%EndDocument")) {
      if (--depth == 0) return;
    } else if (starts(l.p, l.n, "%%BeginDocument:")) {
      ++depth;
    } else if (starts(l.p, l.n, "%%PlateColor:")) {
      setPlateColor(after(l.p, l.n, "%%PlateColor:"));
    } else {
      colorLine(l, false);
    }
  }
}

// Reads only while a value is awaited (or in tail mode), so a file with nothing deferred ends its
// scan here. The box and page count are stored only at the end, so that the last trailer's values
// win.
void DscScanner::runTrailer(bool tailMode) {
  bool boxTaken = false, pagesTaken = false;
  double box[4] = {0, 0, 0, 0};
  int pages = 0;
  Line l;
  while ((m_deferBox || m_deferPages || m_deferColors || tailMode) && next(l)) {
    const char* p = l.p;
    const int n = l.n;
    if (starts(p, n, "%%Trailer") && (n == 9 || static_cast<unsigned char>(p[9]) < 33)) {
      m_info->trailerOffset = l.pos;
      // A later trailer supersedes what an earlier one gave: its values are awaited again.
      if (boxTaken) m_deferBox = true;
      if (pagesTaken) m_deferPages = true;
      boxTaken = pagesTaken = false;
    } else if (m_deferBox && starts(p, n, "%%BoundingBox:")) {
      if (parseDoubles(std::string(after(p, n, "%%BoundingBox:")), box, 4)) {
        boxTaken = true;
        m_deferBox = false;
      }
    } else if (m_deferPages && starts(p, n, "%%Pages:")) {
      if (parseInt(after(p, n, "%%Pages:"), pages)) {
        pagesTaken = true;
        m_deferPages = false;
      }
    } else if (m_deferColors) {
      // Once colours are deferred, every later line is also offered as a colour comment.
      colorLine(l, true);
    }
  }
  if (boxTaken) std::copy(box, box + 4, m_info->boundingBox);
  if (pagesTaken) m_info->pageCount = pages;
}

// Each page runs from its position to the next page, then to the trailer, then to the end of the
// section. Pages at 1000 and 5000 with a trailer at 9000 get lengths of 4000 each.
void DscScanner::finishPages() {
  // With no pages at all, the flag ends up 0.
  bool allPlates = m_info->pages != nullptr;
  for (DSCPage* page = m_info->pages; page; page = page->next) {
    // Without a trailer the last page runs to the end of the section.
    const int64_t end = page->next                               ? page->next->position
                        : m_info->trailerOffset > page->position ? m_info->trailerOffset
                                                                 : m_info->psLength;
    page->length = end - page->position;
    if (!page->plateColor) allPlates = false;
  }
  m_info->allPagesHavePlateColor = allPlates ? 1 : 0;
}

// Reads the file in chunks from offset 0, looking for "[/Separation" followed by CR LF and a "("
// name, then an RGB or CMYK tint procedure. Each match adds a custom colour.
void DscScanner::rescanSeparations() {
  static const char kPattern[] = "[/Separation\r\n(";
  constexpr size_t kPatternLen = sizeof kPattern - 1;
  std::vector<char> buf(kRescanKeep + kRescanChunk);
  size_t have = 0;
  int64_t offset = 0;
  for (;;) {
    const size_t got = m_file.readAt(offset, buf.data() + have, kRescanChunk);
    offset += static_cast<int64_t>(got);
    const size_t len = have + got;
    // A short read marks the last round; all its bytes are searched.
    const bool last = got < kRescanChunk;
    // Matches that start in the kept tail are found again, whole, in the next round.
    const size_t limit = last ? len : len - kRescanKeep;
    const char* data = buf.data();
    // memchr jumps to the next '['. k is set to it, and the loop's ++k moves past it when it does
    // not match.
    for (size_t k = 0; k + kPatternLen <= len && k < limit; ++k) {
      const void* hit = std::memchr(data + k, '[', limit - k);
      if (!hit) break;
      k = static_cast<size_t>(static_cast<const char*>(hit) - data);
      if (k + kPatternLen > len || std::memcmp(data + k, kPattern, kPatternLen) != 0) continue;
      const size_t nameStart = k + kPatternLen;
      // The name's ')' must come within 80 bytes of the name's start.
      const size_t searchEnd = std::min(len, nameStart + 80);
      const void* close = std::memchr(data + nameStart, ')', searchEnd - nameStart);
      if (!close) continue;
      const size_t r = static_cast<size_t>(static_cast<const char*>(close) - data);
      // At least 40 bytes must follow the ')' for the colour-space words and values. At most 127
      // of them are copied.
      if (len - (r + 1) < 40) continue;
      const std::string tail(data + r + 1, std::min<size_t>(len - (r + 1), 127));
      double v[4];
      int count = 0;
      // "/DeviceCMYK {0 1 0 0 ..." gives four values; "/DeviceRGB {" followed by three numbers
      // gives three.
      if (tail.compare(0, 12, "/DeviceRGB {") == 0 && parseDoubles(tail.substr(12), v, 3)) {
        count = 3;
      } else if (tail.compare(0, 13, "/DeviceCMYK {") == 0 && parseDoubles(tail.substr(13), v, 4)) {
        count = 4;
      }
      if (count) {
        const std::string raw(data + nameStart, r - nameStart);
        if (char* name = makeText(raw)) {
          addColor(name, v, count);
          std::free(name);
        }
      }
    }
    if (last) break;
    // The last kRescanKeep bytes move to the front, and the next chunk is read in after them.
    std::memmove(buf.data(), buf.data() + len - kRescanKeep, kRescanKeep);
    have = kRescanKeep;
  }
}

// ---- Items ----

bool DscScanner::colorLine(const Line& l, bool allowDefer) {
  // Returns true when the line was a colour comment and its continuation lines were consumed.
  if (starts(l.p, l.n, "%%DocumentCustomColors:")) {
    readColorComment(l, ColorKind::Names, after(l.p, l.n, "%%DocumentCustomColors:"), allowDefer);
  } else if (starts(l.p, l.n, "%%CMYKCustomColor:")) {
    readColorComment(l, ColorKind::Cmyk, after(l.p, l.n, "%%CMYKCustomColor:"), allowDefer);
  } else if (starts(l.p, l.n, "%%RGBCustomColor:")) {
    readColorComment(l, ColorKind::Rgb, after(l.p, l.n, "%%RGBCustomColor:"), allowDefer);
  } else {
    return false;
  }
  return true;
}

// An "atend" value defers colours to the trailer only when allowDefer is set; otherwise it is
// ignored. Each following "%%+ " line is one more entry, and the first other line is pushed back.
void DscScanner::readColorComment(const Line&, ColorKind kind, std::string_view value,
                                  bool allowDefer) {
  if (contains(value, "atend")) {
    if (allowDefer) m_deferColors = true;
    return;
  }
  colorEntry(kind, value);
  Line l;
  while (next(l)) {
    if (!starts(l.p, l.n, "%%+ ")) {
      again(l);
      return;
    }
    colorEntry(kind, after(l.p, l.n, "%%+ "));
  }
}

// A names entry is decoded as one value, so "(Spot One)" gives the single name "Spot One".
void DscScanner::colorEntry(ColorKind kind, std::string_view value) {
  if (kind == ColorKind::Names) {
    const std::string decoded = decodeValue(value);
    if (char* name = makeText(decoded)) {
      addColor(name, nullptr, 0);
      std::free(name);
    }
    return;
  }
  const int count = kind == ColorKind::Cmyk ? 4 : 3;
  const std::string text(value);
  double v[4];
  size_t end = 0;
  if (!parseDoubles(text, v, count, &end)) return;
  std::string decoded;
  // The name is a "( )" string after the numbers. A CMYK entry may instead give a bare name: "0
  // 0.5 1 0 Gold" gives "Gold". An RGB entry without parentheses ends up with no name and adds
  // nothing.
  const size_t paren = text.find('(', end);
  if (paren != std::string::npos) {
    decodeString(std::string_view(text).substr(paren), decoded);
  } else if (kind == ColorKind::Cmyk) {
    decoded.assign(trim(std::string_view(text).substr(end)));
  }
  if (char* name = makeText(decoded)) {
    addColor(name, v, count);
    std::free(name);
  }
}

// Colours are kept once per name, in the order first seen. A name first seen without values, as
// from a names list, takes the values of a later CMYK or RGB entry. Values once set are never
// replaced.
void DscScanner::addColor(const std::string& name, const double* values, int count) {
  auto found = m_colorIndex.find(name);
  if (found != m_colorIndex.end()) {
    DSCColor* c = found->second;
    if (c->valueCount == 0 && count > 0) {
      std::copy(values, values + count, c->values);
      c->valueCount = count;
    }
    return;
  }
  auto* c = static_cast<DSCColor*>(std::calloc(1, sizeof(DSCColor)));
  if (!c) return;
  c->name = dupBytes(name.data(), name.size());
  if (!c->name) {
    std::free(c);
    return;
  }
  if (count > 0) std::copy(values, values + count, c->values);
  c->valueCount = count;
  // The index points into the list that m_info owns, and the list is linked in insertion order
  // through m_lastColor.
  m_colorIndex.emplace(name, c);
  if (m_lastColor) {
    m_lastColor->next = c;
  } else {
    m_info->customColors = c;
  }
  m_lastColor = c;
}

void DscScanner::readPlateFile(std::string_view value) {
  const size_t paren = value.find('(');
  if (paren == std::string_view::npos) return;
  std::string name;
  // decodeString returns an index within the substring, so close is the offset just past the
  // name's ')', or past the end when the name is unclosed.
  const size_t close = paren + decodeString(value.substr(paren), name);
  const std::string rest(value.substr(std::min(close, value.size())));
  char word[81] = {0};
  char line[81] = {0};
  // After the name, the first word is skipped, the second is read, and the rest of the line is
  // read, each up to 80 bytes. Fewer than these fields means no plate is added.
  if (std::sscanf(rest.c_str(), "%*s %80s %80[^\r\n]", word, line) != 2) return;
  int offset = 0;
  int length = -1;
  char* fileName = nullptr;
  // A word starting with '#' gives an offset, and the rest of the line gives a length: "(Cyan) x
  // #1234 5678" gives offset 1234 and length 5678. Otherwise the rest of the line is a file name,
  // and the length stays -1.
  if (word[0] == '#') {
    if (!parseInt(word + 1, offset) || !parseInt(line, length)) return;
  } else {
    fileName = makeText(std::string(line));
    if (!fileName) return;
  }
  auto* plate = static_cast<DSCPlateFile*>(std::calloc(1, sizeof(DSCPlateFile)));
  if (!plate) {
    std::free(fileName);
    return;
  }
  // The plate's name is null when the "( )" string was empty.
  plate->name = makeText(name);
  plate->offset = offset;
  plate->length = length;
  plate->fileName = fileName;
  if (m_lastPlate) {
    m_lastPlate->next = plate;
  } else {
    m_info->plateFiles = plate;
  }
  m_lastPlate = plate;
}

// "%%BeginPreview: w h depth lines" gives a preview that starts at this comment. Its length runs
// through the end of the given number of raw lines that follow. Those lines are consumed, so the
// scan goes on after them.
void DscScanner::readPreview(const Line& first, std::string_view value) {
  const std::string text(value);
  int width, height, depth, lines;
  if (std::sscanf(text.c_str(), "%d %d %d %d", &width, &height, &depth, &lines) != 4) return;
  m_info->previewType = 3;
  m_info->previewOffset = first.pos;
  m_info->previewLength = 0;
  Line l;
  // A non-numeric or short value adds no preview, and its lines are then read as ordinary lines.
  for (int i = 0; i < lines && nextPlain(l); ++i) {
    m_info->previewLength = l.pos + l.n - first.pos;
  }
}

void DscScanner::readIccProfile(std::string_view value) {
  // Pass over the profile's name: a "( )" string, a "< >" string or a word.
  size_t i = 0;
  while (i < value.size() && isBlank(value[i])) ++i;
  std::string ignored;
  if (i < value.size() && value[i] == '(') {
    i += decodeString(value.substr(i), ignored);
  } else if (i < value.size() && value[i] == '<') {
    const size_t close = value.find('>', i);
    i = close == std::string_view::npos ? value.size() : close + 1;
  } else {
    while (i < value.size() && !isBlank(value[i])) ++i;
  }
  // "Hex" after the name selects hex data; anything else is read as ASCII85.
  const bool hex = contains(value.substr(i), "Hex");

  IccBuffer buffer;
  buffer.data = static_cast<unsigned char*>(std::malloc(2048));
  if (!buffer.data) return;
  buffer.size = 2048;
  HexDecoder hexDecoder;
  Ascii85Decoder a85;
  Line l;
  bool dropped = false;
  while (nextPlain(l)) {
    if (starts(l.p, l.n, "%%EndICCProfile")) break;
    // Only lines with a blank as their second byte (after the leading '%') carry data. Other lines
    // inside the profile are passed over.
    if (l.n < 2 || l.p[1] != ' ') continue;
    const std::string_view text(l.p + 2, static_cast<size_t>(l.n - 2));
    size_t estimate;
    if (hex) {
      // Two hex digits make a byte, so 75 digits are estimated at 38 bytes.
      estimate = (text.size() + 1) / 2;
    } else {
      const size_t z = static_cast<size_t>(std::count(text.begin(), text.end(), 'z'));
      // Each 'z' is a four-byte group, and the other bytes form groups of five. 75 digits with no
      // 'z' give (75 + 4) / 5 = 15 groups, which is 60 bytes.
      estimate = ((text.size() - z + 4) / 5 + z) * 4;
    }
    if (!buffer.reserve(estimate)) {
      dropped = true;  // the rest of the profile is read as body
      break;
    }
    if (hex) {
      hexDecoder.feed(text, [&](unsigned char b) { buffer.put(b); });
    } else {
      a85.feed(text, buffer);
    }
  }
  // A final partial ASCII85 group needs room for up to three more bytes.
  if (!dropped && !hex) {
    if (buffer.reserve(3)) {
      a85.finish(buffer);
    } else {
      dropped = true;
    }
  }
  // A profile that gave no bytes, or outgrew kMaxIccBytes, is discarded whole.
  if (dropped || buffer.held == 0) {
    std::free(buffer.data);
    return;
  }
  // The buffer's ownership passes to m_info.
  m_info->iccProfile = buffer.data;
  m_info->iccProfileLength = static_cast<int64_t>(buffer.held);
}

// A chart that fails to read leaves any chart read earlier in place.
void DscScanner::readChartBlock() {
  DSCChart* chart = readChart();
  if (!chart) return;
  freeChart(m_info->chart);
  m_info->chart = chart;
}

// Reads "%%" lines up to "%%End Chart". The chart is kept only when that line comes after exactly
// as many patch rows as the count declared. Any other line, a bad value or too many rows ends the
// read, and the chart is dropped.
DSCChart* DscScanner::readChart() {
  auto* c = static_cast<DSCChart*>(std::calloc(1, sizeof(DSCChart)));
  if (!c) return nullptr;
  bool kept = false;
  bool counted = false;
  int rows = 0;
  int capacity = 0;  // rows allocated; grows with the rows read, up to the count
  Line l;
  while (nextPlain(l)) {
    const char* p = l.p;
    const int n = l.n;
    if (!starts(p, n, "%%")) break;
    if (starts(p, n, "%%End Chart")) {
      kept = rows == c->patchCount;
      break;
    }
    auto value = [&](std::string_view v) { return trim(v); };
    bool ok = true;
    if (starts(p, n, "%%ChartType:")) {
      const std::string_view v = value(after(p, n, "%%ChartType:"));
      if (starts(v, "Eye One")) {
        c->chartType = 0;
      } else if (starts(v, "Sprint")) {
        c->chartType = 1;
      } else {
        ok = false;
      }
    } else if (starts(p, n, "%%ColorMode:")) {
      const std::string_view v = value(after(p, n, "%%ColorMode:"));
      // "CMYKOG" is tested before "CMYK", and "CMYK" before "CMY", because each shorter word is a
      // prefix of the longer one.
      if (starts(v, "CMYKOG")) {
        c->colorMode = 2;
      } else if (starts(v, "CMYK")) {
        c->colorMode = 0;
      } else if (starts(v, "CMY")) {
        c->colorMode = 1;
      } else {
        ok = false;
      }
    } else if (starts(p, n, "%%PageTitle:")) {
      std::string_view v = after(p, n, "%%PageTitle:");
      // Only a single blank after the colon is removed; the rest of the title is kept byte for
      // byte.
      if (!v.empty() && v.front() == ' ') v.remove_prefix(1);
      if (char* title = dupBytes(v.data(), v.size())) {
        std::free(c->pageTitle);
        c->pageTitle = title;
      }
    } else if (starts(p, n, "%%PageWidth:")) {
      ok = parseFloat(after(p, n, "%%PageWidth:"), c->pageWidth);
    } else if (starts(p, n, "%%PageHeight:")) {
      ok = parseFloat(after(p, n, "%%PageHeight:"), c->pageHeight);
    } else if (starts(p, n, "%%PatchWidth:")) {
      ok = parseFloat(after(p, n, "%%PatchWidth:"), c->patchWidth);
    } else if (starts(p, n, "%%PatchHeight:")) {
      ok = parseFloat(after(p, n, "%%PatchHeight:"), c->patchHeight);
    } else if (starts(p, n, "%%GapWidth:")) {
      ok = parseFloat(after(p, n, "%%GapWidth:"), c->gapWidth);
    } else if (starts(p, n, "%%GapHeight:")) {
      ok = parseFloat(after(p, n, "%%GapHeight:"), c->gapHeight);
    } else if (starts(p, n, "%%Left:")) {
      ok = parseFloat(after(p, n, "%%Left:"), c->left);
      c->marginsGiven = 1;
    } else if (starts(p, n, "%%Right:")) {
      ok = parseFloat(after(p, n, "%%Right:"), c->right);
      c->marginsGiven = 1;
    } else if (starts(p, n, "%%Top:")) {
      ok = parseFloat(after(p, n, "%%Top:"), c->top);
      c->marginsGiven = 1;
    } else if (starts(p, n, "%%Bottom:")) {
      ok = parseFloat(after(p, n, "%%Bottom:"), c->bottom);
      c->marginsGiven = 1;
    } else if (starts(p, n, "%%First Patch:")) {
      ok = parseInt(after(p, n, "%%First Patch:"), c->firstPatch);
    } else if (starts(p, n, "%%Patch Count:")) {
      int count = 0;
      // A second count, a negative one, or more rows than the rest of the section can hold
      // (each row line takes at least 9 bytes) cannot describe a valid chart.
      const int64_t room = (m_file.sectionLength() - m_file.position()) / 9;
      ok =
          !counted && parseInt(after(p, n, "%%Patch Count:"), count) && count >= 0 && count <= room;
      if (ok) {
        c->patchCount = count;
        counted = true;
      }
    } else if (starts(p, n, "%%Patch:")) {
      // Rows need a count first, and no more rows than the count.
      ok = counted && rows < c->patchCount;
      if (ok && rows == capacity) {
        // Capacity grows as 16, 32, 64, ... but never past the count: a count of 40 gives 16, 32,
        // then 40.
        const int grown = std::min(c->patchCount, std::max(16, capacity * 2));
        auto* patches = static_cast<float*>(std::realloc(
            c->patches, sizeof(float) * kDSCChartRowSize * static_cast<size_t>(grown)));
        ok = patches != nullptr;
        if (ok) {
          c->patches = patches;
          capacity = grown;
        }
      }
      if (ok) {
        float* row = c->patches + static_cast<size_t>(rows) * kDSCChartRowSize;
        // The row is zeroed, so a row with fewer values than kDSCChartRowSize is padded with
        // zeros.
        std::fill(row, row + kDSCChartRowSize, 0.0f);
        std::string text(after(p, n, "%%Patch:"));
        const char* s = text.c_str();
        if (*s == ' ') ++s;
        int k = 0;
        while (ok && *s) {
          char* e = nullptr;
          const float f = std::strtof(s, &e);
          if (e == s || k == kDSCChartRowSize) {
            ok = false;  // not a number, or more than a row holds
            break;
          }
          row[k++] = f;
          s = e;
          // A value must be followed by a blank or the end of the line: "1,2" fails. strtof itself
          // skips further blanks before the next value.
          if (*s == ' ' || *s == '\t') {
            ++s;
          } else if (*s) {
            ok = false;
          }
        }
        if (ok) ++rows;
      }
    }
    if (!ok) break;
  }
  if (kept && c->patchCount > capacity) kept = false;
  if (!kept) {
    freeChart(c);
    return nullptr;
  }
  return c;
}

// Pages are linked in file order. A page's length is filled in later by finishPages().
void DscScanner::newPage(const Line& l, std::string_view value) {
  auto* page = static_cast<DSCPage*>(std::calloc(1, sizeof(DSCPage)));
  if (!page) return;
  page->position = l.pos;
  page->label = makeText(decodeValue(value));
  if (m_lastPage) {
    m_lastPage->next = page;
  } else {
    m_info->pages = page;
  }
  m_lastPage = page;
}

// A plate colour names the most recent page. One that comes before any page is ignored.
void DscScanner::setPlateColor(std::string_view value) {
  if (!m_lastPage) return;
  replaceText(m_lastPage->plateColor, makeText(decodeValue(value)));
}

}  // namespace zr::detail

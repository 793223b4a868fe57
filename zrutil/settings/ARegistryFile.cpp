// ARegistryFile: the .reg file reader (both headers and their encodings, continued hex
// values, every value type, deletions of keys and values) and writer, and the import and
// export over the registry's tree edits and tree reads.
#include "zrutil/settings/ARegistryFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/os/PosixFile.h"
#include "zrutil/platform/text/CodePage.h"

namespace {

using zr::platform::CodePage;
using zr::platform::RegEdit;

// The version 5.00 header is the one Writer emits; both headers are accepted by parse, which
// compares them exactly (case included) after trimming trailing blanks, and REGEDIT4 also makes
// hex(1), hex(2) and hex(7) bytes be read as ANSI text.
constexpr std::u16string_view kHeader5 = u"Windows Registry Editor Version 5.00";
constexpr std::u16string_view kHeader4 = u"REGEDIT4";
// The registry's own limits (Registry.h): a key level, a path, a value name, a value.
constexpr size_t kMaxLevelUnits = 255;
// keyPathFault counts backslash-separated levels against this, so a path of 513 levels is refused.
constexpr size_t kMaxDepth = 512;
// Measured in UTF-16 units of the unescaped name; "@" gives an empty name, which always passes.
constexpr size_t kMaxNameUnits = 16383;
// Caps a single value's data: a hex value stops at this many bytes, and a quoted text must stay
// below half of it in units, because each unit takes two bytes.
constexpr size_t kMaxValueBytes = size_t{64} << 20;
// Hex lines of an export end by column 80, as the registry editor wraps them.
constexpr size_t kLineWidth = 80;

// Folds only A to Z, so root names, "dword:" and "hex" match case-insensitively in ASCII alone.
char16_t asciiLower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Sizes are compared first, so a prefix never counts as equal; "hkcu" equals "HKCU".
bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return asciiLower(x) == asciiLower(y); });
}

bool startsWithIgnoreCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool isBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

// Doubles as a test and a value: -1 for a non-hex unit, else 0 to 15, so callers loop while the
// result is non-negative.
int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  c = asciiLower(c);
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

std::string utf8(std::u16string_view text) {
  return CodePage::utf16ToUtf8(text.data(), text.size());
}

// UTF-16 units as the little-endian bytes the registry keeps text in.
void appendUtf16Bytes(std::u16string_view text, std::vector<unsigned char>& out) {
  for (char16_t c : text) {
    out.push_back(static_cast<unsigned char>(c & 0xFF));
    out.push_back(static_cast<unsigned char>(c >> 8));
  }
}

// Only the user and machine roots, long or short; any other name gives null, which keyLine reports
// and splitKeyName turns into false.
HKEY rootOf(std::u16string_view name) {
  if (equalsIgnoreCase(name, u"HKEY_CURRENT_USER") || equalsIgnoreCase(name, u"HKCU")) {
    return HKEY_CURRENT_USER;
  }
  if (equalsIgnoreCase(name, u"HKEY_LOCAL_MACHINE") || equalsIgnoreCase(name, u"HKLM")) {
    return HKEY_LOCAL_MACHINE;
  }
  return nullptr;
}

// Why `path` ("a\\b", below a root) cannot name a key, or empty when it can.
std::string keyPathFault(std::u16string_view path) {
  // An empty path names the root itself and passes; "Software\\\\A" fails on its empty middle
  // level, while "Software\\A" passes with two levels.
  if (path.empty()) return {};
  size_t levels = 0;
  size_t start = 0;
  while (true) {
    const size_t end = path.find(u'\\', start);
    const std::u16string_view level =
        path.substr(start, end == path.npos ? path.npos : end - start);
    if (level.empty()) return "an empty key name (two backslashes, or one at the end)";
    if (level.size() > kMaxLevelUnits) return "a key name longer than 255 characters";
    if (!CodePage::isWellFormedUtf16(level.data(), level.size())) {
      return "a key name that is not well-formed text";
    }
    if (++levels > kMaxDepth) return "a key more than 512 levels deep";
    if (end == path.npos) return {};
    start = end + 1;
  }
}

// The text of a file: decoded lines and the format its header names.
struct Lines {
  std::vector<std::u16string_view> lines;
  std::u16string text;
  bool regedit4 = false;
};

// Chooses the encoding from the leading bytes: FF FE is UTF-16 little-endian, FE FF is refused, EF
// BB BF must be valid UTF-8, and anything else is read in the ANSI code page, which cannot fail;
// each byte-order mark is left out of `text`.
bool decode(std::span<const unsigned char> bytes, std::u16string& text, std::string& error) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    if (bytes.size() % 2) {
      error = "the file ends inside a UTF-16 character";
      return false;
    }
    // Six bytes FF FE 41 00 42 00 become two units, "AB"; an odd count was refused above, so the
    // last pair is always whole.
    text.resize((bytes.size() - 2) / 2);
    for (size_t i = 0; i < text.size(); ++i) {
      text[i] = static_cast<char16_t>(bytes[2 + 2 * i] | (bytes[3 + 2 * i] << 8));
    }
    return true;
  }
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    error = "the file is UTF-16 big-endian; the registry editor writes UTF-16 little-endian";
    return false;
  }
  const auto* chars = reinterpret_cast<const char*>(bytes.data());
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    if (!CodePage::isValidUtf8(chars + 3, bytes.size() - 3)) {
      error = "the file starts as UTF-8 but is not UTF-8 throughout";
      return false;
    }
    text = CodePage::utf8ToUtf16(chars + 3, bytes.size() - 3);
    return true;
  }
  text = CodePage::ansiToUtf16(chars, bytes.size());
  return true;
}

// The parser of one file: the lines, where it is, and what it has made so far.
class Parser {
 public:
  // Keeps references: `lines` are views into the decoded text, which parse keeps alive for the
  // whole run, and `out` receives the edits.
  Parser(const std::vector<std::u16string_view>& lines, bool regedit4, ARegistryFile::Content& out)
      : lines_(lines), regedit4_(regedit4), out_(out) {}

  bool run(std::string& error) {
    for (index_ = 1; index_ < lines_.size(); ++index_) {
      line_ = lines_[index_];
      at_ = 0;
      skipBlanks();
      // Blank lines and ';' comments add no edit.
      if (at_ == line_.size() || line_[at_] == u';') continue;
      const char16_t first = line_[at_];
      const bool ok = first == u'['                    ? keyLine()
                      : first == u'"' || first == u'@' ? valueLine()
                                                       : fault(
                                                             "expected a key line '[...]', a "
                                                             "value line '\"name\"=' or '@=', "
                                                             "or a comment ';'");
      if (!ok) {
        // index_ is 0-based, hence the +1; after a continued hex value it points at the line where
        // the fault was found.
        error = "line " + std::to_string(index_ + 1) + ": " + error_;
        return false;
      }
    }
    return true;
  }

 private:
  // Always returns false so a check can end with `return fault(...)`.
  bool fault(std::string text) {
    error_ = std::move(text);
    return false;
  }

  void skipBlanks() {
    while (at_ < line_.size() && isBlank(line_[at_])) ++at_;
  }

  // True when only blanks, or a comment, are left on the line.
  bool restIsEmpty() {
    skipBlanks();
    return at_ == line_.size() || line_[at_] == u';';
  }

  // Keeps edits and lines parallel: lines[i] is the 1-based file line where edits[i] began, which
  // importBytes uses to place a failed edit.
  void add(RegEdit edit) {
    out_.edits.push_back(std::move(edit));
    out_.lines.push_back(static_cast<unsigned>(start_ + 1));
  }

  bool keyLine() {
    start_ = index_;
    // The last ']' closes the key, so a ']' inside a key name is kept as part of the name.
    const size_t close = line_.rfind(u']');
    if (close == line_.npos || close <= at_) return fault("expected ']' at the end of the key");
    std::u16string_view inner = line_.substr(at_ + 1, close - at_ - 1);
    at_ = close + 1;
    if (!restIsEmpty()) return fault("unexpected text after the key's ']'");
    // "[-HKCU\\A]" becomes a deleteKey edit for "A"; without the dash the key is created.
    const bool deletion = !inner.empty() && inner[0] == u'-';
    if (deletion) inner.remove_prefix(1);
    const size_t slash = inner.find(u'\\');
    const std::u16string_view rootName = inner.substr(0, slash);
    const HKEY root = rootOf(rootName);
    if (!root) {
      return fault("the root '" + utf8(rootName) +
                   "' is neither HKEY_CURRENT_USER (HKCU) nor HKEY_LOCAL_MACHINE (HKLM)");
    }
    // Content has one root for all edits, so a file with HKCU keys and then HKLM keys is refused
    // at the first HKLM key.
    if (out_.root && out_.root != root) {
      return fault("keys of " + utf8(ARegistryFile::rootName(root)) + " after keys of " +
                   utf8(ARegistryFile::rootName(out_.root)) +
                   "; a file is imported into one store, so give each its own file");
    }
    out_.root = root;
    // "[HKCU]" gives an empty path, the root itself; "[HKCU\\]" is refused just below.
    const std::u16string_view path =
        slash == inner.npos ? std::u16string_view() : inner.substr(slash + 1);
    if (slash != inner.npos && path.empty()) return fault("a backslash after the root and no key");
    if (std::string why = keyPathFault(path); !why.empty()) return fault(why);
    if (deletion && path.empty()) return fault("a root cannot be deleted");
    key_ = std::u16string(path);
    // These govern the value lines that follow: none may come before a key line or under a key
    // this file deletes.
    inKey_ = true;
    deletedKey_ = deletion;
    RegEdit edit;
    edit.kind = deletion ? RegEdit::deleteKey : RegEdit::createKey;
    edit.key = key_;
    add(std::move(edit));
    return true;
  }

  // A quoted text from the opening quote at at_, with \\ and \" escapes, into `text`.
  bool quoted(std::u16string& text, const char* what) {
    ++at_;
    while (at_ < line_.size()) {
      const char16_t c = line_[at_++];
      if (c == u'"') return true;
      if (c == u'\\') {
        if (at_ == line_.size() || (line_[at_] != u'\\' && line_[at_] != u'"')) {
          return fault(std::string("expected \\\\ or \\\" after a backslash in the ") + what);
        }
        text += line_[at_++];
      } else {
        text += c;
      }
    }
    return fault(std::string("expected '\"' at the end of the ") + what);
  }

  // '@' stands for the default value with an empty name; every value is attached to key_ from the
  // last key line.
  bool valueLine() {
    start_ = index_;
    if (!inKey_) return fault("a value before the first key line");
    if (deletedKey_) return fault("a value under a key that the file deletes");
    RegEdit edit;
    edit.key = key_;
    if (line_[at_] == u'@') {
      ++at_;
    } else if (!quoted(edit.name, "value name")) {
      return false;
    }
    if (edit.name.size() > kMaxNameUnits) return fault("a value name longer than 16383 characters");
    if (!CodePage::isWellFormedUtf16(edit.name.data(), edit.name.size())) {
      return fault("a value name that is not well-formed text");
    }
    skipBlanks();
    if (at_ == line_.size() || line_[at_] != u'=') return fault("expected '=' after the name");
    ++at_;
    skipBlanks();
    const std::u16string_view rest = line_.substr(at_);
    // "name"=- removes the value, and nothing but blanks or a comment may follow the dash.
    if (!rest.empty() && rest[0] == u'-') {
      ++at_;
      if (!restIsEmpty()) return fault("unexpected text after '-'");
      edit.kind = RegEdit::deleteValue;
      add(std::move(edit));
      return true;
    }
    edit.kind = RegEdit::setValue;
    if (!rest.empty() && rest[0] == u'"') {
      std::u16string text;
      if (!quoted(text, "text")) return false;
      if (!restIsEmpty()) return fault("unexpected text after the closing '\"'");
      // The largest accepted text, 32Mi-1 units, plus its terminator comes to exactly 64 MiB.
      if (text.size() >= kMaxValueBytes / 2) return fault("a value longer than 64 MiB");
      edit.type = REG_SZ;
      appendUtf16Bytes(text, edit.data);
      // Adds the terminating zero unit, so "ab" is stored as 61 00 62 00 00 00.
      appendUtf16Bytes(std::u16string_view(u"\0", 1), edit.data);
    } else if (startsWithIgnoreCase(rest, u"dword:")) {
      at_ += 6;
      uint32_t value = 0;
      size_t digits = 0;
      // Accumulates hex digits until the first non-hex unit; "dword:0000002a" gives 42.
      for (int d; at_ < line_.size() && (d = hexDigit(line_[at_])) >= 0; ++at_, ++digits) {
        value = value << 4 | static_cast<uint32_t>(d);
      }
      // More than 8 digits would shift high digits out of 32 bits, so they are refused instead.
      if (digits == 0 || digits > 8) return fault("expected 1 to 8 hex digits after 'dword:'");
      if (!restIsEmpty()) return fault("unexpected text after the dword value");
      edit.type = REG_DWORD;
      // Stored little-endian: 42 becomes 2a 00 00 00.
      for (int i = 0; i < 4; ++i) edit.data.push_back(static_cast<unsigned char>(value >> 8 * i));
    } else if (startsWithIgnoreCase(rest, u"hex")) {
      at_ += 3;
      if (!hexValue(edit)) return false;
    } else {
      return fault("expected a \"text\", dword:, hex:, hex(N): or - after '='");
    }
    add(std::move(edit));
    return true;
  }

  // "hex:" or "hex(N):" (at_ after "hex") and the bytes, over continued lines.
  bool hexValue(RegEdit& edit) {
    // Plain "hex:" means REG_BINARY; a "(N)" replaces the type.
    edit.type = REG_BINARY;
    if (at_ < line_.size() && line_[at_] == u'(') {
      ++at_;
      uint64_t type = 0;
      size_t digits = 0;
      for (int d; at_ < line_.size() && (d = hexDigit(line_[at_])) >= 0; ++at_, ++digits) {
        // All digits are counted, but only the first nine accumulate, which keeps the 64-bit value
        // from wrapping; more than eight is then refused as unknown.
        if (digits < 9) type = type << 4 | static_cast<unsigned>(d);
      }
      if (digits == 0 || at_ == line_.size() || line_[at_] != u')') {
        return fault("expected a hex type number and ')' after 'hex('");
      }
      ++at_;
      // Types above REG_QWORD (0xb) are refused, so "hex(c):" fails here.
      if (digits > 8 || type > REG_QWORD) {
        return fault("unknown value type hex(" + utf8(line_.substr(at_ - digits - 1, digits)) +
                     "); the registry's types are hex(0) to hex(b)");
      }
      edit.type = static_cast<unsigned>(type);
    }
    if (at_ == line_.size() || line_[at_] != u':') return fault("expected ':' after the hex type");
    ++at_;
    std::vector<unsigned char>& data = edit.data;
    while (true) {
      skipBlanks();
      if (at_ == line_.size() || line_[at_] == u';') break;
      if (line_[at_] == u'\\') {
        ++at_;
        if (!restIsEmpty()) return fault("unexpected text after the continuation '\\'");
        // start_ is left alone, so a value spread over several lines is recorded at its first
        // line.
        if (index_ + 1 == lines_.size()) return fault("the file ends after a continuation '\\'");
        line_ = lines_[++index_];
        at_ = 0;
        continue;
      }
      // One or two hex digits make one byte: "5" gives 0x05 and "12" gives 0x12, while "123" fails
      // at the '3' with "expected ','".
      const int high = hexDigit(line_[at_]);
      if (high < 0) return fault("expected a hex byte (two hex digits)");
      ++at_;
      int byte = high;
      if (at_ < line_.size() && hexDigit(line_[at_]) >= 0)
        byte = byte << 4 | hexDigit(line_[at_++]);
      // Checked before the push, so data never grows past 64 MiB.
      if (data.size() == kMaxValueBytes) return fault("a value longer than 64 MiB");
      data.push_back(static_cast<unsigned char>(byte));
      skipBlanks();
      // A comma is needed between bytes but not before the line end, '\\' or ';', so "01,02,\\"
      // and a trailing "01," are both accepted.
      if (at_ < line_.size() && line_[at_] == u',') {
        ++at_;
      } else if (at_ < line_.size() && line_[at_] != u'\\' && line_[at_] != u';') {
        return fault("expected ',' between hex bytes");
      }
    }
    if (regedit4_ &&
        (edit.type == REG_SZ || edit.type == REG_EXPAND_SZ || edit.type == REG_MULTI_SZ)) {
      // A REGEDIT4 file keeps text values as bytes of the ANSI code page; the registry keeps
      // them as UTF-16.
      const std::u16string text =
          CodePage::ansiToUtf16(reinterpret_cast<const char*>(data.data()), data.size());
      if (text.size() >= kMaxValueBytes / 2) return fault("a value longer than 64 MiB");
      data.clear();
      appendUtf16Bytes(text, data);
    }
    // Fixed-width numbers: 4 bytes for both dword types and 8 for REG_QWORD, so "hex(b):01,02"
    // fails with "not 2"; other types take any length.
    const size_t fixed = edit.type == REG_DWORD || edit.type == REG_DWORD_BIG_ENDIAN ? 4
                         : edit.type == REG_QWORD                                    ? 8
                                                                                     : 0;
    if (fixed && data.size() != fixed) {
      return fault("a hex(" + std::to_string(edit.type) + ") number must have " +
                   std::to_string(fixed) + " bytes, not " + std::to_string(data.size()));
    }
    return true;
  }

  const std::vector<std::u16string_view>& lines_;
  bool regedit4_;
  ARegistryFile::Content& out_;
  size_t index_ = 0;  // the line being read, from 0
  size_t start_ = 0;  // the line the current key or value started on
  // A view into the decoded text; at_ indexes it and is reset to 0 for each new line, including
  // continued ones.
  std::u16string_view line_;
  size_t at_ = 0;
  // The path below the root from the last key line, copied into each value edit that follows.
  std::u16string key_;
  bool inKey_ = false;
  bool deletedKey_ = false;
  // Set by fault; run adds the file line number in front of it.
  std::string error_;
};

// The writer of a version 5.00 file, as UTF-16 text.
class Writer {
 public:
  // The header is written first, and root_ is the name put at the start of every section line.
  explicit Writer(HKEY root) : root_(ARegistryFile::rootName(root)) {
    out_ += kHeader5;
    out_ += u"\r\n";
  }

  // Each item of a .reg file lives on one line, so a CR or LF in a key or value name is refused;
  // the key is checked for every kind of edit.
  bool edit(const RegEdit& e, std::string& error) {
    if (hasLineBreak(e.key)) return fail("the key '" + utf8(e.key), error);
    switch (e.kind) {
      case RegEdit::createKey:
      case RegEdit::deleteKey:
        section(e.key, e.kind == RegEdit::deleteKey);
        return true;
      case RegEdit::setValue:
      case RegEdit::deleteValue:
        if (hasLineBreak(e.name)) return fail("the value name '" + utf8(e.name), error);
        // A value under a key other than the last section, or after a deletion section, opens a
        // create section of its own; createKey "A", value "A"/"x", value "B"/"y" gives [..\A],
        // "x"=..., [..\B], "y"=....
        if (!inSection_ || current_ != e.key) section(e.key, false);
        value(e);
        return true;
    }
    return true;
  }

  // Appends the closing CRLF on each call, so write calls it once, after the last edit.
  const std::u16string& text() {
    out_ += u"\r\n";
    return out_;
  }

 private:
  static bool hasLineBreak(std::u16string_view s) { return s.find_first_of(u"\r\n") != s.npos; }

  static bool fail(const std::string& what, std::string& error) {
    error = what + "' holds a line break, which a .reg file cannot carry";
    return false;
  }

  // Each section line is preceded by an empty line; a deletion section leaves inSection_ false, so
  // a later value for that key opens a fresh create section.
  void section(const std::u16string& key, bool deletion) {
    out_ += u"\r\n[";
    if (deletion) out_ += u'-';
    out_ += root_;
    if (!key.empty()) out_ += u'\\' + key;
    out_ += u"]\r\n";
    current_ = key;
    inSection_ = !deletion;
  }

  // Escapes exactly the two units that Parser::quoted unescapes, so names and texts read back
  // unchanged.
  static void escaped(std::u16string_view text, std::u16string& out) {
    out += u'"';
    for (char16_t c : text) {
      if (c == u'\\' || c == u'"') out += u'\\';
      out += c;
    }
    out += u'"';
  }

  // The text of a REG_SZ value whose "text" form gives back its exact bytes: UTF-16 ended by
  // one zero unit, with no other zero unit and no line break.
  static bool plainText(const std::vector<unsigned char>& data, std::u16string& text) {
    if (data.size() < 2 || data.size() % 2 || data[data.size() - 1] || data[data.size() - 2]) {
      return false;
    }
    text.resize(data.size() / 2 - 1);
    for (size_t i = 0; i < text.size(); ++i) {
      text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
      if (text[i] == 0 || text[i] == u'\r' || text[i] == u'\n') return false;
    }
    return CodePage::isWellFormedUtf16(text.data(), text.size());
  }

  // Picks the form: a dash for a deletion, a quoted text for a plain REG_SZ, dword: for a 4-byte
  // REG_DWORD, and hex for everything else, including a REG_DWORD of another size.
  void value(const RegEdit& e) {
    std::u16string line;
    if (e.name.empty()) {
      line += u'@';
    } else {
      escaped(e.name, line);
    }
    line += u'=';
    std::u16string text;
    char number[32];
    if (e.kind == RegEdit::deleteValue) {
      line += u'-';
    } else if (e.type == REG_SZ && plainText(e.data, text)) {
      escaped(text, line);
    } else if (e.type == REG_DWORD && e.data.size() == 4) {
      // unsigned{} keeps the top byte's shift out of int, where 0x80 << 24 would overflow.
      const unsigned v = e.data[0] | e.data[1] << 8 | e.data[2] << 16 | unsigned{e.data[3]} << 24;
      std::snprintf(number, sizeof number, "dword:%08x", v);
      line += std::u16string(number, number + std::strlen(number));
    } else {
      if (e.type == REG_BINARY) {
        std::snprintf(number, sizeof number, "hex:");
      } else {
        // The type is printed in lowercase hex, so type 2 gives "hex(2):" and type 11 gives
        // "hex(b):".
        std::snprintf(number, sizeof number, "hex(%x):", e.type);
      }
      line += std::u16string(number, number + std::strlen(number));
      for (size_t i = 0; i < e.data.size(); ++i) {
        std::snprintf(number, sizeof number, i + 1 < e.data.size() ? "%02x," : "%02x", e.data[i]);
        // Each byte adds at most three units and a continuation adds a '\\', so a hex line never
        // passes column 80; further lines start with two blanks, which the parser skips.
        if (line.size() + 4 > kLineWidth) {  // "xx," and the "\\" must fit
          out_ += line + u"\\\r\n";
          line = u"  ";
        }
        line += std::u16string(number, number + std::strlen(number));
      }
    }
    out_ += line + u"\r\n";
  }

  std::u16string root_;
  std::u16string out_;
  std::u16string current_;
  bool inSection_ = false;
};

// Reads in 1 MiB chunks and takes a short read as the end of the file; the size check comes before
// appending, so more than kMaxFileBytes is never held.
bool readWhole(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
  int fd = -1;
  if (int e = zr::platform::PosixFile::open(path, 0, false, fd)) {
    error = zr::platform::PosixFile::errorText(e);
    return false;
  }
  std::vector<unsigned char> chunk(1 << 20);
  int e = 0;
  while (true) {
    size_t done = 0;
    e = zr::platform::PosixFile::readFully(fd, chunk.data(), chunk.size(), done);
    if (e) break;
    if (bytes.size() + done > ARegistryFile::kMaxFileBytes) {
      error = "larger than 512 MiB, more than a settings file holds";
      (void)zr::platform::PosixFile::close(fd);
      return false;
    }
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(done));
    if (done < chunk.size()) break;
  }
  (void)zr::platform::PosixFile::close(fd);
  if (e) error = zr::platform::PosixFile::errorText(e);
  return e == 0;
}

}  // namespace

// content is reset on entry and again when parsing fails, so a caller never sees a partial result.
bool ARegistryFile::parse(std::span<const unsigned char> bytes, Content& content,
                          std::string& error) {
  content = Content();
  if (bytes.size() > kMaxFileBytes) {
    error = "larger than 512 MiB, more than a settings file holds";
    return false;
  }
  Lines file;
  if (!decode(bytes, file.text, error)) return false;
  // Lines end in CRLF (or LF alone, as an editor on this side may leave them).
  const std::u16string_view text = file.text;
  // The <= bound makes empty text yield one empty line, so lines[0] always exists; text ending in
  // "\n" yields a final empty line, and "A\r\nB" gives "A" and "B".
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find(u'\n', start);
    if (end == text.npos) end = text.size();
    std::u16string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    file.lines.push_back(line);
    start = end + 1;
  }
  // Only trailing blanks are trimmed; leading blanks or a different case mean no valid header.
  std::u16string_view header = file.lines[0];
  while (!header.empty() && isBlank(header.back())) header.remove_suffix(1);
  if (header == kHeader4) {
    file.regedit4 = true;
  } else if (header != kHeader5) {
    error = "line 1: expected the header \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\"";
    return false;
  }
  Parser parser(file.lines, file.regedit4, content);
  if (!parser.run(error)) {
    content = Content();
    return false;
  }
  return true;
}

// bytes are filled only after every edit has been accepted, so a failure leaves them empty; the
// output is UTF-16 little-endian with an FF FE mark, the first form decode recognises.
bool ARegistryFile::write(HKEY root, std::span<const RegEdit> edits,
                          std::vector<unsigned char>& bytes, std::string& error) {
  bytes.clear();
  Writer writer(root);
  for (const RegEdit& e : edits) {
    if (!writer.edit(e, error)) return false;
  }
  const std::u16string& text = writer.text();
  bytes.reserve(2 + 2 * text.size());
  bytes.push_back(0xFF);
  bytes.push_back(0xFE);
  appendUtf16Bytes(text, bytes);
  return true;
}

bool ARegistryFile::importBytes(std::span<const unsigned char> bytes, bool dryRun,
                                std::vector<Change>& changes, std::string& error) {
  changes.clear();
  Content content;
  if (!parse(bytes, content, error)) return false;
  // No key lines means no root: a header with only comments succeeds with no changes.
  if (!content.root) return true;  // a header and comments: nothing to do
  std::vector<zr::platform::RegEditResult> results;
  size_t failedAt = 0;
  // Every edit goes in one call, applied only when dryRun is false; failedAt indexes edits, and
  // content.lines turns it into the file line for the message.
  const LSTATUS status =
      zr::platform::applyEdits(content.root, content.edits, !dryRun, results, failedAt);
  if (status != ERROR_SUCCESS) {
    error = failedAt < content.lines.size() ? "line " + std::to_string(content.lines[failedAt]) +
                                                  ": " + zr::platform::registryStatusText(status)
                                            : zr::platform::registryStatusText(status);
    error += " (" + zr::platform::registryPath(content.root) + "); nothing was changed";
    return false;
  }
  const std::u16string root = rootName(content.root);
  changes.reserve(content.edits.size());
  // results[i] belongs to edits[i]; the key is rebuilt in full, e.g.
  // "HKEY_CURRENT_USER\\Software\\A", or the bare root name for a root edit.
  for (size_t i = 0; i < content.edits.size(); ++i) {
    const RegEdit& e = content.edits[i];
    Change c;
    c.line = content.lines[i];
    c.kind = e.kind;
    c.key = e.key.empty() ? root : root + u'\\' + e.key;
    c.name = e.name;
    c.type = e.type;
    c.result = results[i];
    changes.push_back(std::move(c));
  }
  return true;
}

bool ARegistryFile::importFile(const std::string& path, bool dryRun, std::vector<Change>& changes,
                               std::string& error) {
  changes.clear();
  std::vector<unsigned char> bytes;
  if (!readWhole(path, bytes, error)) return false;
  return importBytes(bytes, dryRun, changes, error);
}

bool ARegistryFile::exportBytes(HKEY root, std::u16string_view key,
                                std::vector<unsigned char>& bytes, std::string& error) {
  bytes.clear();
  if (root != HKEY_CURRENT_USER && root != HKEY_LOCAL_MACHINE) {
    error = "only HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE can be exported";
    return false;
  }
  const std::u16string path(key);
  std::vector<zr::platform::RegTreeKey> tree;
  // The tree's key paths are relative to `key`, with an empty path for `key` itself.
  if (LSTATUS status = zr::platform::readTree(root, path.c_str(), tree)) {
    error = utf8(rootName(root)) + (path.empty() ? "" : "\\" + utf8(path)) + ": " +
            zr::platform::registryStatusText(status);
    return false;
  }
  std::vector<RegEdit> edits;
  for (zr::platform::RegTreeKey& k : tree) {
    RegEdit section;
    section.kind = RegEdit::createKey;
    // Three cases: no base key keeps the tree path, an empty tree path is the base key, and
    // otherwise they are joined, so "Software\\A" and "B" give "Software\\A\\B".
    section.key = path.empty() ? k.path : k.path.empty() ? path : path + u'\\' + k.path;
    const std::u16string keyPath = section.key;
    edits.push_back(std::move(section));
    for (zr::platform::RegTreeValue& v : k.values) {
      RegEdit value;
      value.kind = RegEdit::setValue;
      value.key = keyPath;
      value.name = std::move(v.name);
      value.type = v.type;
      value.data = std::move(v.data);
      edits.push_back(std::move(value));
    }
  }
  // Only create and set edits are made here, so write can fail only on a name holding a line
  // break.
  return write(root, edits, bytes, error);
}

bool ARegistryFile::exportKey(HKEY root, std::u16string_view key, const std::string& path,
                              std::string& error) {
  std::vector<unsigned char> bytes;
  if (!exportBytes(root, key, bytes, error)) return false;
  using zr::platform::FileSystem;
  using zr::platform::PosixFile;
  std::string file;
  // Writes into a file from beginReplacement and lets finishReplacement decide, from the success
  // flag, whether it takes the place of `path`; the first error is kept, so a write error wins
  // over close and finish errors.
  int e = FileSystem::beginReplacement(path, file);
  if (e == 0) {
    int fd = -1;
    e = PosixFile::open(file, 1, true, fd);
    if (e == 0) {
      size_t done = 0;
      e = PosixFile::writeFully(fd, bytes.data(), bytes.size(), done);
      const int closed = PosixFile::close(fd);
      if (e == 0) e = closed;
    }
    const int finished = FileSystem::finishReplacement(path, file, e == 0);
    if (e == 0) e = finished;
  }
  if (e != 0) error = path + ": " + PosixFile::errorText(e);
  return e == 0;
}

// "HKCU\\Software\\" gives HKCU and "Software" after trailing backslashes are trimmed; a bare
// "HKLM" gives an empty path and true.
bool ARegistryFile::splitKeyName(std::u16string_view name, HKEY& root, std::u16string& path) {
  const size_t slash = name.find(u'\\');
  root = rootOf(name.substr(0, slash));
  path.clear();
  if (!root) return false;
  if (slash != name.npos) path = name.substr(slash + 1);
  while (!path.empty() && path.back() == u'\\') path.pop_back();  // "HKCU\Software\" as typed
  return keyPathFault(path).empty();
}

// Any root other than HKLM is named HKEY_CURRENT_USER, so callers pass only the two supported
// roots.
std::u16string ARegistryFile::rootName(HKEY root) {
  return root == HKEY_LOCAL_MACHINE ? u"HKEY_LOCAL_MACHINE" : u"HKEY_CURRENT_USER";
}

// The table is indexed by type number, 0 to REG_QWORD (11); larger types print as "REG_0x" and
// hex, e.g. 0x20 gives "REG_0x20".
std::string ARegistryFile::typeName(unsigned type) {
  static const char* const names[] = {"REG_NONE",
                                      "REG_SZ",
                                      "REG_EXPAND_SZ",
                                      "REG_BINARY",
                                      "REG_DWORD",
                                      "REG_DWORD_BIG_ENDIAN",
                                      "REG_LINK",
                                      "REG_MULTI_SZ",
                                      "REG_RESOURCE_LIST",
                                      "REG_FULL_RESOURCE_DESCRIPTOR",
                                      "REG_RESOURCE_REQUIREMENTS_LIST",
                                      "REG_QWORD"};
  if (type <= REG_QWORD) return names[type];
  char text[24];
  std::snprintf(text, sizeof text, "REG_0x%X", type);
  return text;
}

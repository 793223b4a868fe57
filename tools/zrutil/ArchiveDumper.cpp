// ArchiveDumper: a bounds-checked walk over the archive format.
#include "ArchiveDumper.h"

#include <cstdio>
#include <cstring>

#include "Tool.h"
#include "zrutil/platform/CArchiveException.h"
#include "zrutil/platform/CodePage.h"

namespace {
constexpr int kMaxDepth = 1000;
constexpr uint64_t kMaxShown = 64;  // elements or bytes shown of one value
}  // namespace

ArchiveDumper::ArchiveDumper(std::vector<unsigned char> bytes, bool wideLengths)
    : m_bytes(std::move(bytes)), m_wide(wideLengths) {}

void ArchiveDumper::fail(int cause, const std::string& what) const {
  throw Error(m_pos, cause, what);
}

void ArchiveDumper::need(uint64_t n) const {
  if (n > m_bytes.size() - m_pos) fail(CArchiveException::endOfFile, "the data end early");
}

unsigned ArchiveDumper::u8() {
  need(1);
  return m_bytes[m_pos++];
}

unsigned ArchiveDumper::u16() {
  need(2);
  const unsigned v = m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8);
  m_pos += 2;
  return v;
}

uint32_t ArchiveDumper::u32() {
  need(4);
  uint32_t v;
  std::memcpy(&v, &m_bytes[m_pos], 4);
  m_pos += 4;
  return v;
}

uint64_t ArchiveDumper::u64() {
  need(8);
  uint64_t v;
  std::memcpy(&v, &m_bytes[m_pos], 8);
  m_pos += 8;
  return v;
}

uint64_t ArchiveDumper::length() {
  return m_wide ? u64() : u32();
}

uint64_t ArchiveDumper::count() {
  const unsigned c16 = u16();
  if (c16 != 0xFFFF) return c16;
  const uint32_t c32 = u32();
  if (c32 != 0xFFFFFFFFu) return c32;
  return u64();
}

std::string ArchiveDumper::string() {
  auto len = [this](bool& marker) -> uint64_t {
    marker = false;
    const unsigned b = u8();
    if (b < 255) return b;
    const unsigned w = u16();
    if (w == 0xFFFE) {
      marker = true;
      return 0;
    }
    if (w < 0xFFFF) return w;
    return u32();
  };
  bool marker = false;
  uint64_t n = len(marker);
  if (marker) {
    n = len(marker);
    if (marker) fail(CArchiveException::badSchema, "two string markers in a row");
    need(n * 2);
    std::u16string units(static_cast<size_t>(n), u'\0');
    std::memcpy(units.data(), &m_bytes[m_pos], static_cast<size_t>(n) * 2);
    m_pos += n * 2;
    const size_t zero = units.find(u'\0');
    if (zero != std::u16string::npos) units.resize(zero);
    return tool::utf8(units);
  }
  need(n);
  const std::u16string units = zr::platform::CodePage::ansiToUtf16(
      reinterpret_cast<const char*>(&m_bytes[m_pos]), static_cast<size_t>(n));
  m_pos += n;
  return tool::utf8(units);
}

void ArchiveDumper::hex(DumpNode& node, uint64_t from, uint64_t to) const {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (uint64_t i = from; i < to && i - from < kMaxShown; ++i) {
    if (!s.empty()) s += ' ';
    s += digits[m_bytes[i] >> 4];
    s += digits[m_bytes[i] & 15];
  }
  if (to - from > kMaxShown) s += " ...";
  node.add("bytes", to - from).add("hex", s);
}

bool ArchiveDumper::looksLikeSection(uint64_t from, uint64_t limit) const {
  if (from >= limit) return false;
  const unsigned header = m_wide ? 9 : 5;
  const unsigned count = m_bytes[from];
  uint64_t at = from + 1;
  for (unsigned i = 0; i < count; ++i) {
    if (limit - at < header) return false;
    uint64_t len = 0;
    std::memcpy(&len, &m_bytes[at + 1], m_wide ? 8 : 4);
    if (len < header || len > limit - at) return false;
    at += len;
  }
  return at == limit;
}

std::vector<ArchiveDumper::Tag> ArchiveDumper::section(uint64_t limit, DumpNode& node) {
  DumpNode& sec = node.child(DumpNode("section", m_pos));
  const unsigned n = u8();
  sec.add("tags", n);
  std::vector<Tag> tags;
  for (unsigned i = 0; i < n; ++i) {
    Tag t{};
    t.at = m_pos;
    t.tag = u8();
    t.length = length();
    t.payload = m_pos;
    const uint64_t header = t.payload - t.at;
    if (t.length < header || t.length > limit - t.at) {
      m_pos = t.at;
      fail(CArchiveException::endOfFile,
           "tag " + std::to_string(t.tag) + " claims " + std::to_string(t.length) + " bytes");
    }
    t.end = t.at + t.length;
    tags.push_back(t);
    m_pos = t.end;
  }
  return tags;
}

DumpNode ArchiveDumper::classTable(bool leadingWord) {
  DumpNode table("class-table", m_pos);
  if (leadingWord) u32();
  std::vector<std::string> names;
  std::vector<unsigned long long> schemas;
  for (int list = 0; list < 2; ++list) {
    // An archive that never mapped a class stores a 16-bit zero for each list.
    if (m_pos < m_bytes.size() && m_bytes[m_pos] == 0) {
      u16();
      continue;
    }
    DumpNode scratch;
    // The sections end where their last tag ends; the limit is the end of the data.
    auto tags = section(m_bytes.size(), scratch);
    const uint64_t after = m_pos;
    uint64_t n = 0;
    for (const Tag& t : tags) {
      m_pos = t.payload;
      if (t.tag == 1) n = count();
      if (t.tag == 2) {
        for (uint64_t i = 0; i < n; ++i) {
          if (list == 0) {
            names.push_back(string());
          } else {
            schemas.push_back(u32());
          }
        }
      }
    }
    m_pos = after;
  }
  m_classes = names;
  table.add("classes", static_cast<unsigned long long>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    DumpNode& c = table.child(DumpNode("class", 0, false));
    c.add("index", static_cast<unsigned long long>(i)).add("name", names[i]);
    if (i < schemas.size()) c.add("schema", schemas[i]);
  }
  return table;
}

DumpNode ArchiveDumper::readClassTable(const std::vector<unsigned char>& tableBytes) {
  ArchiveDumper other(tableBytes, false);
  // A stored list starts with its section's tag count, never 0; a zero first byte is the
  // leading word of writeClassTable (or, in four bytes, the two empty lists alone).
  const bool leadingWord = tableBytes.size() > 4 && tableBytes[0] == 0;
  DumpNode node = other.classTable(leadingWord);
  m_classes = other.m_classes;
  return node;
}

DumpNode ArchiveDumper::readClassTableHere() {
  return classTable();
}

bool ArchiveDumper::startsWithClassTable() const {
  return m_bytes.size() >= 6 && m_bytes[0] == 0 && m_bytes[1] == 0 && m_bytes[2] == 0 &&
         m_bytes[3] == 0;
}

DumpNode ArchiveDumper::object(int depth) {
  if (depth > kMaxDepth) fail(CArchiveException::genericException, "objects nested too deeply");
  const uint64_t at = m_pos;
  const uint32_t number = u32();
  if (number == 0) return DumpNode("null", at);
  if (number < m_objectClasses.size()) {
    DumpNode ref("reference", at);
    ref.add("number", number).add("class", m_objectClasses[number]);
    return ref;
  }
  if (m_classes.empty()) fail(CArchiveException::badClass, "an object but no class table");
  const uint32_t index = u32();
  if (index == 0 || index >= m_classes.size()) {
    m_pos -= 4;
    fail(CArchiveException::badIndex,
         "class index " + std::to_string(index) + " is not in the table");
  }
  const std::string& cls = m_classes[index];
  const uint64_t body = length();
  if (body > m_bytes.size() - m_pos)
    fail(CArchiveException::endOfFile, "the object's body is cut off");
  DumpNode node("object", at);
  node.add("number", number).add("class", cls).add("body", body);
  if (number >= m_objectClasses.size()) m_objectClasses.resize(number + 1ull, "?");
  m_objectClasses[number] = cls;
  const uint64_t end = m_pos + body;
  decodeBody(cls, end, node, depth);
  m_pos = end;
  const unsigned marker = u16();
  if (marker != 0x900D) {
    m_pos -= 2;
    fail(CArchiveException::badClass, "the end marker 0D 90 is missing");
  }
  node.add("end-marker", "0D 90");
  return node;
}

void ArchiveDumper::decodeBody(const std::string& cls, uint64_t end, DumpNode& node, int depth) {
  static const char* const kKnown[] = {"AStringArray", "AStringList", "ADWordArray", "AByteArray",
                                       "AObArray",     "AObList",     "APtrArray",   "ARoot"};
  bool known = false;
  for (const char* k : kKnown) known = known || cls == k;
  if (!known || !looksLikeSection(m_pos, end)) {
    // A class this tool does not know: its sections and their bytes, or plain bytes.
    if (looksLikeSection(m_pos, end)) {
      auto tags = section(end, node);
      DumpNode& sec = node.lastChild();
      for (const Tag& t : tags) {
        DumpNode& tn = sec.child(DumpNode("tag", t.at));
        tn.add("tag", t.tag).add("length", t.length);
        hex(tn, t.payload, t.end);
      }
    } else {
      DumpNode& raw = node.child(DumpNode("data", m_pos));
      hex(raw, m_pos, end);
    }
    return;
  }
  auto tags = section(end, node);
  DumpNode& sec = node.lastChild();
  uint64_t n = 0;
  for (const Tag& t : tags) {
    DumpNode& tn = sec.child(DumpNode("tag", t.at));
    tn.add("tag", t.tag).add("length", t.length);
    m_pos = t.payload;
    if (t.tag == 0) continue;
    if (cls == "AObList" && t.tag == 1) {
      tn.add("owns", static_cast<long long>(static_cast<int32_t>(u32())));
      tn.add("block-size", static_cast<long long>(static_cast<int32_t>(u32())));
    } else if (t.tag == 1) {
      n = count();
      tn.add("count", n);
      if (cls == "AObArray") {
        for (uint64_t i = 0; i < n; ++i) tn.child(object(depth + 1));
      }
    } else if (t.tag == 2) {
      if (cls == "AObList") {
        n = count();
        tn.add("count", n);
        for (uint64_t i = 0; i < n; ++i) tn.child(object(depth + 1));
      } else if (cls == "AStringArray" || cls == "AStringList") {
        for (uint64_t i = 0; i < n; ++i) {
          const uint64_t at = m_pos;
          const std::string s = string();
          if (i < kMaxShown) tn.child(DumpNode("string", at)).add("value", s);
        }
      } else if (cls == "ADWordArray") {
        need(n * 4);
        std::string words;
        for (uint64_t i = 0; i < n; ++i) {
          const uint32_t w = u32();
          if (i < kMaxShown) words += (words.empty() ? "" : " ") + std::to_string(w);
        }
        if (n > kMaxShown) words += " ...";
        tn.add("words", words);
      } else if (cls == "AByteArray") {
        need(n);
        hex(tn, m_pos, m_pos + n);
      }
    }
    if (m_pos > t.end) {
      m_pos = t.at;
      fail(CArchiveException::endOfFile,
           "tag " + std::to_string(t.tag) + " holds less than it claims");
    }
  }
  m_pos = end;
}

DumpNode ArchiveDumper::dumpObjects() {
  DumpNode root("objects", m_pos);
  while (m_pos < m_bytes.size()) root.child(object(0));
  return root;
}

DumpNode ArchiveDumper::dumpBody(const std::string& className) {
  DumpNode item("item", m_pos);
  item.add("class", className).add("bytes", static_cast<uint64_t>(m_bytes.size()));
  decodeBody(className, m_bytes.size(), item, 0);
  return item;
}

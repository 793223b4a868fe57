// ArchiveDumper: the report of an archive walked with the library's reader.
#include "ArchiveDumper.h"

#include "Tool.h"
#include "zrutil/archive/AArchive.h"
#include "zrutil/platform/win/CArchiveException.h"

namespace {
constexpr uint64_t kMaxShown = 64;  // elements or bytes shown of one value
}  // namespace

ArchiveDumper::ArchiveDumper(std::vector<unsigned char> bytes, bool wideLengths)
    : m_bytes(std::move(bytes)), m_reader(m_bytes.data(), m_bytes.size(), wideLengths) {}

std::string ArchiveDumper::className(uint32_t index) const {
  const auto& classes = m_reader.classes();
  // An index outside the table, for example when no class table was read, is shown as "?".
  return index < classes.size() ? tool::utf8(classes[index]) : "?";
}

void ArchiveDumper::hex(DumpNode& node, uint64_t from, uint64_t to) const {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  // At most kMaxShown bytes are rendered; for from=10 and to=100, bytes 10 to 73 are shown, then "
  // ...", while "bytes" still reports 90.
  for (uint64_t i = from; i < to && i - from < kMaxShown; ++i) {
    if (!s.empty()) s += ' ';
    s += digits[m_bytes[i] >> 4];
    s += digits[m_bytes[i] & 15];
  }
  if (to - from > kMaxShown) s += " ...";
  node.add("bytes", to - from).add("hex", s);
}

std::vector<ArchiveDumper::Tag> ArchiveDumper::section(uint64_t limit, DumpNode& node) {
  // The section node records the offset where the tag count starts.
  DumpNode& sec = node.child(DumpNode("section", m_reader.offset()));
  const unsigned n = m_reader.readTagCount();
  sec.add("tags", n);
  std::vector<Tag> tags;
  // Every tag is read before any payload is decoded, and each must end by `limit`.
  for (unsigned i = 0; i < n; ++i) tags.push_back(m_reader.readTag(limit));
  return tags;
}

namespace {
DumpNode tableNode(const AArchiveReader::ClassTable& table) {
  DumpNode node("class-table", table.at);
  node.add("classes", static_cast<unsigned long long>(table.names.size()));
  for (size_t i = 0; i < table.names.size(); ++i) {
    DumpNode& c = node.child(DumpNode("class", 0, false));
    c.add("index", static_cast<unsigned long long>(i)).add("name", tool::utf8(table.names[i]));
    // A table can carry fewer schemas than names; a class without one is reported without a
    // schema.
    if (i < table.schemas.size())
      c.add("schema", static_cast<unsigned long long>(table.schemas[i]));
  }
  return node;
}
}  // namespace

DumpNode ArchiveDumper::readClassTable(const std::vector<unsigned char>& tableBytes) {
  // A second reader over the table's own bytes; only its names are handed to m_reader, and the
  // schemas are only reported.
  AArchiveReader other(tableBytes.data(), tableBytes.size(), false);
  const AArchiveReader::ClassTable table = other.readClassTable(
      AArchiveReader::tableHasLeadingWord(tableBytes.data(), tableBytes.size()));
  m_reader.setClasses(table.names);
  return tableNode(table);
}

DumpNode ArchiveDumper::readClassTableHere() {
  const AArchiveReader::ClassTable table = m_reader.readClassTable();
  return tableNode(table);
}

DumpNode ArchiveDumper::object(int depth) {
  // The depth check comes before the header is read, so a deeply nested chain stops with a generic
  // archive cause at the current offset.
  if (depth > AArchive::kMaxObjectNesting) {
    m_reader.fail(CArchiveException::genericException, "objects nested too deeply");
  }
  const AArchiveReader::ObjectHeader h = m_reader.readObjectHeader();
  // Null and reference entries have no body and no end marker, so they return straight after the
  // header.
  if (h.kind == AArchiveReader::ObjectHeader::null) return DumpNode("null", h.at);
  if (h.kind == AArchiveReader::ObjectHeader::reference) {
    DumpNode ref("reference", h.at);
    ref.add("number", h.number).add("class", className(h.classIndex));
    return ref;
  }
  const std::string cls = className(h.classIndex);
  DumpNode node("object", h.at);
  node.add("number", h.number).add("class", cls).add("body", h.bodyLength);
  decodeBody(cls, h.end, node, depth);
  // The cursor is moved to the end that the header gives, whatever decodeBody consumed, so the end
  // marker is read where the header places it.
  m_reader.setOffset(h.end);
  m_reader.readEndMarker();
  node.add("end-marker", "0D 90");
  return node;
}

void ArchiveDumper::decodeBody(const std::string& cls, uint64_t end, DumpNode& node, int depth) {
  static const char* const kKnown[] = {"AStringArray", "AStringList", "ADWordArray", "AByteArray",
                                       "AObArray",     "AObList",     "APtrArray",   "ARoot"};
  AArchiveReader& r = m_reader;
  bool known = false;
  // Exact, case-sensitive names. A known class whose body does not look like a section falls back
  // to the generic display below.
  for (const char* k : kKnown) known = known || cls == k;
  if (!known || !r.looksLikeSection(r.offset(), end)) {
    // A class this tool does not know: its sections and their bytes, or plain bytes.
    if (r.looksLikeSection(r.offset(), end)) {
      auto tags = section(end, node);
      DumpNode& sec = node.lastChild();
      for (const Tag& t : tags) {
        DumpNode& tn = sec.child(DumpNode("tag", t.at));
        tn.add("tag", t.tag).add("length", t.length);
        hex(tn, t.payload, t.end);
      }
    } else {
      DumpNode& raw = node.child(DumpNode("data", r.offset()));
      hex(raw, r.offset(), end);
    }
    return;
  }
  // The collections' form: tag 0 the root part, tag 1 the count (a list's flags), tag 2 the
  // elements.
  auto tags = section(end, node);
  DumpNode& sec = node.lastChild();
  // The count from tag 1 is carried to tag 2 for the string, dword and byte arrays; if tag 2 comes
  // without a tag 1, n stays 0 and no elements are read.
  uint64_t n = 0;
  for (const Tag& t : tags) {
    DumpNode& tn = sec.child(DumpNode("tag", t.at));
    tn.add("tag", t.tag).add("length", t.length);
    // Each tag is read from its own payload start, so the bytes one tag leaves unread do not shift
    // the next tag.
    r.setOffset(t.payload);
    // The root part in tag 0 is reported only by its tag and length.
    if (t.tag == 0) continue;
    if (cls == "AObList" && t.tag == 1) {
      // A list's tag 1 holds two 32-bit values read as signed, not a count.
      tn.add("owns", static_cast<long long>(static_cast<int32_t>(r.readU32())));
      tn.add("block-size", static_cast<long long>(static_cast<int32_t>(r.readU32())));
    } else if (t.tag == 1) {
      n = r.readCount();
      tn.add("count", n);
      if (cls == "AObArray") {
        // An object array keeps its elements in tag 1 itself, right after the count.
        for (uint64_t i = 0; i < n; ++i) tn.child(object(depth + 1));
      }
    } else if (t.tag == 2) {
      if (cls == "AObList") {
        n = r.readCount();
        tn.add("count", n);
        for (uint64_t i = 0; i < n; ++i) tn.child(object(depth + 1));
      } else if (cls == "AStringArray" || cls == "AStringList") {
        for (uint64_t i = 0; i < n; ++i) {
          const uint64_t at = r.offset();
          const std::string s = tool::utf8(r.readString());
          // Every string is read to move the cursor past it, but only the first kMaxShown are
          // reported.
          if (i < kMaxShown) tn.child(DumpNode("string", at)).add("value", s);
        }
      } else if (cls == "ADWordArray") {
        // The room for all n words is checked before the loop starts reading.
        r.need(n * 4);
        std::string words;
        for (uint64_t i = 0; i < n; ++i) {
          const uint32_t w = r.readU32();
          if (i < kMaxShown) words += (words.empty() ? "" : " ") + std::to_string(w);
        }
        if (n > kMaxShown) words += " ...";
        tn.add("words", words);
      } else if (cls == "AByteArray") {
        r.need(n);
        hex(tn, r.offset(), r.offset() + n);
      }
    }
    // Reading past the tag's end means the payload was shorter than its length; the cursor is put
    // back at the tag so the error names the tag's offset.
    if (r.offset() > t.end) {
      r.setOffset(t.at);
      r.fail(CArchiveException::endOfFile,
             "tag " + std::to_string(t.tag) + " holds less than it claims");
    }
  }
  // The cursor is left at the body's end, whatever the tags covered.
  r.setOffset(end);
}

DumpNode ArchiveDumper::dumpObjects() {
  DumpNode root("objects", m_reader.offset());
  while (!m_reader.atEnd()) root.child(object(0));
  return root;
}

DumpNode ArchiveDumper::dumpBody(const std::string& className) {
  DumpNode item("item", m_reader.offset());
  item.add("class", className).add("bytes", static_cast<uint64_t>(m_bytes.size()));
  // The body runs to the end of all the bytes, starting at the reader's current offset.
  decodeBody(className, m_bytes.size(), item, 0);
  return item;
}

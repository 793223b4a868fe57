// AArchiveReader: the format's values, sections, objects and class table read from memory with
// every length checked against the data.
#include "zrutil/archive/AArchiveReader.h"

#include <cstring>

#include "zrutil/archive/internal/ArchiveFormat.h"
#include "zrutil/platform/text/CodePage.h"
#include "zrutil/platform/win/CArchive.h"
#include "zrutil/platform/win/CArchiveException.h"

namespace format = zr::detail::archive;

// A null data pointer forces the size to 0, so every read then fails in need() with endOfFile
// instead of touching memory.
AArchiveReader::AArchiveReader(const unsigned char* data, size_t size, bool wideLengths)
    : m_data(data), m_size(data ? size : 0), m_wide(wideLengths) {}

void AArchiveReader::setOffset(uint64_t pos) {
  // Clamping keeps the cursor at or below the size, which need() relies on when it subtracts the
  // cursor from the size.
  m_pos = pos < m_size ? pos : m_size;
}

void AArchiveReader::fail(int cause, const std::string& what) const {
  throw Error(m_pos, cause, what);
}

void AArchiveReader::need(uint64_t n) const {
  // The check subtracts instead of adding n to the cursor, so a huge n from damaged data cannot
  // wrap around and pass.
  if (n > m_size - m_pos) fail(CArchiveException::endOfFile, "the data end early");
}

unsigned AArchiveReader::readU8() {
  need(1);
  return m_data[m_pos++];
}

template <class T>
T AArchiveReader::readFixed() {
  need(sizeof(T));
  T v;
  // Copying with memcpy avoids an unaligned load, since values sit at any byte offset.
  std::memcpy(&v, m_data + m_pos, sizeof(T));  // stored little-endian, as this machine is
  m_pos += sizeof(T);
  return v;
}

unsigned AArchiveReader::readU16() {
  return readFixed<uint16_t>();
}

uint32_t AArchiveReader::readU32() {
  return readFixed<uint32_t>();
}

uint64_t AArchiveReader::readU64() {
  return readFixed<uint64_t>();
}

uint64_t AArchiveReader::readLength() {
  return m_wide ? readU64() : readU32();
}

namespace {
// The next little-endian value of T's width from `r`.
template <class T>
T next(AArchiveReader& r) {
  // The branch is chosen by T's width alone. The result is cast to T, so a signed T gets the
  // stored bits reinterpreted.
  if constexpr (sizeof(T) == 1) {
    return static_cast<T>(r.readU8());
  } else if constexpr (sizeof(T) == 2) {
    return static_cast<T>(r.readU16());
  } else if constexpr (sizeof(T) == 4) {
    return static_cast<T>(r.readU32());
  } else {
    return static_cast<T>(r.readU64());
  }
}
}  // namespace

uint64_t AArchiveReader::readCount() {
  // DecodeCount asks for each value by passing one of the type it wants, and next reads exactly
  // that type's width from this cursor.
  return CArchive::DecodeCount([this](auto v) { return next<decltype(v)>(*this); });
}

std::u16string AArchiveReader::readString() {
  auto length = [this](bool& marker) {
    return format::decodeStringLength([this](auto v) { return next<decltype(v)>(*this); }, marker);
  };
  bool marker = false;
  uint64_t n = length(marker);
  // A marker in place of a length means the text is UTF-16. The second length counts 16-bit units,
  // so 3 units need 6 bytes. A second marker in a row is rejected.
  if (marker) {
    n = length(marker);
    if (marker) fail(CArchiveException::badSchema, "two string markers in a row");
    need(n * 2);
    std::u16string units(static_cast<size_t>(n), u'\0');
    std::memcpy(units.data(), m_data + m_pos, static_cast<size_t>(n) * 2);
    m_pos += n * 2;
    // Units after the first 0 are dropped; the whole stored length has already been consumed.
    const size_t zero = units.find(u'\0');
    if (zero != std::u16string::npos) units.resize(zero);
    return units;
  }
  // In the 8-bit form the length counts bytes, and all of them go to the code-page conversion.
  need(n);
  std::u16string text = zr::platform::CodePage::ansiToUtf16(
      reinterpret_cast<const char*>(m_data + m_pos), static_cast<size_t>(n));
  m_pos += n;
  return text;
}

unsigned AArchiveReader::readTagCount() {
  return readU8();
}

AArchiveReader::Tag AArchiveReader::readTag(uint64_t limit) {
  Tag t{};
  t.at = m_pos;
  t.tag = readU8();
  t.length = readLength();
  t.payload = m_pos;
  // The header is the tag byte plus a 4- or 8-byte length, so 5 or 9 bytes. A tag at 10 with
  // length 5 and narrow lengths has an empty payload ending at 15.
  const uint64_t header = t.payload - t.at;
  if (t.length < header || t.at > limit || t.length > limit - t.at) {
    // Rewinding makes the Error report the tag's start rather than the middle of its header.
    m_pos = t.at;
    fail(CArchiveException::endOfFile,
         "tag " + std::to_string(t.tag) + " claims " + std::to_string(t.length) + " bytes");
  }
  t.end = t.at + t.length;
  // The cursor skips the payload. Callers come back to it through `payload`.
  m_pos = t.end;
  return t;
}

bool AArchiveReader::looksLikeSection(uint64_t from, uint64_t limit) const {
  if (limit > m_size) limit = m_size;
  if (from >= limit) return false;
  const unsigned header = format::tagHeaderBytes(m_wide);
  // This method walks the tags by their stored lengths alone and never moves the cursor. It is
  // true only when the last tag ends exactly at `limit`.
  const unsigned count = m_data[from];
  uint64_t at = from + 1;
  for (unsigned i = 0; i < count; ++i) {
    if (limit - at < header) return false;
    uint64_t len = 0;
    std::memcpy(&len, m_data + at + 1, format::lengthBytes(m_wide));
    if (len < header || len > limit - at) return false;
    at += len;
  }
  return at == limit;
}

bool AArchiveReader::startsWithClassTable() const {
  // This needs at least six bytes, with the first four zero.
  return m_size >= 6 && m_data[0] == 0 && m_data[1] == 0 && m_data[2] == 0 && m_data[3] == 0;
}

bool AArchiveReader::tableHasLeadingWord(const unsigned char* data, size_t size) {
  // A stored list starts with its section's tag count, never 0; a zero first byte is the
  // leading word (or, in four bytes, the two empty lists alone).
  return data && size > 4 && data[0] == 0;
}

AArchiveReader::ClassTable AArchiveReader::readClassTable(bool leadingWord) {
  ClassTable table;
  table.at = m_pos;
  if (leadingWord) readU32();
  for (int list = 0; list < 2; ++list) {
    if (m_pos < m_size && m_data[m_pos] == 0) {
      readU16();  // the list of an archive that never mapped a class
      continue;
    }
    // The sections end where their last tag ends; the limit is the end of the data.
    const unsigned n = readTagCount();
    std::vector<Tag> tags;
    // All tag headers are read first, so the cursor ends after the section. The payloads are then
    // revisited in stored order. The elements tag is read only with the count seen so far, so
    // elements stored before their count yield nothing.
    for (unsigned i = 0; i < n; ++i) tags.push_back(readTag(m_size));
    const uint64_t after = m_pos;
    uint64_t count = 0;
    for (const Tag& t : tags) {
      m_pos = t.payload;
      if (t.tag == format::kListCountTag) count = readCount();
      if (t.tag == format::kListElementsTag) {
        for (uint64_t i = 0; i < count; ++i) {
          if (list == 0) {
            table.names.push_back(readString());
          } else {
            table.schemas.push_back(readU32());
          }
        }
      }
    }
    m_pos = after;
  }
  // These names are what readObjectHeader checks class indexes against.
  m_classes = table.names;
  return table;
}

AArchiveReader::ObjectHeader AArchiveReader::readObjectHeader() {
  ObjectHeader h;
  h.at = m_pos;
  h.number = readU32();
  if (h.number == format::kNullObject) return h;
  // Numbers below the count were handed out before. A number never read itself maps to
  // kUnknownClass.
  if (h.number < m_objectCount) {
    h.kind = ObjectHeader::reference;
    const auto it = m_objectClasses.find(h.number);
    h.classIndex = it == m_objectClasses.end() ? kUnknownClass : it->second;
    return h;
  }
  if (m_classes.empty()) fail(CArchiveException::badClass, "an object but no class table");
  h.classIndex = readU32();
  if (h.classIndex == format::kNullClassIndex || h.classIndex >= m_classes.size()) {
    // Rewinding points the error at the class index.
    m_pos -= 4;
    fail(CArchiveException::badIndex,
         "class index " + std::to_string(h.classIndex) + " is not in the table");
  }
  h.bodyLength = readLength();
  if (h.bodyLength > m_size - m_pos) {
    fail(CArchiveException::endOfFile, "the object's body is cut off");
  }
  h.kind = ObjectHeader::object;
  h.body = m_pos;
  h.end = m_pos + h.bodyLength;
  m_objectClasses[h.number] = h.classIndex;
  // Adding 1ull keeps the number 0xFFFFFFFF from wrapping. A jump from count 3 to number 5 leaves
  // 3 and 4 as gaps that later references show as unknown.
  m_objectCount = h.number + 1ull;
  return h;
}

void AArchiveReader::readEndMarker() {
  if (readU16() != format::kEndMarker) {
    // Rewinding points the error at the two bytes that should have been the marker.
    m_pos -= 2;
    fail(CArchiveException::badClass, "the end marker 0D 90 is missing");
  }
}

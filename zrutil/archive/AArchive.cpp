// AArchive: strings, tagged sections, objects and the class table over the framework archive.
#include "zrutil/archive/AArchive.h"

#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "zrutil/archive/AFile.h"
#include "zrutil/archive/AStreamFile.h"
#include "zrutil/archive/internal/ArchiveFormat.h"
#include "zrutil/core/ACancelException.h"
#include "zrutil/core/ARoot.h"
#include "zrutil/core/ZRMessageBox.h"
#include "zrutil/platform/base/Diagnostics.h"
#include "zrutil/platform/text/CodePage.h"
#include "zrutil/platform/win/CFile.h"
#include "zrutil/platform/win/CMemoryException.h"

namespace format = zr::detail::archive;

static_assert(std::endian::native == std::endian::little,
              "the class table's schemas are stored little-endian as they lie in memory");

namespace {
constexpr unsigned kTooBigMessage = 13162;

// Runs `grow`, turning a failed allocation into the library's memory exception.
template <class F>
void growing(F&& grow) {
  try {
    grow();
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  }
}

// Entries of the tag stack per open section.
enum : int { kCount = 0, kCountPos = 1, kTagPos = 2, kTagsRead = 3, kEntries = 4 };

}  // namespace

int AArchive::s_nCurrentVersion = 240;

// The class table: names and schemas by index, and the index of each name. A name is its text
// up to its first 0 character.
struct AArchive::ClassTable {
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::u16string_view s) const noexcept {
      return std::hash<std::u16string_view>{}(s);
    }
  };
  std::vector<AString> names;
  std::vector<uint32_t> schemas;
  std::unordered_map<std::u16string, uint32_t, Hash, std::equal_to<>> indexes;
  // The class written last: objects of one class often follow each other, and a class's name
  // is one string for the program's life, so its characters' address finds it without hashing.
  const char16_t* lastChars = nullptr;
  uint32_t lastIndex = 0;

  uint32_t count() const { return static_cast<uint32_t>(names.size()); }
  // Maps `name` to `index`, replacing an index it had.
  void setIndex(std::u16string_view name, uint32_t index) {
    lastChars = nullptr;
    auto it = indexes.find(name);
    if (it != indexes.end()) {
      it->second = index;
    } else {
      indexes.emplace(std::u16string(name), index);
    }
  }
};

// Object number -> object for loading. Objects are numbered in the order they were first
// written, so new numbers normally arrive in order and land in `dense`; a reader that skipped
// data holding objects sees gaps, whose later numbers are kept in `sparse` so that a hostile
// number cannot make the table allocate without bound.
//
// Each entry also records who deletes the object and whether its body is still being read, so
// that a file cannot hand one object to two owners or make an object own an ancestor (itself
// included): either would make deleting what was read free an object twice or recurse.
struct AArchive::LoadTable {
  struct Entry {
    ARoot* object = nullptr;
    const void* owner = nullptr;
    bool reading = false;
  };
  std::vector<Entry> dense{Entry{}};
  std::map<uint64_t, Entry> sparse;
  uint64_t size = 1;
  // Object bodies being read, by any archive sharing the table.
  int depth = 0;

  Entry* find(uint64_t k) {
    if (k < dense.size()) return &dense[k];
    auto it = sparse.find(k);
    return it == sparse.end() ? nullptr : &it->second;
  }
  ARoot* get(uint64_t k) {
    const Entry* e = find(k);
    return e ? e->object : nullptr;
  }
  // Sets entry `k` to a fresh entry for `object`.
  void put(uint64_t k, ARoot* object) {
    if (k < dense.size()) {
      dense[k] = Entry{object};
    } else if (k == dense.size() && sparse.empty()) {
      dense.push_back(Entry{object});
    } else {
      sparse[k] = Entry{object};
    }
    if (k >= size) size = k + 1;
  }
};

namespace {
// The owner of a new object returned to a caller that is not reading an object body.
constexpr char kCallerOwns = 0;
}  // namespace

AArchive::AArchive(AFile* file, unsigned mode, int bufSize, void* buf, int version)
    : CArchive(file ? static_cast<CFile*>(*file) : nullptr, mode, bufSize, buf),
      m_pAFile(file),
      m_nVersion(version),
      m_bUnicode(version > 190 ? 1 : 0) {}

AArchive::~AArchive() = default;

int AArchive::IsUnicode() const {
  return m_bUnicode;
}

// --- primitives whose stored width differs from the compiler's --------------------------------

AArchive& AArchive::operator<<(long v) {
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    throwCause(CArchiveException::genericException);
  }
  return store(static_cast<int32_t>(v));
}

AArchive& AArchive::operator<<(unsigned long v) {
  if (v > std::numeric_limits<uint32_t>::max()) throwCause(CArchiveException::genericException);
  return store(static_cast<uint32_t>(v));
}

AArchive& AArchive::operator>>(long& v) {
  int32_t x;
  if (m_nSkip) return *this;
  load(x);
  v = x;
  return *this;
}

AArchive& AArchive::operator>>(unsigned long& v) {
  uint32_t x;
  if (m_nSkip) return *this;
  load(x);
  v = x;
  return *this;
}

unsigned long long AArchive::ReadCount() {
  if (m_nSkip) return 0;
  return CArchive::ReadCount();
}

unsigned long long AArchive::readLength() {
  if (m_b64BitLength) {
    unsigned long long v = 0;
    load(v);
    return v;
  }
  uint32_t v = 0;
  load(v);
  return v;
}

// --- positions ----------------------------------------------------------------------------

void AArchive::checkAvailable(unsigned long long bytes) {
  if (IsStoring()) return;
  if (bytes <= GetBufferedBytes()) return;
  if (bytes > GetBytesLeft()) throwBare(CArchiveException::endOfFile);
}

int AArchive::ReadElementCount(unsigned elementBytes) {
  const unsigned long long count = ReadCount();
  if (count > static_cast<unsigned long long>(std::numeric_limits<int>::max())) {
    throwBare(CArchiveException::badIndex);
  }
  checkAvailable(count * elementBytes);
  return static_cast<int>(count);
}

void AArchive::writeAt(unsigned long long pos, unsigned long long value) {
  if (m_b64BitLength) {
    writeAt(pos, &value, 8);
    return;
  }
  if (value > 0xFFFFFFFFull) {
    ZRMessageBox(kTooBigMessage, 0);
    AfxThrowCancelException();
  }
  const uint32_t v = static_cast<uint32_t>(value);
  writeAt(pos, &v, 4);
}

void AArchive::writeAt(unsigned long long pos, const void* data, unsigned size) {
  if (!data || size == 0) return;
  PatchAt(pos, data, size);
}

// --- strings ------------------------------------------------------------------------------

namespace {
// The number of UTF-16 units at `from` (any alignment, `n` of them) before the first 0 unit, or
// `n` when there is none. With kCopy those units are also copied to `to` (any alignment, room
// for `n` units) in the same pass, so that a short string is read once.
template <bool kCopy>
inline size_t unitsBeforeZero(void* to, const void* from, size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  const auto* p = static_cast<const unsigned char*>(from);
  size_t i = 0;
#if defined(__SSE2__)
  // Eight units per step: stored strings rarely hold a 0, so the whole text is looked at.
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
    const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, zero)));
    // Units after a 0 are copied too: they lie within the `n` the target has room for.
    if constexpr (kCopy) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * i), v);
    if (m) return i + static_cast<size_t>(std::countr_zero(m)) / 2;
  }
#endif
  for (; i < n; ++i) {
    if ((p[2 * i] | p[2 * i + 1]) == 0) return i;
    if constexpr (kCopy) {
      d[2 * i] = p[2 * i];
      d[2 * i + 1] = p[2 * i + 1];
    }
  }
  return n;
}
}  // namespace

void AArchive::writeStringLength(unsigned long long n) {
  format::encodeStringLength([this](auto v) { store(v); }, n);
}

unsigned long long AArchive::readStringLength(bool& marker) {
  return format::decodeStringLength(
      [this](auto v) {
        load(v);
        return v;
      },
      marker);
}

AArchive& operator<<(AArchive& ar, const AString& s) {
  if (ar.IsLoading()) ar.throwCause(CArchiveException::readOnly);
  const char16_t* text = s.GetString();
  if (ar.IsUnicode()) {
    // The stored text ends at the first 0 character. Short strings, the common case, go into
    // the buffer in one step: the marker (FF FEFF), a one-byte length and the units, found
    // and copied in one pass.
    const auto length = static_cast<size_t>(s.GetLength());
    unsigned char* out;
    if (length < format::kStringLength16 &&
        (out = ar.Reserve(static_cast<unsigned>(4 + length * sizeof(char16_t)))) != nullptr) {
      const size_t n = unitsBeforeZero<true>(out + 4, text, length);
      out[0] = 0xFF;
      out[1] = 0xFE;
      out[2] = 0xFF;
      out[3] = static_cast<unsigned char>(n);
      ar.Commit(static_cast<unsigned>(4 + n * sizeof(char16_t)));
      return ar;
    }
    const size_t n = unitsBeforeZero<false>(nullptr, text, length);
    const size_t bytes = n * sizeof(char16_t);
    ar << format::kStringLength16 << format::kUnicodeMarker;
    ar.writeStringLength(n);
    ar.Write(text, static_cast<unsigned>(bytes));
  } else {
    // 8-bit archives hold the ANSI code page, the same one that reading decodes; the text
    // ends at its first 0 character.
    const size_t length = static_cast<size_t>(s.GetLength());
    const char16_t* zero = std::char_traits<char16_t>::find(text, length, u'\0');
    const std::string bytes =
        zr::platform::CodePage::utf16ToAnsi(text, zero ? static_cast<size_t>(zero - text) : length);
    ar.writeStringLength(bytes.size());
    ar.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
  }
  return ar;
}

namespace {
// Sets `s` to the `n` UTF-16 units at `units` (any alignment), up to the first 0 unit.
void assignUnits(AString& s, const unsigned char* units, size_t n) {
  char16_t* buf = s.GetBufferSetLength(static_cast<int>(n));
  s.ReleaseBuffer(static_cast<int>(unitsBeforeZero<true>(buf, units, n)));
}
}  // namespace

AArchive& operator>>(AArchive& ar, AString& s) {
  if (ar.m_nSkip) return ar;
  if (ar.IsStoring()) ar.throwCause(CArchiveException::writeOnly);
  // Short Unicode strings that lie whole in the buffer are taken from it in one step: the
  // marker (FF FEFF), a one-byte length and the units.
  const unsigned char* in = ar.Peek(4);
  if (in && in[0] == 0xFF && in[1] == 0xFE && in[2] == 0xFF && in[3] < format::kStringLength16 &&
      ar.Peek(4 + 2 * static_cast<unsigned>(in[3]))) {
    const unsigned n = in[3];
    assignUnits(s, in + 4, n);
    ar.Consume(4 + 2 * n);
    return ar;
  }
  bool marker = false;
  unsigned long long n = ar.readStringLength(marker);
  if (marker) {
    n = ar.readStringLength(marker);
    // A second marker in a row is not a string.
    if (marker) AfxThrowArchiveException(CArchiveException::badSchema);
    ar.checkAvailable(n * 2);
    if (n > static_cast<unsigned long long>(std::numeric_limits<int>::max() / 2)) {
      AfxThrowArchiveException(CArchiveException::endOfFile);
    }
    std::vector<unsigned char> units(static_cast<size_t>(n) * 2);
    const unsigned bytes = static_cast<unsigned>(units.size());
    if (ar.Read(units.data(), bytes) != bytes) {
      AfxThrowArchiveException(CArchiveException::endOfFile);
    }
    assignUnits(s, units.data(), static_cast<size_t>(n));
  } else {
    ar.checkAvailable(n);
    std::string bytes(static_cast<size_t>(n), '\0');
    if (ar.Read(bytes.data(), static_cast<unsigned>(n)) != n) {
      AfxThrowArchiveException(CArchiveException::endOfFile);
    }
    s = AString::fromLocal8Bit(bytes.c_str());  // the ANSI code page
  }
  return ar;
}

// --- tagged sections ----------------------------------------------------------------------

AArchive& AArchive::TagStart() {
  if (m_nDepth >= kMaxOpenSections * kEntries) throwBare(CArchiveException::genericException);
  const size_t base = static_cast<size_t>(m_nDepth);
  if (m_tagStack.size() < base + kEntries) m_tagStack.resize(base + kEntries, 0);
  unsigned long long* sec = &m_tagStack[base];
  sec[kCountPos] = getCurrentPosition();
  sec[kTagPos] = 0;
  sec[kTagsRead] = 0;
  if (IsStoring()) {
    sec[kCount] = 0;
    *this << static_cast<unsigned char>(0);
  } else {
    unsigned char count = 0;
    if (!m_nSkip) load(count);
    sec[kCount] = count;
    sec[kTagPos] = sec[kCountPos] + 1;
  }
  m_nDepth = static_cast<int16_t>(m_nDepth + kEntries);
  return *this;
}

AArchive& AArchive::Tag(unsigned char tag) {
  if (IsLoading()) {
    GetTag(tag);
    return *this;
  }
  if (m_nDepth < kEntries) throwCause(CArchiveException::genericException);
  unsigned long long* sec = &m_tagStack[static_cast<size_t>(m_nDepth - kEntries)];
  // The section's tag count is stored in one byte.
  if (sec[kCount] >= 255) throwCause(CArchiveException::genericException);
  const unsigned long long p = getCurrentPosition();
  if (sec[kTagPos]) writeAt(sec[kTagPos] + 1, p - sec[kTagPos]);
  ++sec[kCount];
  sec[kTagPos] = p;
  *this << tag;
  if (m_b64BitLength) {
    *this << 0ull;
  } else {
    *this << 0u;
  }
  return *this;
}

int AArchive::GetTag(unsigned char tag) {
  if (IsStoring()) throwCause(CArchiveException::writeOnly);
  if (m_nDepth < kEntries) throwCause(CArchiveException::genericException);
  if (m_nSkip && m_nSkip != static_cast<unsigned short>(m_nDepth)) return 0;
  m_nSkip = 0;
  unsigned long long* sec = &m_tagStack[static_cast<size_t>(m_nDepth - kEntries)];
  if (getCurrentPosition() != sec[kTagPos]) SetPosition(sec[kTagPos]);
  auto readHeader = [&](unsigned char& t) {
    load(t);
    const unsigned long long length = readLength();
    ++sec[kTagsRead];
    sec[kTagPos] += length;
  };
  unsigned char t = 0;
  if (tag == 255) {
    while (sec[kTagsRead] < sec[kCount]) {
      readHeader(t);
      SetPosition(sec[kTagPos]);
    }
    return 1;
  }
  for (unsigned long long examined = 0; examined < sec[kCount]; ++examined) {
    if (sec[kTagsRead] == sec[kCount]) {
      sec[kTagPos] = sec[kCountPos] + 1;
      sec[kTagsRead] = 0;
      SetPosition(sec[kTagPos]);
    }
    readHeader(t);
    if (t == tag) return 1;
    SetPosition(sec[kTagPos]);
  }
  m_nSkip = static_cast<unsigned short>(m_nDepth);
  return 0;
}

AArchive& AArchive::TagEnd() {
  if (m_nDepth < kEntries) throwCause(CArchiveException::genericException);
  if (IsStoring()) {
    unsigned long long* sec = &m_tagStack[static_cast<size_t>(m_nDepth - kEntries)];
    if (sec[kTagPos]) writeAt(sec[kTagPos] + 1, getCurrentPosition() - sec[kTagPos]);
    const unsigned char count = static_cast<unsigned char>(sec[kCount] & 0xFF);
    writeAt(sec[kCountPos], &count, 1);
  } else {
    GetTag(255);
  }
  if (m_nSkip == static_cast<unsigned short>(m_nDepth)) m_nSkip = 0;
  m_nDepth = static_cast<int16_t>(m_nDepth - kEntries);
  return *this;
}

// --- class table --------------------------------------------------------------------------

AArchive::ClassTable& AArchive::classTable() {
  if (!m_pClassTable) {
    m_pClassTable = std::make_shared<ClassTable>();
    mapClass(format::kNullClassName, 0);
  }
  return *m_pClassTable;
}

void AArchive::mapClass(const char16_t* name, unsigned int schema) {
  ClassTable& table = m_pClassTable ? *m_pClassTable : classTable();
  if (table.count() >= format::kMaxClassCount) throwBare(CArchiveException::badIndex);
  growing([&] {
    table.setIndex(name, table.count());
    table.names.emplace_back(name);
    table.schemas.push_back(schema);
  });
}

void AArchive::myWriteClass(const ARoot* object) {
  const AString& name = object->getClassName();
  ClassTable& table = classTable();
  const char16_t* chars = name.GetString();
  uint32_t index;
  if (chars == table.lastChars && table.names[table.lastIndex] == chars) {
    index = table.lastIndex;
  } else {
    // The table knows a name by its text up to the first 0 character.
    const std::u16string_view key(chars);
    const auto it = table.indexes.find(key);
    if (it != table.indexes.end()) {
      index = it->second;
    } else {
      index = table.count();
      mapClass(chars, 0);
    }
    table.lastChars = chars;
    table.lastIndex = index;
  }
  *this << static_cast<unsigned int>(index);
}

AString AArchive::myReadClass() {
  if (!m_pClassTable || m_pClassTable->names.empty()) throwBare(CArchiveException::badClass);
  ClassTable& table = *m_pClassTable;
  unsigned int index = 0;
  load(index);
  if (index == format::kNullClassIndex || index >= table.names.size() ||
      index >= table.schemas.size()) {
    throwBare(CArchiveException::badIndex);
  }
  SetObjectSchema(table.schemas[index]);
  return table.names[index];
}

// The two lists of the class table take the collections' archive form (a string array and a
// word array); the archive writes and reads that form itself, step for step as they do.

void AArchive::writeClassList(const ClassTable& table, bool names) {
  TagStart();
  Tag(format::kListRootTag);
  Tag(format::kListCountTag);
  WriteCount(names ? table.names.size() : table.schemas.size());
  Tag(format::kListElementsTag);
  if (names) {
    for (const AString& name : table.names) *this << name;
  } else {
    Write(table.schemas.data(), static_cast<unsigned>(table.schemas.size() * sizeof(uint32_t)));
  }
  TagEnd();
}

void AArchive::readClassList(ClassTable& table, bool names) {
  // An archive that never mapped a class stores a 16-bit zero for each list. A stored list
  // always has tags, so its first byte is not zero and the two forms are told apart here;
  // otherwise the second zero would be taken for the start of what follows the table.
  const unsigned long long at = getCurrentPosition();
  unsigned short empty = 1;
  load(empty);
  if (empty == format::kEmptyClassList && !m_nSkip) return;
  SetPosition(at);
  TagStart();
  Tag(format::kListRootTag);
  if (names) {
    if (GetTag(format::kListCountTag)) {
      const int count = ReadElementCount(1);
      growing([&] { table.names.resize(static_cast<size_t>(count)); });
    }
    Tag(format::kListElementsTag);
    if (!isSkipping()) {
      for (AString& name : table.names) *this >> name;
    }
  } else {
    Tag(format::kListCountTag);
    const int count = ReadElementCount(sizeof(uint32_t));
    growing([&] { table.schemas.assign(static_cast<size_t>(count), 0); });
    Tag(format::kListElementsTag);
    if (!isSkipping() && count != 0) {
      const unsigned bytes = static_cast<unsigned>(count * sizeof(uint32_t));
      if (Read(table.schemas.data(), bytes) != bytes) {
        AfxThrowArchiveException(CArchiveException::endOfFile);
      }
    }
  }
  TagEnd();
}

int AArchive::writeClassTable() {
  if (IsLoading()) throwCause(CArchiveException::readOnly);
  *this << format::kClassTableLead;
  if (!m_pClassTable) {
    *this << format::kEmptyClassList << format::kEmptyClassList;
  } else {
    writeClassList(*m_pClassTable, true);
    writeClassList(*m_pClassTable, false);
  }
  return 1;
}

int AArchive::readClassTable() {
  if (IsStoring()) throwCause(CArchiveException::writeOnly);
  unsigned int unused = 0;
  load(unused);
  auto table = std::make_shared<ClassTable>();
  readClassList(*table, true);
  readClassList(*table, false);
  growing([&] {
    for (uint32_t i = 0; i < table->count(); ++i) {
      table->setIndex(std::u16string_view(table->names[i].GetString()), i);
    }
  });
  m_pClassTable = std::move(table);
  return 1;
}

int AArchive::getClassCount() const {
  return m_pClassTable ? static_cast<int>(m_pClassTable->names.size()) : 0;
}

AString AArchive::getClassName(int index) const {
  if (!m_pClassTable || index < 0 || static_cast<size_t>(index) >= m_pClassTable->names.size()) {
    return AString();
  }
  return m_pClassTable->names[static_cast<size_t>(index)];
}

AString AArchive::getClassID(const ARoot* object) const {
  return object ? object->getClassName() : AString(u"NULL");
}

// --- objects ------------------------------------------------------------------------------

void AArchive::myMapObject(const CObject* object, unsigned long number) {
  setObjectNumber(object, static_cast<uint32_t>(number));
}

int AArchive::torviWriteObject(const ARoot* object) {
  uint32_t number = 0;
  const bool added = mapObjectNumber(object, number);  // null is 0
  *this << static_cast<unsigned int>(number);
  if (!added) return 1;
  myWriteClass(object);
  const unsigned long long p = getCurrentPosition();
  if (m_b64BitLength) {
    *this << 0ull;
  } else {
    *this << 0u;
  }
  // The object writes itself through a non-const interface; writing does not change it.
  if (!const_cast<ARoot*>(object)->torviSerialize(*this)) throwBare(CArchiveException::badClass);
  writeAt(p, getCurrentPosition() - p - lengthSize());
  *this << format::kEndMarker;
  return 1;
}

AArchive::LoadTable& AArchive::loadTable() {
  if (!m_pLoadTable) m_pLoadTable = std::make_shared<LoadTable>();
  return *m_pLoadTable;
}

void AArchive::discardCreated(size_t start, size_t adoptedStart) {
  // Containers let go of their elements first, so that every object below is deleted exactly
  // once whoever held it; objects deleted by their owners are recorded by the log.
  for (size_t i = start; i < m_created.size(); ++i) {
    ARoot* object = m_created[i].first;
    if (m_destroyed.count(object)) continue;
    object->releaseElements();
  }
  std::unordered_set<const ARoot*>* previous = zr::detail::exchangeDestroyedLog(&m_destroyed);
  for (size_t i = start; i < m_created.size(); ++i) {
    ARoot* object = m_created[i].first;
    if (!m_destroyed.count(object)) delete object;
  }
  zr::detail::exchangeDestroyedLog(previous);
  LoadTable& table = loadTable();
  for (size_t i = start; i < m_created.size(); ++i) table.put(m_created[i].second, nullptr);
  m_created.resize(start);
  // Objects read before that a discarded container adopted belong to nobody again.
  for (size_t i = adoptedStart; i < m_adopted.size(); ++i) {
    if (LoadTable::Entry* e = table.find(m_adopted[i])) e->owner = nullptr;
  }
  m_adopted.resize(adoptedStart);
}

void AArchive::adopt(uint64_t number, const void* owner) {
  LoadTable::Entry* e = loadTable().find(number);
  if (!e || !e->object || e->owner == owner) return;
  if (e->reading || e->owner) throwBare(CArchiveException::badIndex);
  if (m_nReadDepth > 0) m_adopted.push_back(number);
  e->owner = owner;
}

ARoot* AArchive::torviReadObject() {
  return readObject(nullptr);
}

ARoot* AArchive::torviReadOwnedObject(const void* owner) {
  return readObject(owner);
}

ARoot* AArchive::readObject(const void* owner) {
  if (m_nSkip) return nullptr;
  if (IsStoring()) throwCause(CArchiveException::writeOnly);
  LoadTable& table = loadTable();
  unsigned int number = 0;
  load(number);
  if (number < table.size) {
    if (owner) adopt(number, owner);
    return table.get(number);
  }

  const AString name = myReadClass();
  const unsigned long long length = readLength();
  const unsigned long long p = getCurrentPosition();
  if (m_nReadDepth >= kMaxObjectNesting) throwBare(CArchiveException::genericException);
  ARoot* object = createObject(name);
  if (!object) {
    // The exception cannot carry the name; the diagnostic line says which class it was.
    zr::platform::DiagnosticSink::report("archive: class \"" + std::string(name.toUtf8()) +
                                         "\" is not known to the class factory");
    throwBare(CArchiveException::badClass);
  }
  if (!m_destroyed.empty()) m_destroyed.erase(object);
  const size_t start = m_created.size();
  const size_t adoptedStart = m_adopted.size();
  m_created.emplace_back(object, number);
  table.put(number, object);
  table.find(number)->reading = true;

  ++m_nReadDepth;
  ++table.depth;
  try {
    if (!object->torviSerialize(*this)) throwBare(CArchiveException::badClass);
    SetObjectSchema(0xFFFFFFFFu);
    if (m_nSkip) throwBare(CArchiveException::badClass);
    unsigned short marker = 0;
    load(marker);
    if (marker != format::kEndMarker) {
      // A reader that read less than was written finds the marker further on.
      if (getCurrentPosition() - 2 - p == length) throwBare(CArchiveException::badClass);
      int words = 0;
      for (; words < format::kRecoveryWords; ++words) {
        load(marker);
        if (marker == format::kEndMarker) break;
      }
      if (words == format::kRecoveryWords) throwBare(CArchiveException::badClass);
    }
  } catch (...) {
    --m_nReadDepth;
    --table.depth;
    SetObjectSchema(0xFFFFFFFFu);
    discardCreated(start, adoptedStart);
    if (m_nReadDepth == 0) m_destroyed.clear();
    throw;
  }
  --m_nReadDepth;
  --table.depth;
  LoadTable::Entry& entry = *table.find(number);
  entry.reading = false;
  if (owner) {
    entry.owner = owner;
  } else if (table.depth == 0) {
    entry.owner = &kCallerOwns;
  }
  if (m_nReadDepth == 0) {
    // The objects now belong to the caller.
    m_created.clear();
    m_adopted.clear();
    m_destroyed.clear();
  }
  return object;
}

AArchive& operator<<(AArchive& ar, const ARoot* object) {
  if (object && object->shouldConvertToOutline(ar.getVersion())) {
    std::unique_ptr<ARoot> copy(object->duplicate());
    ARoot* substitute = copy ? copy->convertToOutline() : nullptr;
    if (substitute) ar.m_substitutes.emplace_back(substitute);
    ar.torviWriteObject(substitute);
    return ar;
  }
  ar.torviWriteObject(object);
  return ar;
}

AArchive& operator>>(AArchive& ar, ARoot*& object) {
  object = ar.torviReadObject();
  return ar;
}

// --- sharing tables -----------------------------------------------------------------------

void AArchive::clone(const AArchive& src) {
  m_pDocument = src.m_pDocument;
  m_pClassTable = src.m_pClassTable;
  m_pStoreMap = src.m_pStoreMap;
  m_pLoadTable = src.m_pLoadTable;
  m_b64BitLength = src.m_b64BitLength;
  m_bUnicode = src.m_bUnicode;
  m_nVersion = src.m_nVersion;
}

void AArchive::unclone(AArchive& dst) {
  dst.m_pClassTable = std::move(m_pClassTable);
  dst.m_pStoreMap = std::move(m_pStoreMap);
  dst.m_pLoadTable = std::move(m_pLoadTable);
  dst.m_bUnicode = m_bUnicode;
  for (auto& substitute : m_substitutes) dst.m_substitutes.push_back(std::move(substitute));
  m_substitutes.clear();
  m_pClassTable.reset();
  m_pStoreMap.reset();
  m_pLoadTable.reset();
  dst.m_nSkip = m_nSkip;
}

// --- streams ------------------------------------------------------------------------------

namespace {
AStreamFile* streamFileOf(AFile* file) {
  return dynamic_cast<AStreamFile*>(file);
}
}  // namespace

void AArchive::attachStream(IStream* stream) {
  AStreamFile* file = streamFileOf(m_pAFile);
  if (!file) throwCause(CArchiveException::genericException);
  Flush();
  file->Attach(stream);
  SyncPosition();
}

IStream* AArchive::detachStream() {
  AStreamFile* file = streamFileOf(m_pAFile);
  if (!file) throwCause(CArchiveException::genericException);
  Flush();
  return file->Detach();
}

int AArchive::createStream(IStorage* storage, const char16_t* name, unsigned long mode,
                           AFileException* error) {
  AStreamFile* file = streamFileOf(m_pAFile);
  if (!file) return 0;
  Flush();
  const int ok = file->CreateStream(storage, name, static_cast<unsigned>(mode), error);
  SyncPosition(ok != 0);
  return ok;
}

int AArchive::openStream(IStorage* storage, const char16_t* name, unsigned long mode,
                         AFileException* error) {
  AStreamFile* file = streamFileOf(m_pAFile);
  if (!file) return 0;
  Flush();
  const int ok = file->OpenStream(storage, name, static_cast<unsigned>(mode), error);
  SyncPosition(ok != 0);
  return ok;
}

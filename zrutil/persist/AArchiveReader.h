// AArchiveReader: a bounds-checked cursor over the bytes of a stored archive, for tools that
// show what an archive holds without the classes that wrote it. It reads the format's values
// (numbers, counts, lengths, strings), tagged sections, object headers and their end markers,
// and the class table; what an object's sections hold is for the caller to decode. Damaged data
// raise AArchiveReader::Error with the offset where the value starts and the archive cause.
//
//   AArchiveReader r(bytes.data(), bytes.size(), false);
//   if (r.startsWithClassTable()) r.readClassTable();
//   while (!r.atEnd()) {
//     const AArchiveReader::ObjectHeader h = r.readObjectHeader();
//     if (h.kind == AArchiveReader::ObjectHeader::object) { r.setOffset(h.end); r.readEndMarker();
//     }
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "zrutil/platform/ZRExport.h"

class ZR_API AArchiveReader {
 public:
  /// Where and why reading stopped: `cause` is a CArchiveException cause.
  struct ZR_API Error : std::runtime_error {
    Error(uint64_t at, int why, const std::string& what)
        : std::runtime_error(what), offset(at), cause(why) {}
    uint64_t offset;
    int cause;
  };

  /// One tag of a section: where its header starts, its stored length (header included),
  /// where its payload starts and where it ends.
  struct Tag {
    unsigned tag;
    uint64_t at;
    uint64_t length;
    uint64_t payload;
    uint64_t end;
  };

  /// A stored class table: the names (index 0 being "NULL") and the schemas.
  struct ClassTable {
    uint64_t at = 0;
    std::vector<std::u16string> names;
    std::vector<uint32_t> schemas;
  };

  /// What an object reference holds. For a new object the body runs from `body` to `end`,
  /// after which the end marker follows.
  struct ObjectHeader {
    enum Kind { null, reference, object };
    Kind kind = null;
    uint64_t at = 0;
    uint32_t number = 0;
    /// The object's class in the class table; kUnknownClass for a reference to a number that
    /// was never read (a gap).
    uint32_t classIndex = 0;
    uint64_t bodyLength = 0;
    uint64_t body = 0;
    uint64_t end = 0;
  };
  static constexpr uint32_t kUnknownClass = 0xFFFFFFFFu;

  /// A cursor over `size` bytes at `data`, which must outlive it. `wideLengths`: tag and body
  /// lengths take eight bytes.
  AArchiveReader(const unsigned char* data, size_t size, bool wideLengths);

  const unsigned char* data() const { return m_data; }
  size_t size() const { return m_size; }
  uint64_t offset() const { return m_pos; }
  /// Moves to `pos` (at most the size).
  void setOffset(uint64_t pos);
  bool atEnd() const { return m_pos >= m_size; }

  /// Raises Error at the current offset.
  [[noreturn]] void fail(int cause, const std::string& what) const;
  /// Raises endOfFile ("the data end early") unless `n` bytes remain.
  void need(uint64_t n) const;

  unsigned readU8();
  unsigned readU16();
  uint32_t readU32();
  uint64_t readU64();
  /// A tag or body length: four or eight bytes.
  uint64_t readLength();
  /// A count in the framework's encoding.
  uint64_t readCount();
  /// A string in either form. UTF-16 text ends at its first 0 unit; 8-bit text, in the ANSI
  /// code page, is converted whole.
  std::u16string readString();

  /// Reads a section's tag count.
  unsigned readTagCount();
  /// Reads the header of one tag of a section and moves to the tag's end; a length shorter
  /// than the header or reaching beyond `limit` raises endOfFile.
  Tag readTag(uint64_t limit);
  /// True when the bytes from `from` to `limit` are exactly one section whose tags fit.
  bool looksLikeSection(uint64_t from, uint64_t limit) const;

  /// True when the data start like a stored class table (a 32-bit zero).
  bool startsWithClassTable() const;
  /// True when a class table stored on its own at `data` starts with writeClassTable's leading
  /// word rather than with the two lists alone (as the settings store keeps it).
  static bool tableHasLeadingWord(const unsigned char* data, size_t size);
  /// Reads a class table and makes its names the classes objects refer to.
  ClassTable readClassTable(bool leadingWord = true);
  /// Makes `names` the classes objects refer to (a table read elsewhere).
  void setClasses(std::vector<std::u16string> names) { m_classes = std::move(names); }
  const std::vector<std::u16string>& classes() const { return m_classes; }

  /// Reads an object's number and, for a new object, its class index and body length, which
  /// must fit in the data; the object's class is remembered for later references. The cursor
  /// is left at the start of the body.
  ObjectHeader readObjectHeader();
  /// Reads an object's end marker (badClass when it is missing).
  void readEndMarker();

 private:
  /// The next value of T's width (little-endian), after checking the bytes are there.
  template <class T>
  T readFixed();

  const unsigned char* m_data;
  size_t m_size;
  bool m_wide;
  uint64_t m_pos = 0;
  std::vector<std::u16string> m_classes;
  // Objects are numbered in the order they were written: numbers below the count are
  // references, to the class kept here or, for numbers skipped, to an unknown one.
  uint64_t m_objectCount = 1;
  std::unordered_map<uint32_t, uint32_t> m_objectClasses;
};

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
/// \file
/// \ingroup layer_archive

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "zrutil/platform/base/ZRExport.h"

/// A bounds-checked cursor over the bytes of a stored archive, for tools that show what an
/// archive holds without the classes that wrote it. It never owns the bytes; damaged data throw
/// AArchiveReader::Error (by value) with the offset where the bad value starts.
/// \ingroup layer_archive
class ZR_API AArchiveReader {
 public:
  /// Where and why reading stopped: `cause` is a CArchiveException cause.
  struct ZR_API Error : std::runtime_error {
    /// An error at offset `at` with CArchiveException cause `why`; `what` is the description.
    Error(uint64_t at, int why, const std::string& what)
        : std::runtime_error(what), offset(at), cause(why) {}
    /// Offset in the data where the failing value starts.
    uint64_t offset;
    /// The CArchiveException cause (endOfFile, badClass, badIndex, ...).
    int cause;
  };

  /// One tag of a section: where its header starts, its stored length (header included),
  /// where its payload starts and where it ends.
  struct Tag {
    /// The tag number (0 to 255).
    unsigned tag;
    /// Offset of the tag's header.
    uint64_t at;
    /// The stored length, header included.
    uint64_t length;
    /// Offset of the payload, just after the header.
    uint64_t payload;
    /// Offset just past the tag: at + length.
    uint64_t end;
  };

  /// A stored class table: the names (index 0 being "NULL") and the schemas.
  struct ClassTable {
    /// Offset where the table starts.
    uint64_t at = 0;
    /// The class names, by class index.
    std::vector<std::u16string> names;
    /// The schema numbers, in the same order as the names.
    std::vector<uint32_t> schemas;
  };

  /// What an object reference holds. For a new object the body runs from `body` to `end`,
  /// after which the end marker follows.
  struct ObjectHeader {
    /// What the reference holds: `null` (only the number 0 is stored), `reference` (an object
    /// stored earlier, by its number) or `object` (a new object: class index, body length, body
    /// and end marker follow).
    enum Kind { null, reference, object };
    /// Which of the three kinds this reference is.
    Kind kind = null;
    /// Offset where the reference starts.
    uint64_t at = 0;
    /// The object's number (0 for null).
    uint32_t number = 0;
    /// The object's class in the class table; kUnknownClass for a reference to a number that
    /// was never read (a gap).
    uint32_t classIndex = 0;
    /// A new object's body length in bytes; 0 otherwise.
    uint64_t bodyLength = 0;
    /// Offset of a new object's body; 0 otherwise.
    uint64_t body = 0;
    /// Offset just past a new object's body, where its end marker starts; 0 otherwise.
    uint64_t end = 0;
  };
  /// ObjectHeader::classIndex of a reference whose object was never read.
  static constexpr uint32_t kUnknownClass = 0xFFFFFFFFu;

  /// A cursor over `size` bytes at `data`, which must outlive it. `wideLengths`: tag and body
  /// lengths take eight bytes.
  AArchiveReader(const unsigned char* data, size_t size, bool wideLengths);

  /// The bytes given to the constructor.
  const unsigned char* data() const { return m_data; }
  /// The number of bytes (0 when the data pointer was null).
  size_t size() const { return m_size; }
  /// The cursor: the offset of the next byte to read.
  uint64_t offset() const { return m_pos; }
  /// Moves to `pos` (at most the size).
  void setOffset(uint64_t pos);
  /// True when no byte is left to read.
  bool atEnd() const { return m_pos >= m_size; }

  /// Raises Error at the current offset.
  [[noreturn]] void fail(int cause, const std::string& what) const;
  /// Raises endOfFile ("the data end early") unless `n` bytes remain.
  void need(uint64_t n) const;

  /// The next byte; endOfFile when none is left.
  unsigned readU8();
  /// The next two bytes, little-endian; endOfFile when they are not there.
  unsigned readU16();
  /// The next four bytes, little-endian; endOfFile when they are not there.
  uint32_t readU32();
  /// The next eight bytes, little-endian; endOfFile when they are not there.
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
  /// The class names objects refer to, by class index; empty before a table is known.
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

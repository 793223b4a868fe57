// The stored archive format, described once for the archive that writes and reads it
// (AArchive) and the cursor that walks stored bytes (AArchiveReader). Every number is
// little-endian.
//
//   count          CArchive::DecodeCount: u16 below FFFF; else FFFF and u32 below FFFFFFFF;
//                  else FFFF, FFFFFFFF and u64
//   length         u32, or u64 in an archive with 64-bit lengths
//   string length  u8 below FF; else FF and u16 below FFFE; else FF, FFFF and u32
//   string         8-bit (ANSI code page): length, bytes. UTF-16: FF FEFF (the marker in place
//                  of a length), length in units, units. The text ends at its first 0.
//   section        u8 tag count, then each tag: u8 tag, length (of the tag's header and
//                  payload), payload
//   object         u32 number: 0 null; a number read before: a reference; else a new object:
//                  u32 class index (0 is "NULL"), body length, body, u16 end marker 900D
//   class table    u32 0, then the class names and the schemas. Each list is u16 0 when no
//                  class was mapped, else a section: tag 0 empty, tag 1 the count, tag 2 the
//                  strings, or the u32 schemas as one block.
#pragma once

#include <cstdint>

namespace zr::detail::archive {

inline constexpr uint16_t kEndMarker = 0x900D;
inline constexpr uint16_t kUnicodeMarker = 0xFFFE;
// A string length that does not fit in the byte before it.
inline constexpr uint8_t kStringLength16 = 0xFF;
inline constexpr uint16_t kStringLength32 = 0xFFFF;
// Object number of a null object; class index and name of the class table's first entry.
inline constexpr uint32_t kNullObject = 0;
inline constexpr uint32_t kNullClassIndex = 0;
inline constexpr char16_t kNullClassName[] = u"NULL";
// The class table's first word, and the form of a list that holds nothing.
inline constexpr uint32_t kClassTableLead = 0;
inline constexpr uint16_t kEmptyClassList = 0;
// Tags of a class-table list (the collections' own form).
inline constexpr unsigned char kListRootTag = 0;
inline constexpr unsigned char kListCountTag = 1;
inline constexpr unsigned char kListElementsTag = 2;
// Largest number of classes in a table.
inline constexpr uint32_t kMaxClassCount = 0x3FFFFFFEu;
// Words a reader that read less of an object's body than was written searches for the end
// marker.
inline constexpr int kRecoveryWords = 100;

/// Bytes of a length field.
constexpr unsigned lengthBytes(bool wide) {
  return wide ? 8u : 4u;
}
/// Bytes of a tag's header: the tag and its length.
constexpr unsigned tagHeaderBytes(bool wide) {
  return 1u + lengthBytes(wide);
}

/// Reads a string length through `next(T{})`, which returns the next little-endian T;
/// `marker` is set (and 0 returned) when the UTF-16 marker stands in its place.
template <class Next>
uint64_t decodeStringLength(Next&& next, bool& marker) {
  marker = false;
  const uint8_t b = next(uint8_t{});
  if (b != kStringLength16) return b;
  const uint16_t w = next(uint16_t{});
  if (w == kUnicodeMarker) {
    marker = true;
    return 0;
  }
  if (w != kStringLength32) return w;
  return next(uint32_t{});
}

/// Writes string length `n` through `put(v)`, which stores v little-endian in its own width.
template <class Put>
void encodeStringLength(Put&& put, uint64_t n) {
  if (n < kStringLength16) {
    put(static_cast<uint8_t>(n));
  } else if (n < kUnicodeMarker) {
    put(kStringLength16);
    put(static_cast<uint16_t>(n));
  } else {
    put(kStringLength16);
    put(kStringLength32);
    put(static_cast<uint32_t>(n));
  }
}

}  // namespace zr::detail::archive

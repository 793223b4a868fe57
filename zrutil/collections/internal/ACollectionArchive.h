// Shared steps of the collections' archive forms: the opening of their tagged section and the
// element blocks of the buffer arrays, which move as whole blocks of little-endian bytes.
//
//   if (!zr::detail::beginSection(ar, *this)) return 0;
//   zr::detail::serializeBlock(ar, *this);
//   ar.TagEnd();
#pragma once

#include <bit>
#include <type_traits>

#include "zrutil/archive/AArchive.h"
#include "zrutil/core/ARoot.h"

static_assert(std::endian::native == std::endian::little,
              "element blocks are stored little-endian as they lie in memory");

namespace zr::detail {

// Largest block size a stored list may ask for: it only sets how many nodes are allocated at
// once, so a larger stored value is limited rather than allowed to allocate without bound.
constexpr int kMaxStoredBlockSize = 4096;

// Opens the section and handles the root part; false when the root part fails.
inline bool beginSection(AArchive& ar, ARoot& object) {
  ar.TagStart();
  ar.Tag(0);
  return object.ARoot::torviSerialize(ar) != 0;
}

// Writes or reads the elements of a buffer array as one block of bytes under tag 2.
template <class Array>
inline void serializeBlock(AArchive& ar, Array& array) {
  using Element = std::remove_reference_t<decltype(*array.GetData())>;
  if (ar.IsStoring()) {
    ar.Tag(1);
    ar.WriteCount(static_cast<unsigned long long>(array.GetSize()));
    ar.Tag(2);
    ar.Write(array.GetData(), static_cast<unsigned>(array.GetSize() * sizeof(Element)));
    return;
  }
  ar.Tag(1);
  const int count = ar.ReadElementCount(sizeof(Element));
  array.SetSize(count, -1);
  ar.Tag(2);
  if (ar.isSkipping() || count == 0) return;
  const unsigned bytes = static_cast<unsigned>(count * sizeof(Element));
  if (ar.Read(array.GetData(), bytes) != bytes) {
    AfxThrowArchiveException(CArchiveException::endOfFile);
  }
}

}  // namespace zr::detail

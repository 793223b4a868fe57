// ADWordArray: registration and comparison of the word array; the buffer mechanics live in
// ABufferArrayBase.
#include "zrutil/collections/ADWordArray.h"

#include <algorithm>

#include "zrutil/collections/internal/ACollectionArchive.h"

ZR_IMPLEMENT_PERSISTENT(ADWordArray)

ADWordArray::~ADWordArray() = default;

bool ADWordArray::operator==(const ADWordArray& other) const {
  if (GetSize() != other.GetSize()) return false;
  return GetSize() == 0 || std::equal(GetData(), GetData() + GetSize(), other.GetData());
}

int ADWordArray::torviSerialize(AArchive& ar) {
  if (!zr::detail::beginSection(ar, *this)) return 0;
  zr::detail::serializeBlock(ar, *this);
  ar.TagEnd();
  return 1;
}

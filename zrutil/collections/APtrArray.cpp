// APtrArray: registration of the pointer array; the buffer mechanics live in ABufferArrayBase.
#include "zrutil/collections/APtrArray.h"

#include "zrutil/collections/internal/ACollectionArchive.h"

ZR_IMPLEMENT_PERSISTENT(APtrArray)

APtrArray::~APtrArray() = default;

int APtrArray::torviSerialize(AArchive& ar) {
  if (!zr::detail::beginSection(ar, *this)) return 0;
  ar.TagEnd();
  return 1;
}

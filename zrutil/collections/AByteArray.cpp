// AByteArray: registration of the byte array; the buffer mechanics live in ABufferArrayBase.
#include "zrutil/collections/AByteArray.h"

#include "zrutil/collections/internal/ACollectionArchive.h"

ZR_IMPLEMENT_PERSISTENT(AByteArray)

AByteArray::~AByteArray() = default;

int AByteArray::torviSerialize(AArchive& ar) {
  if (!zr::detail::beginSection(ar, *this)) return 0;
  zr::detail::serializeBlock(ar, *this);
  ar.TagEnd();
  return 1;
}

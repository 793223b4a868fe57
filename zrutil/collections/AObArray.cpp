// AObArray: registration of the object array and deletion of owned objects; the buffer
// mechanics live in ABufferArrayBase.
#include "zrutil/collections/AObArray.h"

#include <algorithm>
#include <functional>

#include "zrutil/collections/internal/ACollectionArchive.h"

ZR_IMPLEMENT_PERSISTENT(AObArray)

AObArray::~AObArray() {
  if (m_ownsElements == 0 || GetSize() == 0) return;
  // The same object may fill several slots (an archive refers to an object it already read by
  // number): delete each distinct object once. The buffer is ours to reorder now.
  ARoot** first = GetData();
  ARoot** last = first + GetSize();
  std::sort(first, last, std::less<ARoot*>());
  last = std::unique(first, last);
  for (ARoot** it = first; it != last; ++it) delete *it;
}

void AObArray::releaseElements() {
  RemoveAll();
}

int AObArray::torviSerialize(AArchive& ar) {
  if (!zr::detail::beginSection(ar, *this)) return 0;
  ar.Tag(1);
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<unsigned long long>(GetSize()));
    for (int i = 0; i < GetSize(); ++i) ar << GetAt(i);
  } else {
    // Each element takes at least its four-byte object number.
    const int count = ar.ReadElementCount(4);
    SetSize(count, -1);
    // An owning array adopts what it reads: the archive refuses objects owned elsewhere.
    for (int i = 0; i < count; ++i) {
      ElementAt(i) = m_ownsElements ? ar.torviReadOwnedObject(this) : ar.torviReadObject();
    }
  }
  ar.TagEnd();
  return 1;
}

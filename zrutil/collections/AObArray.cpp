// AObArray: registration of the object array and deletion of owned objects; the buffer
// mechanics live in ABufferArrayBase.
#include "zrutil/collections/AObArray.h"

#include <algorithm>
#include <functional>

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

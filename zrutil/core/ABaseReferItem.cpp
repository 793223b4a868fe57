// The reference-counted item base: identity equality and no count of its own.
#include "zrutil/core/ABaseReferItem.h"

ZR_IMPLEMENT_CLASS_NAME(ABaseReferItem)

ABaseReferItem::~ABaseReferItem() = default;
void ABaseReferItem::incrRefCount() {}
int ABaseReferItem::decrRefCount() {
  return 0;
}
int ABaseReferItem::equals(const ABaseReferItem& other) {
  return &other == this ? 1 : 0;
}

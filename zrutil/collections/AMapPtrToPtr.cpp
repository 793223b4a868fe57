// AMapPtrToPtr: registration and construction; the table itself is AHashMap.
#include "zrutil/collections/AMapPtrToPtr.h"

ZR_IMPLEMENT_PERSISTENT(AMapPtrToPtr)

AMapPtrToPtr::AMapPtrToPtr(int blockSize) : Base(blockSize) {}

AMapPtrToPtr::~AMapPtrToPtr() = default;

void* AMapPtrToPtr::GetValueAt(void* key) const {
  void* value = nullptr;
  Lookup(key, value);
  return value;
}

// AMapWordToPtr: registration and construction; the table itself is AHashMap.
#include "zrutil/collections/AMapWordToPtr.h"

ZR_IMPLEMENT_PERSISTENT(AMapWordToPtr)

AMapWordToPtr::AMapWordToPtr(int blockSize) : Base(blockSize) {}

AMapWordToPtr::~AMapWordToPtr() = default;

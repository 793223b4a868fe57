// APtrArray: registration of the pointer array; the buffer mechanics live in ABufferArrayBase.
#include "zrutil/collections/APtrArray.h"

ZR_IMPLEMENT_PERSISTENT(APtrArray)

APtrArray::~APtrArray() = default;

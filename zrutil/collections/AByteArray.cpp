// AByteArray: registration of the byte array; the buffer mechanics live in ABufferArrayBase.
#include "zrutil/collections/AByteArray.h"

ZR_IMPLEMENT_PERSISTENT(AByteArray)

AByteArray::~AByteArray() = default;

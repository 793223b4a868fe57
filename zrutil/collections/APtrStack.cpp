// APtrStack: the registered name and creation functions of the pointer stack.
#include "zrutil/collections/APtrStack.h"

ZR_IMPLEMENT_PERSISTENT(APtrStack)

// AStackException: the stack's exception; its out-of-line destructor anchors its type
// information in the library so hosts catch the same type.
#include "zrutil/collections/AStackException.h"

AStackException::AStackException(const char* text) : std::runtime_error(text) {}

AStackException::~AStackException() = default;

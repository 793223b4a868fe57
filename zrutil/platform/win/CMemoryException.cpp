// The framework's out-of-memory exception and its throw helper.
#include "zrutil/platform/win/CMemoryException.h"

IMPLEMENT_DYNAMIC(CMemoryException, CException)

std::u16string CMemoryException::GetErrorText() const {
  return u"Out of memory.";
}

void AfxThrowMemoryException() {
  throw new CMemoryException();
}

// The silent-abort exception and its throw helper.
#include "zrutil/core/ACancelException.h"

IMPLEMENT_DYNAMIC(ACancelException, CException)

std::u16string ACancelException::GetErrorText() const {
  return u"operation cancelled";
}

void AfxThrowCancelException() {
  throw new ACancelException();
}

// CMemoryException: the framework's out-of-memory exception.
//
//   AfxThrowMemoryException();   // throws a new CMemoryException*
#pragma once

#include "zrutil/platform/CException.h"

class ZR_API CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)
 public:
  CMemoryException() = default;
  std::u16string GetErrorText() const override;
};

/// Throws a new CMemoryException; never returns.
[[noreturn]] ZR_API void AfxThrowMemoryException();

// CMemoryException: the framework's out-of-memory exception.
//
//   AfxThrowMemoryException();   // throws a new CMemoryException*
#pragma once
/// \file
/// \ingroup layer_platform

#include "zrutil/platform/win/CException.h"

/// Memory ran out (an allocation failed, or a buffer of fixed size would have to grow). Thrown
/// as a heap object by AfxThrowMemoryException; catch it by pointer and call Delete().
/// \ingroup layer_platform
class ZR_API CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)
 public:
  /// An exception marked for auto-delete: make it with `new`.
  CMemoryException() = default;
  /// "Out of memory."
  std::u16string GetErrorText() const override;
};

/// Throws a new CMemoryException; never returns.
[[noreturn]] ZR_API void AfxThrowMemoryException();

// ACancelException: the user or the library abandoned an operation; catchers treat it as a
// silent abort.
//
//   try { ... AfxThrowCancelException(); } catch (ACancelException* e) { e->Delete(); }
#pragma once

#include "zrutil/platform/CException.h"

class ZR_API ACancelException : public CException {
  DECLARE_DYNAMIC(ACancelException)
 public:
  ACancelException() = default;
  std::u16string GetErrorText() const override;
};

/// Throws a new ACancelException; never returns.
ZR_EXTERN_C [[noreturn]] ZR_API void AfxThrowCancelException();

// ACancelException: the user or the library abandoned an operation; catchers treat it as a
// silent abort.
//
//   try { ... AfxThrowCancelException(); } catch (ACancelException* e) { e->Delete(); }
#pragma once
/// \file
/// \ingroup layer_core

#include "zrutil/platform/win/CException.h"

/// The exception that abandons an operation the user (or the library) cancelled. Thrown as a
/// new object by pointer (AfxThrowCancelException); the catcher calls Delete() and treats it as
/// a silent abort, showing no message.
/// \ingroup layer_core
class ZR_API ACancelException : public CException {
  DECLARE_DYNAMIC(ACancelException)
 public:
  ACancelException() = default;
  /// "operation cancelled", for logs; callers do not show it to the user.
  std::u16string GetErrorText() const override;
};

/// Throws a new ACancelException; never returns.
ZR_EXTERN_C [[noreturn]] ZR_API void AfxThrowCancelException();

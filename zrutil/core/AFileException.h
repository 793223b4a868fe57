// AFileException: the optional error record of the library's file operations, and the throw
// helper for failed compound-document (structured storage) calls.
//
//   AFileException err;                        // cause none, OS error -1, no file name
//   if (!file.Open(path, flags, &err)) report(err.m_cause, err.m_strFileName);
#pragma once

#include "zrutil/platform/CFileException.h"

class ZR_API AFileException : public CFileException {
  DECLARE_DYNAMIC(AFileException)
 public:
  AFileException() = default;
};

/// Throws a CFileException for a failed structured-storage call with result `hr` (a 32-bit
/// HRESULT); returns normally when `hr` is not negative. Storage-facility codes that carry a
/// Windows error below 256 get that error's cause; the two sharing failures get
/// sharingViolation; anything else genericException.
ZR_API void AfxThrowOleFileException(long hr);

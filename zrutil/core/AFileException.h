// AFileException: the optional error record of the library's file operations. The throw helper
// for failed compound-document calls, AfxThrowOleFileException, comes with CFileException.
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

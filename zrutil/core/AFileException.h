// AFileException: the optional error record of the library's file operations. The throw helper
// for failed compound-document calls, AfxThrowOleFileException, comes with CFileException.
//
//   AFileException err;                        // cause none, OS error -1, no file name
//   if (!file.Open(path, flags, &err)) report(err.m_cause, err.m_strFileName);
#pragma once
/// \file
/// \ingroup layer_core

#include "zrutil/platform/win/CFileException.h"

/// The error record that the library's file operations fill when they fail (cause, OS error,
/// file name), and what a failed AFile constructor throws by pointer. It adds nothing to
/// CFileException but the library's own class for catch clauses.
/// \ingroup layer_core
class ZR_API AFileException : public CFileException {
  DECLARE_DYNAMIC(AFileException)
 public:
  AFileException() = default;
};

// CArchiveException: the framework's archive exception with its cause codes.
//
//   AfxThrowArchiveException(CArchiveException::endOfFile, u"settings.dat");
#pragma once

#include "zrutil/platform/CException.h"
#include "zrutil/platform/CString.h"

class ZR_API CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
 public:
  enum {
    none = 0,
    genericException = 1,
    readOnly = 2,   ///< a write was tried on an archive opened for loading
    endOfFile = 3,  ///< the data ended before what was being read
    writeOnly = 4,  ///< a read was tried on an archive opened for storing
    badIndex = 5,
    badClass = 6,  ///< a class name that the factory cannot create
    badSchema = 7,
  };

  explicit CArchiveException(int cause = none, const char16_t* archiveName = nullptr);

  /// A short English name of a cause ("end of file"); "unknown cause" outside 0..7.
  static const char16_t* CauseText(int cause);
  std::u16string GetErrorText() const override;

  int m_cause;
  CString m_strFileName;
};

/// Throws a new CArchiveException with the given cause and archive name; never returns.
[[noreturn]] ZR_API void AfxThrowArchiveException(int cause, const char16_t* archiveName = nullptr);

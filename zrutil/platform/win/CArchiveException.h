// CArchiveException: the framework's archive exception with its cause codes.
//
//   AfxThrowArchiveException(CArchiveException::endOfFile, u"settings.dat");
#pragma once
/// \file
/// \ingroup layer_platform

#include "zrutil/platform/win/CException.h"
#include "zrutil/platform/win/CString.h"

/// A failed archive operation: its cause (one of the codes below) and the name of the archive's
/// file. CArchive and the archive formats built on it throw it as a heap object
/// (AfxThrowArchiveException); catch it by pointer and call Delete().
/// \ingroup layer_platform
class ZR_API CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
 public:
  /// The causes of m_cause.
  enum {
    none = 0,              ///< no error
    genericException = 1,  ///< misuse (no file, a request larger than the buffer) or bad data
    readOnly = 2,          ///< a write was tried on an archive opened for loading
    endOfFile = 3,         ///< the data ended before what was being read
    writeOnly = 4,         ///< a read was tried on an archive opened for storing
    badIndex = 5,          ///< an object or class number out of range, or too many to number
    badClass = 6,          ///< a class the factory cannot create, or an object that failed to read
    badSchema = 7,         ///< stored data of a form this code cannot read
  };

  /// An exception with the given cause and archive file name (null: empty). It is marked for
  /// auto-delete: make it with `new` (AfxThrowArchiveException does).
  explicit CArchiveException(int cause = none, const char16_t* archiveName = nullptr);

  /// A short English name of a cause ("end of file"); "unknown cause" outside 0..7.
  static const char16_t* CauseText(int cause);
  /// "'file': archive error: cause", the file label only with a name.
  std::u16string GetErrorText() const override;

  int m_cause;            ///< one of the causes above
  CString m_strFileName;  ///< the archive's file; empty when not known
};

/// Throws a new CArchiveException with the given cause and archive name; never returns.
[[noreturn]] ZR_API void AfxThrowArchiveException(int cause, const char16_t* archiveName = nullptr);

// CFileException: the framework's file exception (cause, OS error code, file name).
//
//   AfxThrowFileException(CFileException::fileNotFound, ENOENT, u"/data/job.prn");
//   ...
//   catch (CFileException* e) { if (e->m_cause == CFileException::fileNotFound) ...; e->Delete(); }
#pragma once

#include "zrutil/platform/CException.h"
#include "zrutil/platform/CString.h"

class ZR_API CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  enum {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };

  explicit CFileException(int cause = none, long osError = -1, const char16_t* fileName = nullptr);

  /// The cause for a Windows system error code (2 "file not found" -> fileNotFound, 5 ->
  /// accessDenied, ...); genericException for codes it does not know. Archives and error codes
  /// that came from Windows are translated with it.
  static int OsErrorToException(long windowsError);
  /// The cause for a POSIX errno value (ENOENT -> fileNotFound, EACCES -> accessDenied, ...).
  static int ErrnoToException(int error);
  /// The cause and OS error for a failed structured-storage result `hr` (a 32-bit HRESULT):
  /// storage-facility codes that carry a Windows error below 256 get that error's cause and
  /// number; the two sharing failures get sharingViolation; anything else genericException.
  /// A result that is not negative gives none.
  static int OleErrorToException(long hr, long* osError = nullptr);

  /// A short English name of a cause ("access denied"); "unknown cause" outside 0..14.
  static const char16_t* CauseText(int cause);

  std::u16string GetErrorText() const override;

  int m_cause;
  long m_lOsError;
  CString m_strFileName;
};

/// Throws a new CFileException with the given cause, OS error and file name; never returns.
[[noreturn]] ZR_API void AfxThrowFileException(int cause, long osError = -1,
                                               const char16_t* fileName = nullptr);

/// Throws a CFileException for a failed structured-storage call with result `hr`, with the cause
/// OleErrorToException gives; returns normally when `hr` is not negative.
ZR_API void AfxThrowOleFileException(long hr);

// CFileException: the framework's file exception (cause, OS error code, file name).
//
//   AfxThrowFileException(CFileException::fileNotFound, ENOENT, u"/data/job.prn");
//   ...
//   catch (CFileException* e) { if (e->m_cause == CFileException::fileNotFound) ...; e->Delete(); }
#pragma once
/// \file
/// \ingroup layer_platform

#include "zrutil/platform/win/CException.h"
#include "zrutil/platform/win/CString.h"

/// A failed file operation: its cause (one of the codes below), the system's error number and
/// the file's name. The files of this layer (CFile and its kin) throw it as a heap object
/// (AfxThrowFileException); catch it by pointer and call Delete(). CFile::Open fills one the
/// caller passes instead of throwing.
/// \ingroup layer_platform
class ZR_API CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  /// The causes of m_cause.
  enum {
    none = 0,               ///< no error
    genericException = 1,   ///< an error no other cause describes
    fileNotFound = 2,       ///< the file (or device) does not exist
    badPath = 3,            ///< the path is too long, loops, crosses devices or runs through a file
    tooManyOpenFiles = 4,   ///< the process or system has no descriptor left
    accessDenied = 5,       ///< no permission, read-only, exists already, a folder, or wrong mode
    invalidFile = 6,        ///< the handle is not open or not valid
    removeCurrentDir = 7,   ///< the folder is not empty or is busy
    directoryFull = 8,      ///< the folder can take no more entries
    badSeek = 9,            ///< the position is invalid or the file cannot seek
    hardIO = 10,            ///< a hardware input/output error
    sharingViolation = 11,  ///< another handle's share mode forbids the access; text file busy
    lockViolation = 12,     ///< a lock is held elsewhere
    diskFull = 13,          ///< no space left, quota exceeded or the file too large
    endOfFile = 14,         ///< the data ended early
  };

  /// An exception with the given cause, OS error (-1: none) and file name (null: empty). It is
  /// marked for auto-delete: make it with `new` (AfxThrowFileException does).
  explicit CFileException(int cause = none, long osError = -1, const char16_t* fileName = nullptr);

  /// The cause for a Windows system error code (2 "file not found" -> fileNotFound, 5 ->
  /// accessDenied, ...); genericException for codes it does not know. Archives and error codes
  /// that came from Windows are translated with it.
  static int OsErrorToException(long windowsError);
  /// The cause for a POSIX errno value (ENOENT -> fileNotFound, EACCES -> accessDenied, ...);
  /// none for 0, genericException for values it does not know.
  static int ErrnoToException(int error);
  /// The cause and OS error for a failed structured-storage result `hr` (a 32-bit HRESULT):
  /// storage-facility codes that carry a Windows error below 256 get that error's cause and
  /// number; the two sharing failures get sharingViolation; anything else genericException.
  /// A result that is not negative gives none.
  static int OleErrorToException(long hr, long* osError = nullptr);

  /// A short English name of a cause ("access denied"); "unknown cause" outside 0..14.
  static const char16_t* CauseText(int cause);

  /// "'file': cause (OS error n)": the file label only with a name, the OS error part only when
  /// m_lOsError is not -1.
  std::u16string GetErrorText() const override;

  int m_cause;            ///< one of the causes above
  long m_lOsError;        ///< the errno or Windows error code behind it; -1 when there is none
  CString m_strFileName;  ///< the file's path or name as the thrower knew it; may be empty
};

/// Throws a new CFileException with the given cause, OS error and file name; never returns.
[[noreturn]] ZR_API void AfxThrowFileException(int cause, long osError = -1,
                                               const char16_t* fileName = nullptr);

/// Throws a CFileException for a failed structured-storage call with result `hr`, with the cause
/// OleErrorToException gives; returns normally when `hr` is not negative.
ZR_API void AfxThrowOleFileException(long hr);

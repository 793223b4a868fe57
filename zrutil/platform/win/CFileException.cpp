// The framework's file exception: cause translation from Windows and POSIX error codes.
#include "zrutil/platform/win/CFileException.h"

#include <cerrno>
#include <cstdint>
#include <string>

IMPLEMENT_DYNAMIC(CFileException, CException)

CFileException::CFileException(int cause, long osError, const char16_t* fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName ? fileName : u"") {}

namespace {

// One row of the lookup table pairs a Windows system error code with the cause it becomes.
// OsErrorToException scans these rows in order.
struct OsErrorCause {
  long error;
  int cause;
};

// Windows system error codes and the file-exception cause each one stands for.
constexpr OsErrorCause kWindowsErrors[] = {
    {0, CFileException::none},
    {2, CFileException::fileNotFound},        // ERROR_FILE_NOT_FOUND
    {3, CFileException::badPath},             // ERROR_PATH_NOT_FOUND
    {4, CFileException::tooManyOpenFiles},    // ERROR_TOO_MANY_OPEN_FILES
    {5, CFileException::accessDenied},        // ERROR_ACCESS_DENIED
    {6, CFileException::fileNotFound},        // ERROR_INVALID_HANDLE
    {11, CFileException::invalidFile},        // ERROR_BAD_FORMAT
    {12, CFileException::accessDenied},       // ERROR_INVALID_ACCESS
    {15, CFileException::badPath},            // ERROR_INVALID_DRIVE
    {16, CFileException::removeCurrentDir},   // ERROR_CURRENT_DIRECTORY
    {17, CFileException::badPath},            // ERROR_NOT_SAME_DEVICE
    {18, CFileException::fileNotFound},       // ERROR_NO_MORE_FILES
    {19, CFileException::accessDenied},       // ERROR_WRITE_PROTECT
    {20, CFileException::hardIO},             // ERROR_BAD_UNIT
    {21, CFileException::hardIO},             // ERROR_NOT_READY
    {22, CFileException::hardIO},             // ERROR_BAD_COMMAND
    {23, CFileException::hardIO},             // ERROR_CRC
    {24, CFileException::badSeek},            // ERROR_BAD_LENGTH
    {25, CFileException::badSeek},            // ERROR_SEEK
    {26, CFileException::invalidFile},        // ERROR_NOT_DOS_DISK
    {27, CFileException::badSeek},            // ERROR_SECTOR_NOT_FOUND
    {29, CFileException::accessDenied},       // ERROR_WRITE_FAULT
    {30, CFileException::badSeek},            // ERROR_READ_FAULT
    {32, CFileException::sharingViolation},   // ERROR_SHARING_VIOLATION
    {33, CFileException::lockViolation},      // ERROR_LOCK_VIOLATION
    {34, CFileException::badSeek},            // ERROR_WRONG_DISK
    {36, CFileException::lockViolation},      // ERROR_SHARING_BUFFER_EXCEEDED
    {38, CFileException::endOfFile},          // ERROR_HANDLE_EOF
    {39, CFileException::diskFull},           // ERROR_HANDLE_DISK_FULL
    {52, CFileException::badPath},            // ERROR_DUP_NAME
    {53, CFileException::badPath},            // ERROR_BAD_NETPATH
    {54, CFileException::accessDenied},       // ERROR_NETWORK_BUSY
    {55, CFileException::badPath},            // ERROR_DEV_NOT_EXIST
    {57, CFileException::hardIO},             // ERROR_ADAP_HDW_ERR
    {58, CFileException::accessDenied},       // ERROR_BAD_NET_RESP
    {59, CFileException::hardIO},             // ERROR_UNEXP_NET_ERR
    {60, CFileException::invalidFile},        // ERROR_BAD_REM_ADAP
    {62, CFileException::directoryFull},      // ERROR_NO_SPOOL_SPACE
    {64, CFileException::accessDenied},       // ERROR_NETNAME_DELETED
    {65, CFileException::accessDenied},       // ERROR_NETWORK_ACCESS_DENIED
    {66, CFileException::invalidFile},        // ERROR_BAD_DEV_TYPE
    {67, CFileException::badPath},            // ERROR_BAD_NET_NAME
    {68, CFileException::tooManyOpenFiles},   // ERROR_TOO_MANY_NAMES
    {70, CFileException::badPath},            // ERROR_SHARING_PAUSED
    {71, CFileException::accessDenied},       // ERROR_REQ_NOT_ACCEP
    {80, CFileException::accessDenied},       // ERROR_FILE_EXISTS
    {82, CFileException::accessDenied},       // ERROR_CANNOT_MAKE
    {85, CFileException::badPath},            // ERROR_ALREADY_ASSIGNED
    {86, CFileException::accessDenied},       // ERROR_INVALID_PASSWORD
    {88, CFileException::hardIO},             // ERROR_NET_WRITE_FAULT
    {108, CFileException::lockViolation},     // ERROR_DRIVE_LOCKED
    {110, CFileException::fileNotFound},      // ERROR_OPEN_FAILED
    {111, CFileException::badPath},           // ERROR_BUFFER_OVERFLOW
    {112, CFileException::diskFull},          // ERROR_DISK_FULL
    {123, CFileException::badPath},           // ERROR_INVALID_NAME
    {145, CFileException::removeCurrentDir},  // ERROR_DIR_NOT_EMPTY
    {170, CFileException::accessDenied},      // ERROR_BUSY
    {183, CFileException::accessDenied},      // ERROR_ALREADY_EXISTS
    {206, CFileException::badPath},           // ERROR_FILENAME_EXCED_RANGE
};

}  // namespace

// A linear scan returns the cause of the first row whose code equals windowsError. A code found in
// no row, such as 1 or a negative value, falls through to genericException. Several codes share
// one cause, so the mapping cannot be reversed.
int CFileException::OsErrorToException(long windowsError) {
  for (const OsErrorCause& e : kWindowsErrors) {
    if (e.error == windowsError) return e.cause;
  }
  return genericException;
}

// Maps a POSIX errno value onto the same cause codes by grouping related errors. 0 yields none and
// any errno not listed yields genericException.
int CFileException::ErrnoToException(int error) {
  switch (error) {
    case 0:
      return none;
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EXDEV:
      return badPath;
    case EMFILE:
    case ENFILE:
      return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case EISDIR:
      return accessDenied;
    case ENOTEMPTY:
    // EBUSY becomes removeCurrentDir here. CFile::Open therefore sets sharingViolation itself for
    // share conflicts instead of passing EBUSY through this function.
    case EBUSY:
      return removeCurrentDir;
    case ENOSPC:
    case EDQUOT:
    // EFBIG, which CFile::SetLength raises for a length beyond LLONG_MAX, is reported as diskFull.
    case EFBIG:
      return diskFull;
    case EIO:
      return hardIO;
    case ESPIPE:
    case EOVERFLOW:
      return badSeek;
    // Both values are grouped as lockViolation, so an EAGAIN from any call, not only a lock call,
    // reads as a lock violation.
    case EAGAIN:
    case EDEADLK:
      return lockViolation;
    case ETXTBSY:
      return sharingViolation;
    default:
      return genericException;
  }
}

const char16_t* CFileException::CauseText(int cause) {
  // The array is indexed directly by cause, so its entries must keep the numeric order of the
  // cause codes. With 15 texts, a cause of 15 or a negative one returns "unknown cause".
  static const char16_t* const kTexts[] = {u"no error",
                                           u"generic file error",
                                           u"file not found",
                                           u"bad path",
                                           u"too many open files",
                                           u"access denied",
                                           u"invalid file",
                                           u"cannot remove the current directory",
                                           u"directory full",
                                           u"bad seek",
                                           u"hardware I/O error",
                                           u"sharing violation",
                                           u"lock violation",
                                           u"disk full",
                                           u"end of file"};
  if (cause < 0 || cause >= static_cast<int>(sizeof(kTexts) / sizeof(kTexts[0]))) {
    return u"unknown cause";
  }
  return kTexts[cause];
}

std::u16string CFileException::GetErrorText() const {
  // For example, cause accessDenied with OS error 13 and file "/tmp/x" gives "'/tmp/x': access
  // denied (OS error 13)". An empty file name drops the quoted prefix.
  std::u16string text = fileLabel(m_strFileName);
  text += CauseText(m_cause);
  // The value -1 means no OS error is known, and the parenthesised part is left out. Any other
  // value, 0 included, is printed in decimal.
  if (m_lOsError != -1) {
    std::string code = std::to_string(m_lOsError);
    text += u" (OS error ";
    // std::to_string yields only ASCII digits and a minus sign, so appending its chars one by one
    // as char16_t units is exact.
    text.append(code.begin(), code.end());
    text += u")";
  }
  return text;
}

// The OLE status code is split into a cause and an OS error. Non-negative codes are success. Codes
// that match the masked pattern carry a Windows error in their low 16 bits. Two exact codes mean a
// sharing violation, and everything else is generic.
int CFileException::OleErrorToException(long hr, long* osError) {
  // HRESULTs are 32-bit: 0x80030005 must read as negative even though long has 64 bits here.
  const int32_t code = static_cast<int32_t>(static_cast<uint32_t>(hr));
  const uint32_t bits = static_cast<uint32_t>(code);
  // Unless the branch below extracts a Windows code, the OS error reported is the whole 32-bit
  // code, sign-extended into long.
  long os = code;
  int cause;
  if (code >= 0) {
    cause = none;
  } else if ((bits & 0x1FFF0000u) == 0x00030000u && (bits & 0xFFFFu) < 256) {
    os = static_cast<long>(bits & 0xFFFFu);
    cause = OsErrorToException(os);
  } else if (bits == 0x80030100u || bits == 0x80030106u) {
    cause = sharingViolation;
  } else {
    cause = genericException;
  }
  // osError may be null when only the cause is wanted.
  if (osError) *osError = os;
  return cause;
}

void AfxThrowFileException(int cause, long osError, const char16_t* fileName) {
  // The exception is thrown by pointer as a new object, auto-delete by default, so the catcher
  // ends with Delete().
  throw new CFileException(cause, osError, fileName);
}

void AfxThrowOleFileException(long hr) {
  // OleErrorToException assigns the OS error on every path, so this initial value is always
  // overwritten.
  long osError = -1;
  const int cause = CFileException::OleErrorToException(hr, &osError);
  // A success code (cause none) returns without throwing. Only failures become a CFileException,
  // and it carries no file name.
  if (cause != CFileException::none) AfxThrowFileException(cause, osError, nullptr);
}

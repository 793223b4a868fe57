// The file-error record and the structured-storage failure translation.
#include "zrutil/core/AFileException.h"

#include <cstdint>

IMPLEMENT_DYNAMIC(AFileException, CFileException)

void AfxThrowOleFileException(long hr) {
  // HRESULTs are 32-bit: 0x80030005 must read as negative even though long has 64 bits here.
  const int32_t code = static_cast<int32_t>(static_cast<uint32_t>(hr));
  if (code >= 0) return;
  const uint32_t bits = static_cast<uint32_t>(code);
  int cause;
  long osError;
  if ((bits & 0x1FFF0000u) == 0x00030000u && (bits & 0xFFFFu) < 256) {
    osError = static_cast<long>(bits & 0xFFFFu);
    cause = CFileException::OsErrorToException(osError);
  } else if (bits == 0x80030100u || bits == 0x80030106u) {
    cause = CFileException::sharingViolation;
    osError = code;
  } else {
    cause = CFileException::genericException;
    osError = code;
  }
  AfxThrowFileException(cause, osError, nullptr);
}

// The library's memory file over the platform memory file.
#include "zrutil/archive/AMemFile.h"

#include <cerrno>

// The platform memory file needs no open step, so each constructor marks the file open at once,
// and nothing below ever clears that flag.
IMPLEMENT_DYNAMIC(AMemFile, AFile)

AMemFile::AMemFile(unsigned growBytes) {
  m_pFile = new CMemFile(growBytes);
  m_bOpen = 1;
}

AMemFile::AMemFile(unsigned char* buffer, unsigned size, unsigned growBytes) {
  m_pFile = new CMemFile(buffer, size, growBytes);
  m_bOpen = 1;
}

int AMemFile::Open(const char16_t* path, unsigned, AFileException* error) {
  if (error) {
    error->m_cause = CFileException::genericException;
    error->m_lOsError = EINVAL;
    error->m_strFileName = path ? path : u"";
  }
  return 0;
}

void AMemFile::Attach(unsigned char* buffer, unsigned size) {
  // A file without a platform object gets an empty one first, so that mem() never casts a null
  // pointer.
  if (!m_pFile) m_pFile = new CMemFile();
  mem()->Attach(buffer, size, 0);
  m_bOpen = 1;
}

unsigned char* AMemFile::Detach(unsigned& length) {
  // Zeroed first: a caller sees length 0 alongside the null result when there is no platform
  // object.
  length = 0;
  if (!m_pFile) return nullptr;
  // The length is read before Detach, because detaching leaves the platform file empty.
  length = static_cast<unsigned>(mem()->GetLength());
  return mem()->Detach();
}

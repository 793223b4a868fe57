// The library's text file over the platform text stream.
#include "zrutil/archive/AStdioFile.h"

#include <cerrno>

IMPLEMENT_DYNAMIC(AStdioFile, AFile)

AStdioFile::AStdioFile() {
  m_pFile = new CStdioFile();
}

// Delegating to the default constructor puts a CStdioFile in m_pFile before Open runs.
AStdioFile::AStdioFile(const char16_t* path, unsigned flags) : AStdioFile() {
  if (!AStdioFile::Open(path, flags, nullptr)) {
    AFileException* e = new AFileException();
    e->m_cause = CFileException::genericException;
    throw e;
  }
}

unsigned AStdioFile::TranslateOpenFlags(unsigned flags) {
  // Create or append implies writing, so for example fileAppend alone still opens for write and
  // takes the exclusive share mode below.
  if (flags & (fileCreate | fileAppend)) flags |= fileWrite;
  const bool write = flags & fileWrite;
  // AFile's translation is masked before the share mode chosen here is added, so the caller's
  // share flags have no effect.
  unsigned mode = AFile::TranslateOpenFlags(flags) & ~0x70u;
  return mode | (write ? CFile::shareExclusive : CFile::shareDenyWrite) | CFile::typeText;
}

int AStdioFile::Open(const char16_t* path, unsigned flags, AFileException* error) {
  // An open file is closed first; a missing or non-text platform object is then replaced, which
  // keeps the cast in stream() valid.
  closeForReopen();
  if (!m_pFile || !m_pFile->IsKindOf(RUNTIME_CLASS(CStdioFile))) {
    delete m_pFile;
    m_pFile = new CStdioFile();
  }
  // openPlatform receives both the translated mode and the caller's own flags; on failure the file
  // stays closed.
  if (!openPlatform(path, TranslateOpenFlags(flags), flags, error)) return 0;
  m_bOpen = 1;
  return 1;
}

int AStdioFile::Open(AFilePath& path, unsigned flags, AFileException* error, AFile::EFileKind) {
  // The cast to const selects AFile's path overload, which passes the full path on to the char16_t
  // Open above.
  return AFile::Open(static_cast<const AFilePath&>(path), flags, error);
}

CStdioFile& AStdioFile::stream() const {
  // Without a platform object, every read or write through stream() raises CFileException*
  // (invalidFile, EBADF) instead of dereferencing null.
  if (!m_pFile) AfxThrowFileException(CFileException::invalidFile, EBADF);
  return static_cast<CStdioFile&>(*m_pFile);
}

char16_t* AStdioFile::ReadString(char16_t* buffer, unsigned max) {
  return stream().ReadString(buffer, max);
}

void AStdioFile::WriteString(const AString& text) {
  stream().WriteString(text.GetString());
}

void AStdioFile::WriteString(const char16_t* text) {
  stream().WriteString(text);
}

void AStdioFile::WriteString(const char* text) {
  // This form skips stream(): with no platform object it writes nothing and raises nothing.
  if (m_pFile) static_cast<CStdioFile*>(m_pFile)->WriteString(text);
}

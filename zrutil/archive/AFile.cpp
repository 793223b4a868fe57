// The library's file handle over the platform file object, and the on-disk helpers.
#include "zrutil/archive/AFile.h"

#include <cerrno>
#include <string>

#include "zrutil/platform/os/FileSystem.h"

// Registers AFile's runtime class information with CObject as its base, pairing with
// DECLARE_DYNAMIC in the header.
IMPLEMENT_DYNAMIC(AFile, CObject)

using zr::platform::FileSystem;

AFile::AFile() = default;

// Delegating, so that the destructor frees the platform object when the open fails.
AFile::AFile(const char16_t* path, unsigned flags) : AFile() {
  // Qualified, so the call is bound to AFile::Open without virtual dispatch. No error record is
  // passed, so the platform's details of the failure are not kept.
  if (!AFile::Open(path, flags, nullptr)) {
    // The exception is thrown by pointer, as the framework does; whoever catches it frees it with
    // Delete, as the catch blocks below do.
    AFileException* e = new AFileException();
    e->m_cause = CFileException::genericException;
    throw e;
  }
}

AFile::~AFile() {
  // Abort rather than Close, so a failing platform close raises nothing out of the destructor. The
  // object is deleted in every case, also when it is null or the file is closed.
  if (m_bOpen && m_pFile) m_pFile->Abort();
  delete m_pFile;
}

unsigned AFile::TranslateOpenFlags(unsigned flags) {
  // Example: fileCreate (0x0100) alone becomes 0x0102, which gives modeWrite | modeCreate, no
  // modeNoTruncate and, with no share flag, shareExclusive.
  if (flags & (fileCreate | fileAppend)) flags |= fileWrite;
  const bool read = flags & fileRead;
  const bool write = flags & fileWrite;
  unsigned mode = read && write ? CFile::modeReadWrite : write ? CFile::modeWrite : CFile::modeRead;
  if (flags & fileCreate) mode |= CFile::modeCreate;
  // Reading never truncates. fileCreate | fileAppend gives modeCreate | modeNoTruncate, so an
  // existing file keeps its content.
  if ((flags & fileAppend) || !write) mode |= CFile::modeNoTruncate;

  const unsigned shareFlags =
      flags & (fileShareExclusive | fileShareDenyWrite | fileShareDenyRead | fileShareDenyNone);
  if (shareFlags) {
    // Combined by what they deny, so that two denials never add up to a weaker share value.
    const bool denyRead = flags & (fileShareExclusive | fileShareDenyRead);
    const bool denyWrite = flags & (fileShareExclusive | fileShareDenyWrite);
    mode |= denyRead && denyWrite ? CFile::shareExclusive
            : denyRead            ? CFile::shareDenyRead
            : denyWrite           ? CFile::shareDenyWrite
                                  : CFile::shareDenyNone;
  } else if (write) {
    mode |= CFile::shareExclusive;
  } else if ((flags & 0xFFu) == fileRead) {
    mode |= CFile::shareDenyNone;
  } else {
    mode |= CFile::shareDenyWrite;
  }
  return mode;
}

void AFile::closeForReopen() {
  if (m_bOpen) {
    try {
      // A failing close is swallowed so the reopen can go on. Close has already cleared the open
      // flag before it raised.
      Close();
    } catch (CException* e) {
      e->Delete();
    }
  }
  m_bOpen = 0;
}

bool AFile::openPlatform(const char16_t* path, unsigned mode, unsigned flags,
                         AFileException* error) {
  // m_pFile must exist here; Open creates it first. On failure the platform fills `error`.
  if (!m_pFile->Open(path, mode, error)) return false;
  if (flags & fileAppend) {
    try {
      // A failed seek is swallowed: the open still succeeds, at the position the platform open
      // left.
      m_pFile->SeekToEnd();
    } catch (CException* e) {
      e->Delete();
    }
  }
  return true;
}

int AFile::Open(const char16_t* path, unsigned flags, AFileException* error) {
  closeForReopen();
  // The platform object is made once and reused by every later Open of this AFile.
  if (!m_pFile) m_pFile = new CFile();
  if (!openPlatform(path, TranslateOpenFlags(flags), flags, error)) return 0;
  // The platform file keeps the absolute form of the path it opened: that is the recorded path.
  const CString full = m_pFile->GetFilePath();
  // An empty answer leaves the previously recorded path in place.
  if (!full.empty()) m_path = AFilePath(full.c_str());
  // The flag is set only after the platform open succeeded, so a failed Open leaves the file
  // closed.
  m_bOpen = 1;
  return 1;
}

int AFile::Open(const AString& path, unsigned flags, AFileException* error) {
  return Open(path.GetString(), flags, error);
}

int AFile::Open(const AFilePath& path, unsigned flags, AFileException* error) {
  AString full = path.GetFullPath();
  return Open(full.GetString(), flags, error);
}

CFile& AFile::platform() const {
  // EBADF is the OS error carried by the raised exception.
  if (!m_pFile) AfxThrowFileException(CFileException::invalidFile, EBADF);
  return *m_pFile;
}

unsigned AFile::Read(void* buffer, unsigned count) {
  return platform().Read(buffer, count);
}

unsigned AFile::Write(const void* buffer, unsigned count) {
  try {
    // The platform Write reports nothing on success, so the full count is returned.
    platform().Write(buffer, count);
    return count;
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
}

unsigned AFile::Write(const char16_t* text, unsigned) {
  // Example: u"é" is one UTF-16 unit but two UTF-8 bytes, so 2 is returned on success.
  const std::string bytes = AString::ToUtf8(AString(text));
  return Write(static_cast<const void*>(bytes.data()), static_cast<unsigned>(bytes.size()));
}

uint64_t AFile::Seek(int64_t offset, unsigned from) {
  // Values above 2 return without calling the platform. `from` is unsigned, so nothing is below 0.
  if (from > 2) return 0;
  return platform().Seek(offset, from);
}

uint64_t AFile::GetLength() const {
  // Unlike GetPosition, a closed file gives 0 instead of raising.
  if (!m_bOpen || !m_pFile) return 0;
  return m_pFile->GetLength();
}

uint64_t AFile::GetPosition() const {
  return platform().GetPosition();
}

void AFile::SetLength(uint64_t length) {
  platform().SetLength(length);
}

void AFile::Flush() {
  platform().Flush();
}

void AFile::Close() {
  const bool wasOpen = m_bOpen;
  // Cleared before the platform close, so a close that raises still leaves the file closed, and a
  // second Close does nothing.
  m_bOpen = 0;
  if (wasOpen && m_pFile) m_pFile->Close();
}

void AFile::Abort() {
  const bool wasOpen = m_bOpen;
  m_bOpen = 0;
  if (wasOpen && m_pFile) m_pFile->Abort();
}

AString AFile::GetName() const {
  if (!m_pFile) return AString();
  return AString(m_pFile->GetFileName().c_str());
}

AString AFile::GetPath() const {
  if (m_pFile) {
    try {
      // The query may raise. In that case, or when it returns "", the recorded path is used.
      CString path = m_pFile->GetFilePath();
      if (!path.empty()) return AString(path.c_str());
    } catch (CException* e) {
      e->Delete();
    }
  }
  return m_path.GetFullPath();
}

int AFile::DeleteFileW(const AFilePath& path, int makeAccessible) {
  // Converted once, so the link test and the removal see the same native string.
  const std::string full = FileSystem::toNative(path.GetFullPath().view());
  // Unlinking a symbolic link needs nothing of its target, so a link's target is never touched.
  if (makeAccessible && !FileSystem::isSymlink(full)) MakeFileAccessable(path);
  return FileSystem::removeFile(full) == 0 ? 1 : 0;
}

int AFile::MakeFileAccessable(const AFilePath& path) {
  if (!path.exists()) return 0;
  const AString full = path.GetFullPath();
  CFileStatus status;
  // Only a readable, read-only file is changed. Every other attribute bit is replaced by normal,
  // and the times just read are written back.
  if (GetStatus(full, status) && (status.m_attribute & CFileStatus::readOnly)) {
    status.m_attribute = CFileStatus::normal;
    try {
      SetStatus(full, status);
    } catch (CException* e) {
      e->Delete();
    }
  }
  // 1 is returned even when SetStatus raised and the attribute stayed.
  return 1;
}

int AFile::RecursiveDelete(AFilePath& path) {
  // The platform's walk goes by descriptors and never through a link, also when the tree
  // changes while it runs; read-only folders are made writable on their own descriptors.
  return FileSystem::removeTree(FileSystem::toNative(path.GetFullPath().view())) == 0 ? 1 : 0;
}

int AFile::GetStatus(const char16_t* path, CFileStatus& status) {
  // The length counts UTF-16 units before the terminator. Paths of 260 units or more are refused
  // without asking the platform.
  if (!path || std::char_traits<char16_t>::length(path) >= 260) return 0;
  return CFile::GetStatus(path, status) ? 1 : 0;
}

void AFile::SetStatus(const char16_t* path, const CFileStatus& status) {
  CFile::SetStatus(path, status);
}

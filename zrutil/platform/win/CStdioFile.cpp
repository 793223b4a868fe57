// The framework's text file: a stdio stream over a CFile descriptor, CR LF read as LF, wide
// text converted in the LC_CTYPE locale.
#include "zrutil/platform/win/CStdioFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>
#include <string>

#include "zrutil/platform/text/CodePage.h"

IMPLEMENT_DYNAMIC(CStdioFile, CFile)

CStdioFile::~CStdioFile() {
  if (m_pStream) {
    fclose(m_pStream);
    m_pStream = nullptr;
    m_hFile = hFileNull;
  }
}

bool CStdioFile::Open(const char16_t* path, unsigned flags, CFileException* error) {
  if (m_pStream) Abort();
  m_pendingUnit = 0;
  if (!CFile::Open(path, flags, error)) return false;
  const int access = fcntl(m_hFile, F_GETFL) & O_ACCMODE;
  const char* mode = access == O_RDONLY ? "r" : access == O_WRONLY ? "w" : "r+";
  m_pStream = fdopen(m_hFile, mode);
  if (!m_pStream) {
    int err = errno;
    CFile::Abort();
    if (error) {
      error->m_cause = CFileException::ErrnoToException(err);
      error->m_lOsError = err;
      error->m_strFileName = path;
    }
    return false;
  }
  return true;
}

void CStdioFile::checkStream() const {
  if (!m_pStream) AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName.c_str());
}

void CStdioFile::throwStreamError() const {
  int err = errno ? errno : EIO;
  throwErrno(err);
}

unsigned CStdioFile::Read(void* buffer, unsigned count) {
  checkStream();
  m_pendingUnit = 0;
  if (count == 0) return 0;
  if ((m_openFlags & 3u) == modeWrite) {
    AfxThrowFileException(CFileException::accessDenied, EBADF, m_strFileName.c_str());
  }
  errno = 0;
  if (!textMode()) {
    size_t n = fread(buffer, 1, count, m_pStream);
    if (n < count && ferror(m_pStream)) throwStreamError();
    return static_cast<unsigned>(n);
  }
  unsigned char* out = static_cast<unsigned char*>(buffer);
  unsigned n = 0;
  while (n < count) {
    int c = getc(m_pStream);
    if (c == EOF) break;
    if (c == '\r') {
      int next = getc(m_pStream);
      if (next == '\n') {
        c = '\n';
      } else if (next != EOF) {
        ungetc(next, m_pStream);
      }
    }
    out[n++] = static_cast<unsigned char>(c);
  }
  if (ferror(m_pStream)) throwStreamError();
  return n;
}

void CStdioFile::Write(const void* buffer, unsigned count) {
  checkStream();
  if (count == 0) return;
  if ((m_openFlags & 3u) == modeRead) {
    AfxThrowFileException(CFileException::accessDenied, EBADF, m_strFileName.c_str());
  }
  errno = 0;
  if (fwrite(buffer, 1, count, m_pStream) != count) throwStreamError();
}

uint64_t CStdioFile::Seek(int64_t offset, unsigned from) {
  checkStream();
  m_pendingUnit = 0;
  int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : from == end ? SEEK_END : -1;
  if (whence < 0 || fseeko(m_pStream, static_cast<off_t>(offset), whence) != 0) {
    int err = whence < 0 ? EINVAL : errno;
    AfxThrowFileException(
        err == EINVAL ? CFileException::badSeek : CFileException::ErrnoToException(err), err,
        m_strFileName.c_str());
  }
  return GetPosition();
}

uint64_t CStdioFile::GetLength() const {
  checkStream();
  if (fflush(m_pStream) != 0) throwStreamError();
  return CFile::GetLength();
}

uint64_t CStdioFile::GetPosition() const {
  checkStream();
  off_t pos = ftello(m_pStream);
  if (pos < 0) throwStreamError();
  return static_cast<uint64_t>(pos);
}

void CStdioFile::SetLength(uint64_t length) {
  checkStream();
  if (fflush(m_pStream) != 0) throwStreamError();
  CFile::SetLength(length);
}

void CStdioFile::Flush() {
  if (m_pStream && fflush(m_pStream) != 0) throwStreamError();
}

void CStdioFile::Close() {
  m_pendingUnit = 0;
  if (!m_pStream) {
    CFile::Close();
    return;
  }
  FILE* stream = m_pStream;
  m_pStream = nullptr;
  m_hFile = hFileNull;
  if (fclose(stream) != 0) throwStreamError();
}

void CStdioFile::Abort() {
  m_pendingUnit = 0;
  if (!m_pStream) {
    CFile::Abort();
    return;
  }
  fclose(m_pStream);
  m_pStream = nullptr;
  m_hFile = hFileNull;
}

char16_t* CStdioFile::ReadString(char16_t* buffer, unsigned max) {
  checkStream();
  if (!buffer || max == 0) return nullptr;
  const size_t room = max - 1;
  // The second half of a pair split by the previous call comes first.
  const char16_t carried = room > 0 ? m_pendingUnit : 0;
  if (carried) m_pendingUnit = 0;
  std::string bytes;
  size_t units = carried ? 1 : 0;  // UTF-16 units of the complete characters so far
  size_t complete = 0;             // bytes of the complete characters in `bytes`
  bool split = false;              // the last character is a pair of which one half fits
  std::mbstate_t state{};
  bool eof = false;
  errno = 0;
  while (units < room) {
    int c = getc(m_pStream);
    if (c == EOF) {
      eof = true;
      break;
    }
    if (c == '\r' && textMode()) {
      int next = getc(m_pStream);
      if (next == '\n') {
        c = '\n';
      } else if (next != EOF) {
        ungetc(next, m_pStream);
      }
    }
    bytes += static_cast<char>(c);
    wchar_t wc;
    // The state keeps the bytes of an unfinished character, so each byte is fed once.
    size_t r = std::mbrtowc(&wc, &bytes.back(), 1, &state);
    if (r == static_cast<size_t>(-2)) continue;  // the character goes on
    size_t need = 1;
    const bool invalid = r == static_cast<size_t>(-1);
    if (invalid) {
      state = std::mbstate_t{};  // undecodable: one unit per byte
      need = bytes.size() - complete;
    } else if (static_cast<unsigned long>(wc) > 0xFFFF) {
      need = 2;
    }
    if (units + need > room) {
      if (units > 0) {
        // The character does not fit: give its bytes back for the next call.
        for (size_t i = bytes.size(); i > complete; --i) {
          ungetc(static_cast<unsigned char>(bytes[i - 1]), m_pStream);
        }
        bytes.resize(complete);
      } else if (invalid) {
        // Nothing read yet, so the call must take something: the first undecodable byte alone.
        for (size_t i = bytes.size(); i > complete + 1; --i) {
          ungetc(static_cast<unsigned char>(bytes[i - 1]), m_pStream);
        }
        bytes.resize(complete + 1);
      } else {
        // A pair in a buffer with room for one unit: its halves come from two calls.
        split = true;
      }
      break;
    }
    units += need;
    complete = bytes.size();
    if (c == '\n') break;
  }
  if (ferror(m_pStream)) throwStreamError();
  if (bytes.empty() && eof && !carried) return nullptr;
  // The units the bytes decode to: those of the room not taken by the carried half, plus the
  // half of a split pair that waits for the next call.
  const size_t decoded = room - (carried ? 1 : 0) + (split ? 1 : 0);
  std::u16string text;
  if (!zr::platform::CodePage::localToUtf16(bytes.c_str(), text) || text.size() > decoded ||
      std::strlen(bytes.c_str()) != bytes.size()) {
    text = zr::platform::CodePage::utf8ToUtf16(bytes.data(), bytes.size());
  }
  if (split && text.size() == decoded) {
    m_pendingUnit = text.back();
    text.pop_back();
  }
  if (carried) text.insert(text.begin(), carried);
  if (text.size() > room) text.resize(room);
  text.copy(buffer, text.size());
  buffer[text.size()] = 0;
  return buffer;
}

void CStdioFile::WriteString(const char16_t* text) {
  checkStream();
  if (!text) return;
  std::string bytes;
  if (!zr::platform::CodePage::utf16ToLocal(text, std::char_traits<char16_t>::length(text),
                                            bytes)) {
    AfxThrowFileException(CFileException::genericException, EILSEQ, m_strFileName.c_str());
  }
  if ((m_openFlags & 3u) == modeRead) {
    AfxThrowFileException(CFileException::accessDenied, EBADF, m_strFileName.c_str());
  }
  errno = 0;
  if (fwrite(bytes.data(), 1, bytes.size(), m_pStream) != bytes.size()) throwStreamError();
}

void CStdioFile::WriteString(const char* text) {
  if (!m_pStream || !text) return;
  fputs(text, m_pStream);
}

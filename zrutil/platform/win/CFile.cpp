// The framework's file object over a POSIX descriptor: opening with share modes kept in
// open-file-description locks, unbuffered input and output, and status queries.
#include "zrutil/platform/win/CFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <string>
#include <thread>
#include <utility>

#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/os/PosixFile.h"
#include "zrutil/platform/os/UniqueFd.h"

using zr::platform::FileSystem;
using zr::platform::PosixFile;
using zr::platform::UniqueFd;

IMPLEMENT_DYNAMIC(CFile, CObject)

namespace {

// Lock bytes of the share protocol, far beyond any real data.
constexpr off_t kLockBase = off_t(1) << 62;
enum LockByte : off_t { kOpenRead = 1, kOpenWrite = 2, kDenyRead = 3, kDenyWrite = 4 };

struct ShareRequest {
  bool read, write, denyRead, denyWrite;
};

ShareRequest shareRequest(unsigned flags) {
  ShareRequest r{};
  const unsigned access = flags & 3u;
  r.read = access != CFile::modeWrite;
  r.write = access == CFile::modeWrite || access == CFile::modeReadWrite;
  switch (flags & 0x70u) {
    case CFile::shareDenyNone:
      break;
    case CFile::shareDenyWrite:
      r.denyWrite = true;
      break;
    case CFile::shareDenyRead:
      r.denyRead = true;
      break;
    default:  // exclusive, compat and any other value deny both
      r.denyRead = r.denyWrite = true;
      break;
  }
  return r;
}

// True when another open file description holds a lock on the byte.
bool held(int fd, off_t byte, int& error) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = kLockBase + byte;
  probe.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) {
    error = errno;
    return false;
  }
  return probe.l_type != F_UNLCK;
}

bool holdShared(int fd, off_t byte) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockBase + byte;
  lock.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

constexpr int kConflict = -1;

bool locksUnsupported(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS;
}

// Tests the share request against the other handles of the file and, when there is no
// conflict, takes this handle's lock bytes. Returns 0, an errno value or kConflict.
int acquireShare(int fd, bool readable, const ShareRequest& r) {
  // The gate: an exclusive flock(), which works on descriptors of any access mode. It is held
  // only for the few calls below, so a short wait is enough; a gate that stays taken (a file
  // system that maps flock onto byte-range locks) reports a sharing conflict.
  int tries = 0;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return locksUnsupported(errno) ? 0 : errno;
    if (++tries > 2000) return kConflict;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  int error = 0;
  bool conflict =
      (r.read && held(fd, kDenyRead, error)) || (r.write && held(fd, kDenyWrite, error)) ||
      (r.denyRead && held(fd, kOpenRead, error)) || (r.denyWrite && held(fd, kOpenWrite, error));
  int result = 0;
  if (error != 0) {
    result = locksUnsupported(error) ? 0 : error;
  } else if (conflict) {
    result = kConflict;
  } else if (readable) {
    // A read lock needs a readable descriptor; a write-only one cannot announce itself.
    if ((r.read && !holdShared(fd, kOpenRead)) || (r.write && !holdShared(fd, kOpenWrite)) ||
        (r.denyRead && !holdShared(fd, kDenyRead)) ||
        (r.denyWrite && !holdShared(fd, kDenyWrite))) {
      result = locksUnsupported(errno) ? 0 : errno;
    }
  }
  flock(fd, LOCK_UN);
  return result;
}

std::u16string lastComponent(const std::u16string& path) {
  size_t slash = path.rfind(u'/');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Seconds since 1970 as the record keeps them: 0 for a time whose local year is before 1900.
int64_t timeValue(const struct timespec& ts) {
  time_t t = ts.tv_sec;
  struct tm local;
  if (!localtime_r(&t, &local)) return 0;
  return local.tm_year < 0 ? 0 : static_cast<int64_t>(ts.tv_sec);
}

}  // namespace

CFile::CFile() : m_hFile(hFileNull) {}

CFile::~CFile() {
  if (m_hFile != hFileNull) UniqueFd(m_hFile).reset();
}

bool CFile::Open(const char16_t* path, unsigned flags, CFileException* error) {
  if (m_hFile != hFileNull) Abort();
  auto fail = [&](int err) {
    if (error) {
      // A share conflict has no errno of its own; it is reported as EBUSY.
      error->m_cause = err == kConflict ? CFileException::sharingViolation
                                        : CFileException::ErrnoToException(err);
      error->m_lOsError = err == kConflict ? EBUSY : err;
      error->m_strFileName = path ? path : u"";
    }
    return false;
  };
  if (!path || !*path) return fail(ENOENT);
  const std::string native = FileSystem::toNative(path);
  const std::string fullNative = FileSystem::fullPath(native);
  if (fullNative.empty()) return fail(errno ? errno : ENOENT);
  const std::u16string full = FileSystem::fromNative(fullNative);

  const unsigned access = flags & 3u;
  int oflags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (flags & modeCreate) oflags |= O_CREAT;
  bool readable = true;
  int fd;
  int err;
  if (access == modeRead) {
    err = PosixFile::openAt(AT_FDCWD, native, oflags | O_RDONLY, 0666, fd);
  } else if (access == modeWrite) {
    err = PosixFile::openAt(AT_FDCWD, native, oflags | O_RDWR, 0666, fd);
    if (err == EACCES) {
      err = PosixFile::openAt(AT_FDCWD, native, oflags | O_WRONLY, 0666, fd);
      readable = false;
    }
  } else {
    err = PosixFile::openAt(AT_FDCWD, native, oflags | O_RDWR, 0666, fd);
  }
  if (err != 0) return fail(err);
  UniqueFd opened(fd);
  // Opened non-blocking so that a FIFO without a peer never hangs the open; the handle itself
  // blocks as usual.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  struct stat st;
  if (fstat(fd, &st) != 0) return fail(errno);
  if (S_ISDIR(st.st_mode)) return fail(EISDIR);
  if (int err = acquireShare(fd, readable, shareRequest(flags)); err != 0) return fail(err);
  if ((flags & modeCreate) && !(flags & modeNoTruncate) && S_ISREG(st.st_mode) &&
      ftruncate(fd, 0) != 0) {
    return fail(errno);
  }
  m_hFile = opened.release();
  m_openFlags = flags;
  m_strFileName = full;
  return true;
}

void CFile::throwErrno(int error) const {
  int cause =
      error == EBADF ? CFileException::invalidFile : CFileException::ErrnoToException(error);
  AfxThrowFileException(cause, error, m_strFileName.c_str());
}

unsigned CFile::Read(void* buffer, unsigned count) {
  if (m_hFile == hFileNull) throwErrno(EBADF);
  if (count == 0) return 0;
  if ((m_openFlags & 3u) == modeWrite)
    AfxThrowFileException(CFileException::accessDenied, EBADF, m_strFileName.c_str());
  unsigned done = 0;
  char* p = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = ::read(m_hFile, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<unsigned>(n);
  }
  return done;
}

void CFile::Write(const void* buffer, unsigned count) {
  if (m_hFile == hFileNull) throwErrno(EBADF);
  if (count == 0) return;
  if ((m_openFlags & 3u) == modeRead)
    AfxThrowFileException(CFileException::accessDenied, EBADF, m_strFileName.c_str());
  size_t done = 0;
  if (int err = PosixFile::writeFully(m_hFile, buffer, count, done)) throwErrno(err);
}

uint64_t CFile::Seek(int64_t offset, unsigned from) {
  if (m_hFile == hFileNull) throwErrno(EBADF);
  int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : from == end ? SEEK_END : -1;
  if (whence < 0) throwErrno(EINVAL);
  off_t pos = lseek(m_hFile, static_cast<off_t>(offset), whence);
  if (pos < 0) {
    int err = errno;
    AfxThrowFileException(
        err == EINVAL ? CFileException::badSeek : CFileException::ErrnoToException(err), err,
        m_strFileName.c_str());
  }
  return static_cast<uint64_t>(pos);
}

uint64_t CFile::GetLength() const {
  if (m_hFile == hFileNull) throwErrno(EBADF);
  struct stat st;
  if (fstat(m_hFile, &st) != 0) throwErrno(errno);
  return static_cast<uint64_t>(st.st_size);
}

uint64_t CFile::GetPosition() const {
  if (m_hFile == hFileNull) throwErrno(EBADF);
  off_t pos = lseek(m_hFile, 0, SEEK_CUR);
  if (pos < 0) throwErrno(errno);
  return static_cast<uint64_t>(pos);
}

void CFile::SetLength(uint64_t length) {
  if (m_hFile == hFileNull) throwErrno(EBADF);
  if (length > static_cast<uint64_t>(LLONG_MAX)) throwErrno(EFBIG);
  if (ftruncate(m_hFile, static_cast<off_t>(length)) != 0) throwErrno(errno);
}

void CFile::Flush() {
  if (m_hFile == hFileNull) return;
  const int err = PosixFile::syncData(m_hFile);
  if (err != 0 && err != EINVAL && err != EROFS) throwErrno(err);
}

void CFile::Close() {
  if (m_hFile == hFileNull) return;
  if (const int err = UniqueFd(std::exchange(m_hFile, hFileNull)).close()) throwErrno(err);
}

void CFile::Abort() {
  if (m_hFile == hFileNull) return;
  UniqueFd(std::exchange(m_hFile, hFileNull)).reset();
}

CString CFile::GetFileName() const {
  return lastComponent(m_strFileName);
}

CString CFile::GetFilePath() const {
  return m_strFileName;
}

bool CFile::GetStatus(const char16_t* path, CFileStatus& status) {
  const std::string fullNative = path ? FileSystem::fullPath(FileSystem::toNative(path)) : "";
  const std::u16string full = FileSystem::fromNative(fullNative);
  if (full.empty() || full.size() >= 260) {
    status.m_szFullName[0] = 0;
    return false;
  }
  full.copy(status.m_szFullName, full.size());
  status.m_szFullName[full.size()] = 0;

  struct statx sx;
  if (statx(AT_FDCWD, fullNative.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return false;
  unsigned char attr = 0;
  if (!(sx.stx_mode & S_IWUSR)) attr |= CFileStatus::readOnly;
  std::u16string name = lastComponent(full);
  if (!name.empty() && name[0] == u'.') attr |= CFileStatus::hidden;
  if (S_ISDIR(sx.stx_mode)) attr |= CFileStatus::directory;
  status.m_attribute = attr;
  status.m_size = sx.stx_size;
  auto ts = [](const struct statx_timestamp& t) {
    struct timespec s;
    s.tv_sec = static_cast<time_t>(t.tv_sec);
    s.tv_nsec = static_cast<long>(t.tv_nsec);
    return s;
  };
  status.m_mtime = timeValue(ts(sx.stx_mtime));
  status.m_atime = timeValue(ts(sx.stx_atime));
  status.m_ctime = (sx.stx_mask & STATX_BTIME) ? timeValue(ts(sx.stx_btime)) : 0;
  if (status.m_ctime == 0) status.m_ctime = status.m_mtime;
  if (status.m_atime == 0) status.m_atime = status.m_mtime;
  return true;
}

void CFile::SetStatus(const char16_t* path, const CFileStatus& status) {
  const std::string native = path ? FileSystem::toNative(path) : std::string();
  struct stat st;
  if (!path || stat(native.c_str(), &st) != 0) {
    int err = path ? errno : EINVAL;
    AfxThrowFileException(CFileException::ErrnoToException(err), err, path);
  }
  const bool wasReadOnly = !(st.st_mode & S_IWUSR);
  const bool wantReadOnly = (status.m_attribute & CFileStatus::readOnly) != 0;
  // Read-only clears every write permission; clearing it gives the owner write permission back.
  const mode_t mode = st.st_mode & 07777;
  const mode_t newMode = wantReadOnly ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
  auto applyMode = [&] {
    if (newMode != mode && chmod(native.c_str(), newMode) != 0) {
      int err = errno;
      AfxThrowFileException(CFileException::ErrnoToException(err), err, path);
    }
  };
  if (wasReadOnly) applyMode();
  if (status.m_mtime != 0) {
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(status.m_atime);
    times[0].tv_nsec = status.m_atime != 0 ? 0 : UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(status.m_mtime);
    times[1].tv_nsec = 0;
    // The birth time cannot be set on Linux; a file whose times cannot be set is left alone.
    if (utimensat(AT_FDCWD, native.c_str(), times, 0) != 0) return;
  }
  if (!wasReadOnly) applyMode();
}

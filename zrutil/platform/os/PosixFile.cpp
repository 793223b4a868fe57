// PosixFile: open/close/read/write/lseek over descriptors, retrying interrupted calls and
// completing short transfers so that callers see all-or-error results.
#include "zrutil/platform/os/PosixFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "zrutil/platform/os/UniqueFd.h"
#include "zrutil/platform/os/internal/FaultInjection.h"

using zr::detail::FaultInjection;
using zr::detail::FaultOperation;

namespace zr::platform {

namespace {

// Moves an owned descriptor 0 to the lowest free number above it, closing 0.
int keepOffStandardInput(UniqueFd& fd) {
  if (fd.get() != 0) return 0;
  UniqueFd moved(::fcntl(0, F_DUPFD_CLOEXEC, 1));
  if (!moved) return errno;
  fd = std::move(moved);
  return 0;
}

}  // namespace

int PosixFile::open(const std::string& path, int access, bool create, int& fd) {
  fd = -1;
  int flags;
  switch (access) {
    case 0:
      flags = O_RDONLY;
      break;
    case 1:
      flags = O_WRONLY;
      break;
    case 2:
      flags = O_RDWR;
      break;
    default:
      return EINVAL;
  }
  flags |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (create) flags |= O_CREAT;
  int raw;
  if (int e = openAt(AT_FDCWD, path, flags, 0666, raw)) return e;
  UniqueFd opened(raw);
  struct stat st;
  if (::fstat(opened.get(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // O_NONBLOCK only kept a FIFO from blocking the open; transfers block as usual.
  int status = ::fcntl(opened.get(), F_GETFL);
  if (status >= 0) ::fcntl(opened.get(), F_SETFL, status & ~O_NONBLOCK);
  if (int e = keepOffStandardInput(opened)) return e;
  fd = opened.release();
  return 0;
}

int PosixFile::openAt(int at, const std::string& path, int flags, unsigned mode, int& fd) {
  fd = -1;
  if (int e = FaultInjection::check(FaultOperation::open)) return e;
  int opened;
  do {
    opened = ::openat(at, path.c_str(), flags, static_cast<mode_t>(mode));
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return errno;
  fd = opened;
  return 0;
}

namespace {

// The C stream of openWriteStream: its buffer goes out through writeFully.
ssize_t streamWrite(void* cookie, const char* buf, size_t len) {
  size_t done = 0;
  const int err =
      PosixFile::writeFully(static_cast<int>(reinterpret_cast<intptr_t>(cookie)), buf, len, done);
  if (err == 0) return static_cast<ssize_t>(done);
  errno = err;
  // What was written is counted; a stream that wrote nothing reports the error (0).
  return static_cast<ssize_t>(done);
}

int streamClose(void* cookie) {
  const int err = PosixFile::close(static_cast<int>(reinterpret_cast<intptr_t>(cookie)));
  if (err == 0) return 0;
  errno = err;
  return -1;
}

}  // namespace

int PosixFile::openWriteStream(const std::string& path, std::FILE*& stream) {
  stream = nullptr;
  int raw;
  if (int e =
          openAt(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666, raw)) {
    return e;
  }
  UniqueFd fd(raw);
  if (int e = keepOffStandardInput(fd)) return e;
  cookie_io_functions_t io{};
  io.write = streamWrite;
  io.close = streamClose;
  stream = ::fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(fd.get())), "w", io);
  if (!stream) return errno;
  // The stream closes the descriptor from now on.
  (void)fd.release();
  return 0;
}

int PosixFile::avoidStandardInput(int& fd) {
  if (fd != 0) return 0;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
  if (moved < 0) return errno;
  UniqueFd(std::exchange(fd, moved)).reset();
  return 0;
}

int PosixFile::close(int fd) {
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

namespace {
// Calls `readSome(out, count, done)` until `len` bytes are in, the end of the file or an error
// (interrupted calls are repeated). 0 or errno.
template <class ReadSome>
int readUntilFull(void* buf, size_t len, size_t& done, const ReadSome& readSome) {
  done = 0;
  char* out = static_cast<char*>(buf);
  while (done < len) {
    const ssize_t n = readSome(out + done, len - done, done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return 0;
}
}  // namespace

int PosixFile::readFully(int fd, void* buf, size_t len, size_t& done) {
  return readUntilFull(buf, len, done,
                       [fd](char* out, size_t count, size_t) { return ::read(fd, out, count); });
}

int PosixFile::readFullyAt(int fd, int64_t offset, void* buf, size_t len, size_t& done) {
  done = 0;
  if (offset < 0) return EINVAL;
  return readUntilFull(buf, len, done, [fd, offset](char* out, size_t count, size_t at) {
    return ::pread(fd, out, count, static_cast<off_t>(offset) + static_cast<off_t>(at));
  });
}

namespace {

// write(2) until `len` bytes are out or an error stops it; `done` counts what went out.
int writeAll(int fd, const char* in, size_t len, size_t& done) {
  done = 0;
  while (done < len) {
    ssize_t n = ::write(fd, in + done, len - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

int PosixFile::writeFully(int fd, const void* buf, size_t len, size_t& done) {
  done = 0;
  const char* in = static_cast<const char*>(buf);
  if (len == 0) return 0;
  if (const int injected = FaultInjection::check(FaultOperation::write)) {
    // The disk fills up within this write: half of it goes out, then the error.
    writeAll(fd, in, len / 2, done);
    return injected;
  }
  return writeAll(fd, in, len, done);
}

int PosixFile::syncData(int fd) {
  if (int e = FaultInjection::check(FaultOperation::sync)) return e;
  while (::fdatasync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int PosixFile::seek(int fd, int64_t offset, int origin, int64_t& pos) {
  pos = -1;
  int whence;
  switch (origin) {
    case 0:
      whence = SEEK_SET;
      break;
    case 1:
      whence = SEEK_CUR;
      break;
    case 2:
      whence = SEEK_END;
      break;
    default:
      return EINVAL;
  }
  off_t result = ::lseek(fd, static_cast<off_t>(offset), whence);
  if (result < 0) return errno;
  pos = static_cast<int64_t>(result);
  return 0;
}

std::string PosixFile::errorText(int err) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not be in `buffer`.
  const char* text = ::strerror_r(err, buffer, sizeof buffer);
  return text ? std::string(text) : std::string();
}

}  // namespace zr::platform

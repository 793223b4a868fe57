// PosixFile: open/close/read/write/lseek over descriptors, retrying interrupted calls and
// completing short transfers so that callers see all-or-error results.
#include "zrutil/platform/PosixFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zr::platform {

// Maps `access` 0, 1 and 2 to read-only, write-only and read-write; any other value gives EINVAL
// with `fd` still -1. The mode 0666 is used only when O_CREAT makes a new file.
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
  // O_NOCTTY keeps a terminal from becoming the process's controlling terminal, and O_NONBLOCK
  // keeps opening a FIFO from waiting for its other end.
  flags |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (create) flags |= O_CREAT;
  int opened;
  do {
    opened = ::open(path.c_str(), flags, 0666);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return errno;
  struct stat st;
  // A directory can be opened read-only, so fstat refuses it here with EISDIR. Every failure after
  // the open closes the descriptor before returning.
  int err = ::fstat(opened, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (err != 0) {
    ::close(opened);
    return err;
  }
  // O_NONBLOCK only kept a FIFO from blocking the open; transfers block as usual.
  int status = ::fcntl(opened, F_GETFL);
  if (status >= 0) ::fcntl(opened, F_SETFL, status & ~O_NONBLOCK);
  err = avoidStandardInput(opened);
  if (err != 0) {
    ::close(opened);
    return err;
  }
  fd = opened;
  return 0;
}

// When standard input was closed, open hands out descriptor 0. This moves it to the lowest free
// descriptor from 1 up (3 when 1 and 2 are taken) and frees 0 again, so code reading standard
// input never reads this file.
int PosixFile::avoidStandardInput(int& fd) {
  if (fd != 0) return 0;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
  if (moved < 0) return errno;
  ::close(fd);
  fd = moved;
  return 0;
}

int PosixFile::close(int fd) {
  // EINTR from close counts as success, so a caller never closes the descriptor a second time.
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

// Returns 0 at end of file with `done` below `len` (100 bytes asked, 60 left: `done` is 60), so
// callers compare `done` with `len`.
int PosixFile::readFully(int fd, void* buf, size_t len, size_t& done) {
  done = 0;
  char* out = static_cast<char*>(buf);
  while (done < len) {
    ssize_t n = ::read(fd, out + done, len - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// pread leaves the descriptor's position unchanged; each pass reads at `offset` plus the bytes
// already read.
int PosixFile::readFullyAt(int fd, int64_t offset, void* buf, size_t len, size_t& done) {
  done = 0;
  if (offset < 0) return EINVAL;
  char* out = static_cast<char*>(buf);
  while (done < len) {
    ssize_t n =
        ::pread(fd, out + done, len - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int PosixFile::writeFully(int fd, const void* buf, size_t len, size_t& done) {
  done = 0;
  const char* in = static_cast<const char*>(buf);
  while (done < len) {
    ssize_t n = ::write(fd, in + done, len - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that stores nothing for a non-empty request is reported as ENOSPC, so the loop
    // cannot spin.
    if (n == 0) return ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// `origin` 0, 1 and 2 are SEEK_SET, SEEK_CUR and SEEK_END; any other value gives EINVAL with `pos`
// -1.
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

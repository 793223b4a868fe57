// AppendFile: O_APPEND descriptors with all-or-nothing records.
#include "zrutil/platform/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "zrutil/platform/PosixFile.h"

namespace zr::platform {

int AppendFile::open(const std::string& path, bool create) {
  close();
  int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  if (create) flags |= O_CREAT;
  int fd;
  if (int e = PosixFile::openAt(AT_FDCWD, path, flags, 0666, fd)) return e;
  struct stat st;
  const int err = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
  if (err != 0) {
    ::close(fd);
    return err;
  }
  fd_ = fd;
  size_ = static_cast<int64_t>(st.st_size);
  return 0;
}

int AppendFile::append(const void* data, size_t len) {
  if (fd_ < 0) return EBADF;
  size_t done = 0;
  const int err = PosixFile::writeFully(fd_, data, len, done);
  if (err == 0) {
    size_ += static_cast<int64_t>(len);
    return 0;
  }
  // Take back the part that was written. The caller serializes the writers of the file, so
  // its end is still where this record began.
  if (done > 0) {
    while (::ftruncate(fd_, static_cast<off_t>(size_)) != 0 && errno == EINTR) {
    }
  }
  return err;
}

int AppendFile::close() {
  if (fd_ < 0) return 0;
  const int fd = fd_;
  fd_ = -1;
  size_ = 0;
  return PosixFile::close(fd);
}

}  // namespace zr::platform

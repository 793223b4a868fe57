// AppendFile: O_APPEND descriptors with all-or-nothing records.
#include "zrutil/platform/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zr::platform {

int AppendFile::open(const std::string& path, bool create) {
  close();
  int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  if (create) flags |= O_CREAT;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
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
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  int err = 0;
  while (done < len) {
    ssize_t n = ::write(fd_, p + done, len - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) {
      err = ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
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
  // An interrupted close has released the descriptor on Linux all the same.
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

}  // namespace zr::platform

// AppendFile: O_APPEND descriptors whose failed records take back only their own bytes.
#include "zrutil/platform/os/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "zrutil/platform/os/PosixFile.h"

namespace zr::platform {

namespace {

// Removes the `done` bytes that a failed append left at the end of the file behind `fd`. The
// descriptor appends, so its position after the write is where those bytes end; they are cut
// only while the file still ends there: a record that another writer appended after them must
// stay whole, and a torn record of ours is the lesser harm. True when they were removed.
bool takeBack(int fd, size_t done) {
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  struct stat st;
  if (end < static_cast<off_t>(done) || ::fstat(fd, &st) != 0 || st.st_size != end) return false;
  int result;
  while ((result = ::ftruncate(fd, end - static_cast<off_t>(done))) != 0 && errno == EINTR) {
  }
  return result == 0;
}

// 0 and the size of the regular file open on `fd`; EINVAL for anything else, or errno.
int typeAndSize(int fd, int64_t& size) {
  struct statx sx;
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_SIZE, &sx) == 0 &&
      (sx.stx_mask & (STATX_TYPE | STATX_SIZE)) == (STATX_TYPE | STATX_SIZE)) {
    size = static_cast<int64_t>(sx.stx_size);
    return S_ISREG(sx.stx_mode) ? 0 : EINVAL;
  }
  struct stat st;  // a kernel or a sandbox without statx
  if (::fstat(fd, &st) != 0) return errno;
  size = static_cast<int64_t>(st.st_size);
  return S_ISREG(st.st_mode) ? 0 : EINVAL;
}

}  // namespace

int AppendFile::open(const std::string& path, bool create) {
  (void)close();  // a failed close of the previous file does not stop this one
  int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  if (create) flags |= O_CREAT;
  int opened;
  // Logs name files, jobs and hosts: a new one is readable by its owner only.
  if (int e = PosixFile::openAt(AT_FDCWD, path, flags, 0600, opened)) return e;
  UniqueFd fd(opened);
  // The type and the size only: a full status costs a log line as much again as its write on
  // a file with pages still to be written out.
  int64_t size = 0;
  if (const int err = typeAndSize(fd.get(), size)) return err;
  fd_ = std::move(fd);
  size_ = size;
  return 0;
}

int AppendFile::append(const void* data, size_t len) {
  if (!fd_) return EBADF;
  size_t done = 0;
  const int err = PosixFile::writeFully(fd_.get(), data, len, done);
  if (err == 0) {
    size_ += static_cast<int64_t>(len);
    return 0;
  }
  if (done > 0 && !takeBack(fd_.get(), done)) size_ += static_cast<int64_t>(done);
  return err;
}

int AppendFile::close() {
  size_ = 0;
  return fd_.close();
}

}  // namespace zr::platform

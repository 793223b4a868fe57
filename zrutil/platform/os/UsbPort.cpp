// UsbPort: open/read/write/poll over a device node in non-blocking mode, the Linux counterpart
// of overlapped device I/O: a transfer never blocks, and poll waits for the device.
#include "zrutil/platform/os/UsbPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "zrutil/platform/os/PosixFile.h"
#include "zrutil/platform/os/UniqueFd.h"

namespace zr::platform {

namespace {

// Polls until ready or until a deadline that is fixed once at the start, so each retry after EINTR
// waits only for the time left: with ms 500 and an interrupt at 200, the next poll waits about
// 300. A negative ms polls once without waiting. Error or hang-up events count as ready; only
// POLLNVAL becomes EBADF.
int waitFor(int fd, short events, long ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (n > 0) return (p.revents & POLLNVAL) ? EBADF : 0;
    if (n == 0) return ETIMEDOUT;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

int UsbPort::open(const std::string& path, int& fd) {
  fd = -1;
  int raw;
  if (int e = PosixFile::open(path, 2, false, raw)) return e;
  // Owns the descriptor so that each early return below closes it; the caller gets it only after
  // every check has passed.
  UniqueFd opened(raw);
  struct stat st;
  if (::fstat(opened.get(), &st) != 0) return errno;
  if (!S_ISCHR(st.st_mode)) return ENODEV;
  // PosixFile opens non-blocking but then clears the flag: transfers here must not block.
  const int status = ::fcntl(opened.get(), F_GETFL);
  if (status < 0 || ::fcntl(opened.get(), F_SETFL, status | O_NONBLOCK) != 0) return errno;
  fd = opened.release();
  return 0;
}

int UsbPort::duplicate(int fd, int& copy) {
  // Asking for the lowest free descriptor at or above 1 keeps the copy from ever being 0.
  copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
  return copy < 0 ? errno : 0;
}

int UsbPort::write(int fd, const void* buf, size_t len, size_t& done) {
  done = 0;
  ssize_t n;
  do {
    n = ::write(fd, buf, len);
  } while (n < 0 && errno == EINTR);
  // EWOULDBLOCK is reported as EAGAIN so callers test one value; done stays 0 on any failure.
  if (n < 0) return errno == EWOULDBLOCK ? EAGAIN : errno;
  done = static_cast<size_t>(n);
  return 0;
}

int UsbPort::read(int fd, void* buf, size_t len, size_t& done) {
  done = 0;
  ssize_t n;
  do {
    n = ::read(fd, buf, len);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errno == EWOULDBLOCK ? EAGAIN : errno;
  // A read that returns 0 bytes is a success with done 0, the end of data, not an error.
  done = static_cast<size_t>(n);
  return 0;
}

int UsbPort::waitWritable(int fd, long ms) {
  return waitFor(fd, POLLOUT, ms);
}

int UsbPort::waitReadable(int fd, long ms) {
  return waitFor(fd, POLLIN, ms);
}

}  // namespace zr::platform

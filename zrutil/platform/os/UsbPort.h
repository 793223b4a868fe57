// UsbPort: the descriptor calls of the USB transport: opening a device node for non-blocking
// reads and writes, single transfers that report how much the device took, and waits until it
// can take or give bytes. Status results are 0 on success or an errno value.
//
//   using zr::platform::UsbPort;  int fd;  size_t took;
//   if (UsbPort::open("/dev/usb/lp0", fd) == 0) UsbPort::write(fd, job, size, took);
#pragma once
/// \file
/// \ingroup layer_platform

#include <cstddef>
#include <string>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::platform {

/// Static calls on the descriptor of a USB device node that the caller owns and closes
/// (PosixFile::close). Safe from any thread.
/// \ingroup layer_platform
class ZR_API UsbPort {
 public:
  /// Opens the character device at `path` for reading and writing, non-blocking, close-on-exec,
  /// never as the controlling terminal; the descriptor is never 0. A path that is not a
  /// character device is refused with ENODEV. 0 or errno (EACCES when the user may not open
  /// it); `fd` is -1 on failure.
  [[nodiscard]] static int open(const std::string& path, int& fd);
  /// A second descriptor (close-on-exec, never 0) on the same open device. 0 or errno; `copy`
  /// is -1 on failure.
  [[nodiscard]] static int duplicate(int fd, int& copy);
  /// One write of up to `len` bytes, retried when interrupted; `done` is what the device took.
  /// 0 or errno: EAGAIN when it takes nothing now.
  [[nodiscard]] static int write(int fd, const void* buf, size_t len, size_t& done);
  /// One read of up to `len` bytes, retried when interrupted; `done` is what arrived (0 at an
  /// end of data). 0 or errno: EAGAIN when nothing is there now.
  [[nodiscard]] static int read(int fd, void* buf, size_t len, size_t& done);
  /// Waits up to `ms` milliseconds until the device can take bytes, or has an error or hang-up
  /// pending that the next write reports; interruptions continue with the time left. 0 when
  /// ready, ETIMEDOUT, or errno.
  [[nodiscard]] static int waitWritable(int fd, long ms);
  /// The same for bytes to read.
  [[nodiscard]] static int waitReadable(int fd, long ms);
};

}  // namespace zr::platform

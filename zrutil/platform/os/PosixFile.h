// PosixFile: the descriptor calls of the FM file layer: open, close, exact reads and writes,
// 64-bit seeks, and an error code's text. Status results are 0 on success or an errno value.
//
//   using zr::platform::PosixFile;  int fd;
//   if (PosixFile::open("/srv/job.prn", 2, true, fd) == 0) PosixFile::close(fd);
#pragma once
/// \file
/// \ingroup layer_platform

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::platform {

/// Static calls on file descriptors that the caller owns. Every call returns 0 or an errno
/// value (never throws) and retries what a signal interrupted. Safe from any thread.
/// \ingroup layer_platform
class ZR_API PosixFile {
 public:
  /// Opens `path` with access `access` (0 read only, 1 write only, 2 read and write; anything
  /// else is EINVAL), creating a missing file with mode 0666 less the umask when `create` is
  /// set (an existing file keeps its contents). The descriptor is close-on-exec and never 0 (a
  /// free standard input is not taken); a FIFO does not block the open; a folder is refused
  /// (EISDIR). 0 or errno; `fd` is -1 on failure.
  [[nodiscard]] static int open(const std::string& path, int access, bool create, int& fd);
  /// openat(`at`, `path`, `flags`, `mode`) with the open flags as given, retried when
  /// interrupted: the one door through which the platform layer opens files for their data.
  /// 0 or errno; `fd` is -1 on failure.
  [[nodiscard]] static int openAt(int at, const std::string& path, int flags, unsigned mode,
                                  int& fd);
  /// Creates or empties `path` (mode 0666 less the umask) and opens it as a buffered C stream
  /// for writing ("wb") whose writes go through writeFully, so that failures are counted as
  /// every other write is: ferror, fflush and fclose report them. 0 or errno (`stream` null).
  [[nodiscard]] static int openWriteStream(const std::string& path, std::FILE*& stream);
  /// Moves an open descriptor 0 to the lowest free number above it (close-on-exec); other
  /// descriptors stay as they are. 0 or errno (`fd` then unchanged and still open).
  [[nodiscard]] static int avoidStandardInput(int& fd);
  /// Closes `fd`. An interrupted close counts as done: Linux has released the descriptor, and
  /// closing the number again could close a file opened since. 0 or errno.
  [[nodiscard]] static int close(int fd);
  /// Reads until `len` bytes are in `buf`, the end of the file or an error; `done` is the number
  /// read. 0 (also at the end of the file: compare `done`) or errno.
  [[nodiscard]] static int readFully(int fd, void* buf, size_t len, size_t& done);
  /// As readFully, from absolute offset `offset` (pread): the descriptor's position is left
  /// as it was, and one call replaces a seek and a read.
  [[nodiscard]] static int readFullyAt(int fd, int64_t offset, void* buf, size_t len, size_t& done);
  /// Writes all `len` bytes unless an error stops it; `done` is the number written. 0 or errno
  /// (ENOSPC when the file system took no more).
  [[nodiscard]] static int writeFully(int fd, const void* buf, size_t len, size_t& done);
  /// Hands the file's written data to the storage device (fdatasync), so that a failure of
  /// the device is reported here and a file renamed into place afterwards is whole. 0 or errno
  /// (EINVAL or EROFS for a file that cannot be synchronised, such as a pipe).
  [[nodiscard]] static int syncData(int fd);
  /// Moves to `offset` from `origin` (0 start, 1 current, 2 end; else EINVAL); `pos` is the new
  /// position from the start. 0 or errno (`pos` -1).
  [[nodiscard]] static int seek(int fd, int64_t offset, int origin, int64_t& pos);
  /// The C library's text for error code `err` ("No such file or directory").
  static std::string errorText(int err);
};

}  // namespace zr::platform

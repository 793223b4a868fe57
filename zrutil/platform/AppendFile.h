// AppendFile: a regular file opened for appending whole records, as the log files are written.
// Each record goes to the end of the file in one write, so that records of several processes
// never interleave; a record that does not fit (disk full, file size limit) is taken back, so
// the file never ends in half a record.
//
//   zr::platform::AppendFile f;
//   if (f.open("/srv/app/Temp/kxLog.log", true) == 0) f.append(line.data(), line.size());
#pragma once
/// \file
/// \ingroup layer_platform

#include <cstddef>
#include <cstdint>
#include <string>

#include "zrutil/platform/ZRExport.h"

namespace zr::platform {

/// A regular file written only at its end, one whole record per call. Not copyable; the
/// destructor closes the file. Not thread-safe, and the writers of one file must be serialised
/// across threads and processes (the log holds its named mutex "KX_LOG" while it appends):
/// taking back a failed record assumes that the file still ends where the record began.
/// \ingroup layer_platform
class ZR_API AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile() { close(); }
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  /// Opens `path` for appending (close-on-exec), creating a missing file with mode 0666 less
  /// the umask when `create` is set. A symbolic link as the last component is refused (ELOOP),
  /// and so is anything but a regular file (EINVAL; a FIFO never blocks the open). 0 or errno.
  int open(const std::string& path, bool create);
  /// True between a successful open and close.
  bool isOpen() const { return fd_ >= 0; }
  /// The file's size when it was opened, plus what append added since.
  int64_t size() const { return size_; }
  /// Appends the `len` bytes in one write. When not all of them could be written, the file is
  /// cut back to its size before the call and the error returned (ENOSPC, EFBIG, ...). 0 or
  /// errno; EBADF when not open.
  int append(const void* data, size_t len);
  /// Closes the file; 0 or errno. Closing a closed file does nothing.
  int close();

 private:
  int fd_ = -1;
  int64_t size_ = 0;
};

}  // namespace zr::platform

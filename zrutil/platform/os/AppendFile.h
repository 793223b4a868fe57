// AppendFile: a regular file opened for appending whole records, as the log files are written.
// Each record goes to the end of the file in one write, so that records of several processes
// never interleave. A record that does not fit (disk full, file size limit) is taken back when
// nothing was appended after it, and left torn when something was, since cutting it then would
// cut another writer's record.
//
//   zr::platform::AppendFile f;
//   if (f.open("/srv/app/Temp/kxLog.log", true) == 0) f.append(line.data(), line.size());
#pragma once
/// \file
/// \ingroup layer_platform

#include <cstddef>
#include <cstdint>
#include <string>

#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/os/UniqueFd.h"

namespace zr::platform {

/// A regular file written only at its end, one whole record per call. Not copyable; the
/// destructor closes the file; one object is not thread-safe. Writers of one file need not be
/// serialised: a failed record is taken back only while its part still ends the file, and when
/// another writer has appended after it, the part stays as a torn record. Looking at the end and
/// cutting are two calls, though, so only writers serialised across threads and processes are
/// sure that no record lands between them and that no torn one is left: the log holds its named
/// mutex "KX_LOG" while it appends, the crash logs "KX_CRASHLOG".
/// \ingroup layer_platform
class ZR_API AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile() { (void)close(); }
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  /// Opens `path` for appending (close-on-exec), creating a missing file with mode 0600 less
  /// the umask (its owner alone may read it) when `create` is set. A symbolic link as the last
  /// component is refused (ELOOP), and so is anything but a regular file (EINVAL; a FIFO never
  /// blocks the open). 0 or errno.
  [[nodiscard]] int open(const std::string& path, bool create);
  /// True between a successful open and close.
  bool isOpen() const { return static_cast<bool>(fd_); }
  /// The file's size when it was opened, plus what append left in it since.
  int64_t size() const { return size_; }
  /// Appends the `len` bytes in one write. When not all of them could be written, the part that
  /// was is removed again if nothing was appended after it (else it stays, so that what another
  /// writer appended stays whole), and the error is returned (ENOSPC, EFBIG, ...). 0 or errno;
  /// EBADF when not open.
  [[nodiscard]] int append(const void* data, size_t len);
  /// Closes the file; 0 or errno. Closing a closed file does nothing.
  [[nodiscard]] int close();

 private:
  UniqueFd fd_;
  int64_t size_ = 0;
};

}  // namespace zr::platform

// ZipReader: reads a zip archive through minizip and unpacks its entries into a folder, for
// archives that come from outside (downloaded updates, job packages). Every folder and file is
// made relative to the target folder's descriptor, never through a symbolic link, and every
// file is written under a temporary name and renamed into place only once its data checked out.
//
//   zr::detail::ZipReader zip;
//   std::string why;
//   if (zip.open("/srv/in/update.zip", why))
//     zip.unpackInto("/srv/app", [](const auto& p) { std::fprintf(stderr, "%s\n", ...); });
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "zrutil/platform/os/UniqueFd.h"

namespace zr::detail {

/// One archive, opened once and unpacked by one thread at a time. Nothing here throws; problems
/// are reported one per entry through the caller's sink.
class ZipReader {
 public:
  /// An entry that was not unpacked, or a fault of the archive as a whole (`entry` empty).
  struct Problem {
    /// The entry's name as unpacking reads it (UTF-8 native bytes), its control characters
    /// shown as '?'.
    std::string entry;
    std::string reason;  ///< what went wrong, in words
  };
  using ProblemSink = std::function<void(const Problem&)>;
  /// Told the bytes unpacked so far and the bytes of all entries, as data is written.
  using ProgressSink = std::function<void(uint64_t done, uint64_t total)>;

  ZipReader();
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  /// Opens the archive at `path` (closing one opened before). Only a regular file is opened
  /// (a pipe or a device is refused rather than waited on). False with `why` set when the file
  /// cannot be opened or holds no readable zip directory.
  bool open(const std::string& path, std::string& why);
  /// Closes the archive; nothing when none is open.
  void close();

  /// Unpacks every entry into the existing folder `folder` (symbolic links in `folder` itself
  /// are followed: the caller chose that path). Below it, names with '/' or '\' make
  /// sub-folders; no symbolic link is passed through, also one swapped in while unpacking.
  /// Existing files are replaced; their folders are kept. Refused, and reported, are entries
  /// whose name is absolute, holds a ".." component or a NUL byte, would pass through a link,
  /// is itself a symbolic link (never created: neither as a link nor as a file), is encrypted
  /// or packed by a method other than stored or deflated, whose local header disagrees with the
  /// directory (name, method, sizes), or whose bytes overlap another entry's (both are refused:
  /// the overlapping zip bomb). A file whose data is damaged, short
  /// or fails its CRC leaves no file behind under its name (an existing one stays as it was).
  /// The other entries are still unpacked. True when every entry was unpacked; false (with at
  /// least one problem reported) otherwise, or when no archive is open.
  /// `onProgress`, when given, is called as data is written (and once at the end).
  bool unpackInto(const std::string& folder, const ProblemSink& onProblem,
                  const ProgressSink& onProgress = {});

  /// The native name an entry's stored name gives: with the UTF-8 flag (general purpose bit
  /// 11) the bytes as they are, else the bytes read as code page 437 (the DOS code page that
  /// zip tools of Windows write) and turned into UTF-8; each '\' becomes '/'.
  static std::string entryName(std::string_view stored, bool utf8Flag);

 private:
  void* m_zip = nullptr;        // minizip's unzFile
  zr::platform::UniqueFd m_fd;  // the archive file, for reading the entries' local headers
};

}  // namespace zr::detail

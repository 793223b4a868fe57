// FileOps: the few file-system calls the file classes need beside CFile (full-path expansion,
// link-aware kind queries, removal, directory listing, permission bits).
//
// Paths are UTF-16 on the library's side and UTF-8 on the system's side.
//
//   if (zr::platform::FileOps::kind(u"/tmp/x") == zr::platform::FileOps::Kind::symlink) ...
#pragma once

#include <string>
#include <vector>

#include "zrutil/platform/ZRExport.h"

namespace zr::platform {

class ZR_API FileOps {
 public:
  /// What a path names itself, without following a final symbolic link.
  enum class Kind { missing, file, directory, symlink, other };

  static std::string toNative(const char16_t* path);
  static std::u16string fromNative(const std::string& path);

  /// The absolute form of `path`: relative paths are resolved against the current directory,
  /// "." and ".." components and repeated separators are folded lexically (links are not
  /// resolved). False for a null or empty path or when the current directory is unknown.
  static bool fullPath(const char16_t* path, std::u16string& out);

  static Kind kind(const char16_t* path);
  /// Removes a file or a symbolic link (never what the link points to). 0 or the errno value.
  static int removeFile(const char16_t* path);
  /// Removes an empty directory. 0 or the errno value.
  static int removeDirectory(const char16_t* path);
  /// The names in a directory except "." and ".."; false when it cannot be read. At most
  /// `limit` names are returned.
  static bool listDirectory(const char16_t* path, std::vector<std::u16string>& names,
                            size_t limit = 1000000);
};

}  // namespace zr::platform

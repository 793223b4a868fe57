// File-system helpers of the file classes: full paths, link-aware queries, removal, listing.
#include "zrutil/platform/FileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "zrutil/platform/CodePage.h"

namespace zr::platform {

std::string FileOps::toNative(const char16_t* path) {
  if (!path) return std::string();
  return CodePage::utf16ToUtf8(path, std::char_traits<char16_t>::length(path));
}

std::u16string FileOps::fromNative(const std::string& path) {
  return CodePage::utf8ToUtf16(path.data(), path.size());
}

// Example: with cwd /home/a, "../b/./c" joins to "/home/a/../b/./c". The fold keeps home and a,
// drops a at "..", then adds b and c, giving "/home/b/c". A trailing slash is not kept.
bool FileOps::fullPath(const char16_t* path, std::u16string& out) {
  if (!path || !*path) return false;
  std::u16string text(path);
  std::u16string joined;
  if (text[0] != u'/') {
    std::string cwd(256, '\0');
    // The buffer starts at 256 bytes and doubles on ERANGE. Any other error, or a size past 1 MiB,
    // gives false.
    while (!getcwd(cwd.data(), cwd.size())) {
      if (errno != ERANGE || cwd.size() > (1u << 20)) return false;
      cwd.resize(cwd.size() * 2);
    }
    // Trims to the terminator, since getcwd wrote into a larger buffer.
    cwd.resize(std::strlen(cwd.c_str()));
    joined = fromNative(cwd);
    joined.push_back(u'/');
    joined.append(text);
  } else {
    joined = text;
  }
  // Fold the components: "" and "." vanish, ".." drops the previous one (never above the root).
  std::vector<std::u16string> parts;
  size_t start = 0;
  // `<=` also processes the text after the last '/'. Setting start to size + 1 ends the loop.
  while (start <= joined.size()) {
    size_t end = joined.find(u'/', start);
    if (end == std::u16string::npos) end = joined.size();
    std::u16string part = joined.substr(start, end - start);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  out.clear();
  for (const std::u16string& part : parts) {
    out += u'/';
    out += part;
  }
  if (out.empty()) out.assign(1, u'/');
  return true;
}

FileOps::Kind FileOps::kind(const char16_t* path) {
  struct stat st;
  // lstat reports a link as a link. A null path and any lstat failure, such as a permission error,
  // both count as missing.
  if (!path || lstat(toNative(path).c_str(), &st) != 0) return Kind::missing;
  if (S_ISLNK(st.st_mode)) return Kind::symlink;
  if (S_ISDIR(st.st_mode)) return Kind::directory;
  if (S_ISREG(st.st_mode)) return Kind::file;
  return Kind::other;
}

int FileOps::removeFile(const char16_t* path) {
  if (!path) return EINVAL;
  return unlink(toNative(path).c_str()) == 0 ? 0 : errno;
}

int FileOps::removeDirectory(const char16_t* path) {
  if (!path) return EINVAL;
  return rmdir(toNative(path).c_str()) == 0 ? 0 : errno;
}

bool FileOps::listDirectory(const char16_t* path, std::vector<std::u16string>& names,
                            size_t limit) {
  names.clear();
  if (!path) return false;
  // O_NOFOLLOW: a directory swapped for a symbolic link after the caller looked is not read.
  int fd = open(toNative(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // On success the DIR owns fd and closedir closes it. Only on failure is fd closed by hand.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd), closedir);
  if (!dir) {
    close(fd);
    return false;
  }
  // Reaching the limit returns true even when more entries remain.
  while (names.size() < limit) {
    // Clearing errno separates the end of the directory (null with errno 0) from a read error.
    errno = 0;
    dirent* entry = readdir(dir.get());
    if (!entry) return errno == 0;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.push_back(fromNative(entry->d_name));
  }
  return true;
}

}  // namespace zr::platform

// File-system calls of the library: stat queries, folder and link changes, lexical path
// normalisation, the library's and the executable's locations, exclusive temporary files,
// listings that do not follow links, and a file copy that replaces its target atomically.
#include "zrutil/platform/FileSystem.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

#include "zrutil/platform/CodePage.h"

namespace zr::platform {

namespace {

// The first constant is the number of random names tried before giving up with EEXIST. The second
// caps readLink's doubling buffer.
constexpr int kUniqueNameTries = 100;
constexpr size_t kMaxLinkText = 1 << 16;

unsigned randomNumber() {
  // Each thread seeds its own engine once, so no engine state is shared between threads.
  thread_local std::mt19937 engine{std::random_device{}()};
  return static_cast<unsigned>(engine());
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  // An empty dir gives the name alone. No second slash is added: "/tmp/" and "x" give "/tmp/x".
  return dir.back() == '/' ? dir + name : dir + '/' + name;
}

// The folder part of `path` (the text before its last '/'): "." without a '/', "/" when the
// only '/' is the first character.
std::string parentOf(const std::string& path) {
  // "a/b/c" gives "a/b", "/x" gives "/", and "x" gives ".".
  size_t pos = path.rfind('/');
  if (pos == std::string::npos) return ".";
  if (pos == 0) return "/";
  return path.substr(0, pos);
}

// Opens a new file named prefix + hex + suffix in `dir` exclusively with mode 0600; -1 with
// errno set when every try failed.
int openUniqueFile(const std::string& dir, const std::string& prefix, const std::string& suffix,
                   std::string& path) {
  for (int i = 0; i < kUniqueNameTries; ++i) {
    char hex[16];
    // An unsigned prints as at most 8 hex digits, so 16 bytes hold it and its terminator.
    std::snprintf(hex, sizeof hex, "%X", randomNumber());
    std::string candidate = joinPath(dir, prefix + hex + suffix);
    // With O_CREAT | O_EXCL the open fails with EEXIST when anything, a symbolic link included,
    // already has the name. An existing file is never opened. The 0600 mode is further reduced by
    // the umask.
    int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      path = std::move(candidate);
      return fd;
    }
    // Only a name collision retries. Any other error, such as ENOENT or EACCES, stops with open's
    // errno.
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

bool writeAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    // Short writes continue from where they stopped, and EINTR retries. false leaves errno set.
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Copies the rest of `in` to `out`: copy_file_range while the kernel supports it for these
// files, else a read/write loop. 0 or errno.
int copyContents(int in, int out) {
  bool useRange = true;
  // `first` records whether the range copy has moved any bytes. A 0 before that may mean the
  // kernel saw a size of 0, so the read loop decides. A 0 after progress is the end of the input.
  bool first = true;
  while (useRange) {
    // Null offsets advance both descriptors' file positions, so the read/write loop resumes where
    // the range copy stopped. Each call moves at most 1 GiB.
    ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0);
    if (n > 0) {
      first = false;
      continue;
    }
    if (n == 0) {
      // Some files report no size to the kernel's copy (e.g. generated ones); read them.
      if (!first) return 0;
      useRange = false;
      break;
    }
    if (errno == EINTR) continue;
    // These errors mean the range copy cannot serve this pair of files, so the loop falls back.
    // Any other error is returned.
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
        errno == EPERM || errno == ETXTBSY) {
      useRange = false;
      break;
    }
    return errno;
  }
  std::unique_ptr<char[]> buffer(new char[1 << 16]);
  for (;;) {
    ssize_t r = ::read(in, buffer.get(), 1 << 16);
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // read returned 0: the end of the input.
    if (r == 0) return 0;
    if (!writeAll(out, buffer.get(), static_cast<size_t>(r))) return errno;
  }
}

// Renames `from` onto `to`; without `overwrite` fails with EEXIST when `to` exists, atomically.
int renameOnto(const std::string& from, const std::string& to, bool overwrite) {
  // rename replaces an existing target in one step.
  if (overwrite) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  // RENAME_NOREPLACE fails with EEXIST when `to` exists, with no gap between the check and the
  // rename.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL or ENOSYS means the kernel or file system lacks the flag, so the hard link is tried.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the no-replace rename: a hard link fails just as atomically.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

// ---- Path text ----

std::string FileSystem::toNative(std::u16string_view path) {
  // Both directions pass CodePage::Invalid::kEscape, so toNative and fromNative apply the same
  // policy to text that does not convert.
  return CodePage::utf16ToUtf8(path.data(), path.size(), CodePage::Invalid::kEscape);
}

std::u16string FileSystem::fromNative(std::string_view path) {
  return CodePage::utf8ToUtf16(path.data(), path.size(), CodePage::Invalid::kEscape);
}

// Example: "/tmp/" gives "/tmp", while "/" stays "/". The result is empty when absolutePath is
// empty.
std::string FileSystem::fullPath(std::string_view path) {
  std::string full = absolutePath(path);
  if (full.size() > 1 && full.back() == '/') full.pop_back();
  return full;
}

// Purely lexical, and the result is always rooted. "a/../b" gives "/b", ".." at the root is
// dropped, and an empty path or "/" gives "/". A trailing slash is kept: "/x/./y/" gives "/x/y/".
std::string FileSystem::normalize(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(i, end - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  std::string out;
  for (std::string_view part : parts) {
    out += '/';
    out += part;
  }
  if (out.empty()) return "/";
  if (!path.empty() && path.back() == '/') out += '/';
  return out;
}

std::string FileSystem::absolutePath(std::string_view path) {
  // Empty input or a failed getcwd gives an empty string. With cwd /home/u, "docs/../x" gives
  // "/home/u/x".
  if (path.empty()) return std::string();
  if (path.front() == '/') return normalize(path);
  std::string cwd;
  if (currentDirectory(cwd) != 0) return std::string();
  cwd += '/';
  cwd += path;
  return normalize(cwd);
}

// ---- Queries ----

bool FileSystem::exists(const std::string& path) {
  struct stat st;
  // stat follows links, so a dangling link does not exist here.
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool FileSystem::isDirectory(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileSystem::isSymlink(const std::string& path) {
  struct stat st;
  // lstat describes the link itself, not its target.
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool FileSystem::entryType(const std::string& path, EntryType& type) {
  struct stat st;
  // On false, `type` is left unchanged.
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return false;
  type = S_ISLNK(st.st_mode)   ? EntryType::Symlink
         : S_ISDIR(st.st_mode) ? EntryType::Directory
         : S_ISREG(st.st_mode) ? EntryType::File
                               : EntryType::Other;
  return true;
}

// ---- Changes ----

int FileSystem::makeDirectory(const std::string& path) {
  // The 0777 mode is reduced by the umask.
  return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

int FileSystem::removeDirectory(const std::string& path) {
  return ::rmdir(path.c_str()) == 0 ? 0 : errno;
}

int FileSystem::removeFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int FileSystem::createSymlink(const std::string& target, const std::string& link, bool replace) {
  if (::symlink(target.c_str(), link.c_str()) == 0) return 0;
  // When the name is taken and `replace` is set, a new link is made under a random name in the
  // same folder and renamed over the old entry. The path therefore names either the old entry or
  // the new link, never nothing.
  if (errno != EEXIST || !replace) return errno;
  std::string dir = parentOf(link);
  for (int i = 0; i < kUniqueNameTries; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, ".zrlink%X.tmp", randomNumber());
    std::string temp = joinPath(dir, name);
    if (::symlink(target.c_str(), temp.c_str()) != 0) {
      // A taken temporary name retries with another random name. Other errors stop.
      if (errno == EEXIST) continue;
      return errno;
    }
    if (::rename(temp.c_str(), link.c_str()) == 0) return 0;
    int err = errno;
    ::unlink(temp.c_str());
    return err;
  }
  return EEXIST;
}

// ---- Current directory and links ----

int FileSystem::currentDirectory(std::string& out) {
  // getcwd with a null buffer and size 0 allocates a large enough buffer, which the unique_ptr
  // frees.
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  if (!cwd) return errno;
  out = cwd.get();
  return 0;
}

int FileSystem::setCurrentDirectory(const std::string& path) {
  return ::chdir(path.c_str()) == 0 ? 0 : errno;
}

int FileSystem::readLink(const std::string& link, std::string& target) {
  // readlink neither terminates nor reports truncation. A result that fills the buffer may be cut
  // off, so the size doubles: 256, 512, up to 65536, then ENAMETOOLONG.
  for (size_t size = 256; size <= kMaxLinkText; size *= 2) {
    std::string buffer(size, '\0');
    ssize_t n = ::readlink(link.c_str(), buffer.data(), size);
    if (n < 0) return errno;
    if (static_cast<size_t>(n) < size) {
      buffer.resize(static_cast<size_t>(n));
      target = std::move(buffer);
      return 0;
    }
  }
  return ENAMETOOLONG;
}

int FileSystem::realPath(const std::string& path, std::string& out) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return errno;
  out = resolved.get();
  return 0;
}

// ---- Where things are ----

std::string FileSystem::modulePath() {
  // dladdr on a static variable of this code names the shared object that holds it, not the
  // program. A failed realpath falls back to the lexical absolute path, and a failed dladdr falls
  // back to the executable's path.
  static const char anchor = 0;
  Dl_info info{};
  if (::dladdr(&anchor, &info) != 0 && info.dli_fname && *info.dli_fname) {
    std::string resolved;
    if (realPath(info.dli_fname, resolved) == 0) return resolved;
    return absolutePath(info.dli_fname);
  }
  return executablePath();
}

std::string FileSystem::executablePath() {
  std::string path;
  // Reads the /proc/self/exe link; empty when it cannot be read.
  return readLink("/proc/self/exe", path) == 0 ? path : std::string();
}

std::string FileSystem::tempDirectory() {
  std::string dir = environment("TMPDIR");
  // An unset or empty TMPDIR gives /tmp.
  return dir.empty() ? std::string("/tmp") : dir;
}

std::string FileSystem::environment(const char* name) {
  // A null name gives an empty string, as does a variable that is unset or set to empty.
  const char* value = name ? std::getenv(name) : nullptr;
  return value ? std::string(value) : std::string();
}

// ---- Files ----

int FileSystem::createUniqueFile(const std::string& dir, const std::string& prefix,
                                 const std::string& suffix, std::string& path) {
  int fd = openUniqueFile(dir, prefix, suffix, path);
  if (fd < 0) return errno;
  // EINTR from close counts as success. Any other close error removes the new file.
  if (::close(fd) != 0 && errno != EINTR) {
    int err = errno;
    ::unlink(path.c_str());
    return err;
  }
  return 0;
}

int FileSystem::createUniqueFile(const std::string& dir, const std::string& prefix,
                                 const std::string& suffix, std::string& path, int& fd) {
  // The caller receives the open descriptor and must close it. fd is -1 on failure.
  fd = openUniqueFile(dir, prefix, suffix, path);
  return fd < 0 ? errno : 0;
}

int FileSystem::listDirectory(const std::string& dir, std::vector<DirEntry>& out, bool followLink) {
  out.clear();
  // Without followLink, O_NOFOLLOW makes a final symbolic link fail to open instead of being
  // listed through.
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
  if (fd < 0) return errno;
  // On success the DIR owns fd and closedir closes it. fd stays usable for fstatat until then.
  DIR* d = ::fdopendir(fd);
  if (!d) {
    int err = errno;
    ::close(fd);
    return err;
  }
  int err = 0;
  for (;;) {
    errno = 0;
    struct dirent* e = ::readdir(d);
    if (!e) {
      err = errno;
      break;
    }
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    EntryType type = EntryType::Other;
    unsigned char dt = e->d_type;
    // Some file systems leave d_type unknown. fstatat without following the link supplies the
    // type. A failed fstatat leaves Other.
    if (dt == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        dt = S_ISDIR(st.st_mode)   ? DT_DIR
             : S_ISREG(st.st_mode) ? DT_REG
             : S_ISLNK(st.st_mode) ? DT_LNK
                                   : DT_UNKNOWN;
      }
    }
    if (dt == DT_DIR)
      type = EntryType::Directory;
    else if (dt == DT_REG)
      type = EntryType::File;
    else if (dt == DT_LNK)
      type = EntryType::Symlink;
    out.push_back(DirEntry{std::move(name), type});
  }
  ::closedir(d);
  // On a read error the partial list is dropped, so the caller gets either a full listing or none
  // plus the errno.
  if (err != 0) out.clear();
  return err;
}

// The copy goes to a temporary file and is renamed onto `to`. The target therefore holds either
// its old content or the whole copy. 0 or an errno value.
int FileSystem::copyFile(const std::string& from, const std::string& to, bool overwrite) {
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused right after.
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (in < 0) return errno;
  struct stat st;
  if (::fstat(in, &st) != 0) {
    int err = errno;
    ::close(in);
    return err;
  }
  // Only regular files are copied. A directory gives EISDIR and anything else EINVAL.
  if (!S_ISREG(st.st_mode)) {
    ::close(in);
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  int flags = ::fcntl(in, F_GETFL);
  // Restores blocking reads for the copy.
  if (flags >= 0) ::fcntl(in, F_SETFL, flags & ~O_NONBLOCK);

  struct stat existing;
  // lstat makes even a dangling link count as existing. renameOnto checks again atomically at the
  // end, since the target may appear in between.
  if (!overwrite && ::lstat(to.c_str(), &existing) == 0) {
    ::close(in);
    return EEXIST;
  }

  std::string temp;
  // The temporary file sits in the target's folder so the final rename stays on one file system.
  int out = openUniqueFile(parentOf(to), ".zrcopy", ".tmp", temp);
  if (out < 0) {
    int err = errno;
    ::close(in);
    return err;
  }
  int err = copyContents(in, out);
  // Only the 0777 permission bits are copied onto the 0600 temporary file.
  if (err == 0 && ::fchmod(out, st.st_mode & 0777) != 0) err = errno;
  if (err == 0) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);  // the copy stays usable without the source's times
  }
  // A close error counts only when nothing failed before it. EINTR is ignored.
  if (::close(out) != 0 && err == 0 && errno != EINTR) err = errno;
  ::close(in);
  if (err == 0) err = renameOnto(temp, to, overwrite);
  // The temporary file is removed on any failure, including a failed rename.
  if (err != 0) ::unlink(temp.c_str());
  return err;
}

// Same rules as renameOnto: without `overwrite`, an existing `to` gives EEXIST without a race.
int FileSystem::renamePath(const std::string& from, const std::string& to, bool overwrite) {
  return renameOnto(from, to, overwrite);
}

}  // namespace zr::platform

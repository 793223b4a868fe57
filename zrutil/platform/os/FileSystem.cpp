// File-system calls of the library: stat queries, folder and link changes, lexical path
// normalisation, the library's and the executable's locations, exclusive temporary files,
// listings that do not follow links, and a file copy (or a file written by the caller) that
// replaces its target atomically.
#include "zrutil/platform/os/FileSystem.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

#include "zrutil/platform/os/PosixFile.h"
#include "zrutil/platform/os/UniqueFd.h"
#include "zrutil/platform/os/internal/FaultInjection.h"
#include "zrutil/platform/text/CodePage.h"

namespace zr::platform {

namespace {

constexpr int kUniqueNameTries = 100;
constexpr size_t kMaxLinkText = 1 << 16;

unsigned randomNumber() {
  thread_local std::mt19937 engine{std::random_device{}()};
  return static_cast<unsigned>(engine());
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + '/' + name;
}

// The folder part of `path` (the text before its last '/'): "." without a '/', "/" when the
// only '/' is the first character.
std::string parentOf(const std::string& path) {
  size_t pos = path.rfind('/');
  if (pos == std::string::npos) return ".";
  if (pos == 0) return "/";
  return path.substr(0, pos);
}

// Opens a new file named prefix + hex + suffix in folder `dir` (relative to the folder
// descriptor `at`; "" is that folder itself) exclusively with `mode` (less the umask); -1 with
// errno set when every try failed. `path` gets the name as opened (relative to `at`).
int openUniqueFile(int at, const std::string& dir, const std::string& prefix,
                   const std::string& suffix, std::string& path, mode_t mode = 0600) {
  for (int i = 0; i < kUniqueNameTries; ++i) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", randomNumber());
    std::string candidate = joinPath(dir, prefix + hex + suffix);
    int fd;
    const int err = PosixFile::openAt(at, candidate,
                                      O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode, fd);
    if (err == 0) {
      path = std::move(candidate);
      return fd;
    }
    errno = err;
    if (err != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// Copies the rest of `in` to `out`: copy_file_range while the kernel supports it for these
// files, else a read/write loop. 0 or errno.
int copyContents(int in, int out) {
  bool useRange = true;
  bool first = true;
  while (useRange) {
    // The kernel's copy writes the target as write() would, and is guarded as a write.
    if (int e = zr::detail::FaultInjection::check(zr::detail::FaultOperation::write)) return e;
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
    if (r == 0) return 0;
    size_t written = 0;
    if (int e = PosixFile::writeFully(out, buffer.get(), static_cast<size_t>(r), written)) return e;
  }
}

// Renames `from` onto `to` (each relative to its folder descriptor); without `overwrite` fails
// with EEXIST when `to` exists, atomically.
int renameOnto(int fromAt, const std::string& from, int toAt, const std::string& to,
               bool overwrite) {
  if (int e = zr::detail::FaultInjection::check(zr::detail::FaultOperation::rename)) return e;
  if (overwrite) return ::renameat(fromAt, from.c_str(), toAt, to.c_str()) == 0 ? 0 : errno;
  if (::renameat2(fromAt, from.c_str(), toAt, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the no-replace rename: a hard link fails just as atomically.
  if (::linkat(fromAt, from.c_str(), toAt, to.c_str(), 0) != 0) return errno;
  ::unlinkat(fromAt, from.c_str(), 0);
  return 0;
}

// Copies the regular file `from` (relative to `fromAt`; a final symbolic link is followed only
// with `followFrom`) to `to` (relative to `toAt`) through a temporary file made in `tempDir`
// (relative to `toAt`): see FileSystem::copyFile. 0 or errno.
int copyFileAt(int fromAt, const std::string& from, bool followFrom, int toAt,
               const std::string& to, const std::string& tempDir, bool overwrite) {
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused right after.
  int opened;
  if (int e = PosixFile::openAt(
          fromAt, from,
          O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followFrom ? 0 : O_NOFOLLOW), 0,
          opened)) {
    return e;
  }
  const UniqueFd in(opened);
  struct stat st;
  if (::fstat(in.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  int flags = ::fcntl(in.get(), F_GETFL);
  if (flags >= 0) ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK);

  struct stat existing;
  if (!overwrite && ::fstatat(toAt, to.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    return EEXIST;
  }

  std::string temp;
  UniqueFd out(openUniqueFile(toAt, tempDir, ".zrcopy", ".tmp", temp));
  if (!out) return errno;
  int err = copyContents(in.get(), out.get());
  if (err == 0 && ::fchmod(out.get(), st.st_mode & 0777) != 0) err = errno;
  if (err == 0) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.get(), times);  // the copy stays usable without the source's times
  }
  // The copy is on the device before it replaces the target: a write-back failure is this
  // copy's failure, and the target is never swapped for a file whose data are not there yet.
  if (err == 0) err = PosixFile::syncData(out.get());
  if (const int closed = out.close(); err == 0) err = closed;
  if (err == 0) err = renameOnto(toAt, temp, toAt, to, overwrite);
  if (err != 0) ::unlinkat(toAt, temp.c_str(), 0);
  return err;
}

// Makes the symbolic link `link` (relative to `at`) with the text `target`; with `replace` an
// existing non-folder entry is replaced atomically through a fresh name in `tempDir` (relative
// to `at`). 0 or errno.
int createSymlinkAt(const std::string& target, int at, const std::string& link,
                    const std::string& tempDir, bool replace) {
  if (::symlinkat(target.c_str(), at, link.c_str()) == 0) return 0;
  if (errno != EEXIST || !replace) return errno;
  for (int i = 0; i < kUniqueNameTries; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, ".zrlink%X.tmp", randomNumber());
    std::string temp = joinPath(tempDir, name);
    if (::symlinkat(target.c_str(), at, temp.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    const int err = renameOnto(at, temp, at, link, true);
    if (err != 0) ::unlinkat(at, temp.c_str(), 0);
    return err;
  }
  return EEXIST;
}

// The text of the symbolic link `link` (relative to `at`). 0 or errno.
int readLinkAt(int at, const std::string& link, std::string& target) {
  for (size_t size = 256; size <= kMaxLinkText; size *= 2) {
    std::string buffer(size, '\0');
    ssize_t n = ::readlinkat(at, link.c_str(), buffer.data(), size);
    if (n < 0) return errno;
    if (static_cast<size_t>(n) < size) {
      buffer.resize(static_cast<size_t>(n));
      target = std::move(buffer);
      return 0;
    }
  }
  return ENAMETOOLONG;
}

FileSystem::EntryType typeOfMode(mode_t mode) {
  return S_ISLNK(mode)   ? FileSystem::EntryType::Symlink
         : S_ISDIR(mode) ? FileSystem::EntryType::Directory
         : S_ISREG(mode) ? FileSystem::EntryType::File
                         : FileSystem::EntryType::Other;
}

// Reads the entries of the open folder `d` (except "." and ".."), each with its type seen
// without following links. 0 or errno (`out` then empty).
int readEntries(DIR* d, std::vector<FileSystem::DirEntry>& out) {
  out.clear();
  const int fd = ::dirfd(d);
  for (;;) {
    errno = 0;
    struct dirent* e = ::readdir(d);
    if (!e) {
      int err = errno;
      if (err != 0) out.clear();
      return err;
    }
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    FileSystem::EntryType type = FileSystem::EntryType::Other;
    switch (e->d_type) {
      case DT_DIR:
        type = FileSystem::EntryType::Directory;
        break;
      case DT_REG:
        type = FileSystem::EntryType::File;
        break;
      case DT_LNK:
        type = FileSystem::EntryType::Symlink;
        break;
      case DT_UNKNOWN: {
        struct stat st;
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) type = typeOfMode(st.st_mode);
        break;
      }
      default:
        break;
    }
    out.push_back(FileSystem::DirEntry{std::move(name), type});
  }
}

// An open folder stream with one owner, closed when the owner goes.
struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

// Opens the folder `name` relative to `at` for a walk: never through a final symbolic link
// unless `follow`. 0 or errno (ELOOP or ENOTDIR when it is not a folder, or no longer one).
int openFolder(int at, const std::string& name, bool follow, UniqueDir& dir) {
  UniqueFd fd(
      ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW)));
  if (!fd) return errno;
  dir.reset(::fdopendir(fd.get()));
  if (!dir) return errno;
  (void)fd.release();  // the folder stream owns it now
  return 0;
}

// The test seam of the tree walks (see zr::detail::setTreeWalkHook).
std::atomic<zr::detail::TreeWalkHook> treeWalkHook{nullptr};

void beforeEntry(int folderFd, const std::string& name) {
  if (zr::detail::TreeWalkHook hook = treeWalkHook.load(std::memory_order_acquire))
    hook(folderFd, name);
}

// The parent folder of `path` opened as a descriptor (symbolic links in it followed: that part
// is the caller's), and the last component's name. Trailing '/' are ignored; the root, and a
// name without '/', are taken relative to the current directory (`at` = AT_FDCWD).
int openParent(const std::string& path, int& at, std::string& name) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  at = AT_FDCWD;
  size_t slash = p.rfind('/');
  if (p == "/" || slash == std::string::npos) {
    name = p;
    return 0;
  }
  name = p.substr(slash + 1);
  at = ::open(slash == 0 ? "/" : p.substr(0, slash).c_str(),
              O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_PATH);
  return at < 0 ? errno : 0;
}

// One folder of a walk: its open stream, its entries and the next one to act on. Popping it
// off the stack closes what it holds.
struct WalkFolder {
  UniqueDir dir;
  std::string name;  // its name in the folder below it on the stack
  std::vector<FileSystem::DirEntry> entries;
  size_t next = 0;
  UniqueFd target;           // copies: the matching target folder, opened when first needed
  bool targetTried = false;  // copies: the target folder was made (or could not be)

  // Opens folder `folderName` of `at` (following a last link only with `followLink`) and lists
  // it. 0 or errno; nothing stays open on failure.
  int open(int at, const std::string& folderName, bool followLink) {
    if (int err = openFolder(at, folderName, followLink, dir)) return err;
    return readEntries(dir.get(), entries);
  }
  int fd() const { return ::dirfd(dir.get()); }
};

}  // namespace

// ---- Path text ----

std::string FileSystem::toNative(std::u16string_view path) {
  return CodePage::utf16ToUtf8(path.data(), path.size(), CodePage::Invalid::kEscape);
}

std::u16string FileSystem::fromNative(std::string_view path) {
  return CodePage::utf8ToUtf16(path.data(), path.size(), CodePage::Invalid::kEscape);
}

std::string FileSystem::fullPath(std::string_view path) {
  std::string full = absolutePath(path);
  if (full.size() > 1 && full.back() == '/') full.pop_back();
  return full;
}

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
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool FileSystem::isDirectory(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileSystem::isSymlink(const std::string& path) {
  struct stat st;
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool FileSystem::entryType(const std::string& path, EntryType& type) {
  struct stat st;
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return false;
  type = typeOfMode(st.st_mode);
  return true;
}

// ---- Changes ----

int FileSystem::makeDirectory(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

int FileSystem::makePrivateDirectory(const std::string& path, bool parents) {
  if (parents) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash != 0) {
      if (int e = makePrivateDirectory(path.substr(0, slash), true)) return e;
    }
  }
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

bool FileSystem::isPrivateDirectory(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

int FileSystem::removeDirectory(const std::string& path) {
  return ::rmdir(path.c_str()) == 0 ? 0 : errno;
}

int FileSystem::removeFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int FileSystem::createSymlink(const std::string& target, const std::string& link, bool replace) {
  return createSymlinkAt(target, AT_FDCWD, link, parentOf(link), replace);
}

// ---- Current directory and links ----

int FileSystem::currentDirectory(std::string& out) {
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  if (!cwd) return errno;
  out = cwd.get();
  return 0;
}

int FileSystem::setCurrentDirectory(const std::string& path) {
  return ::chdir(path.c_str()) == 0 ? 0 : errno;
}

int FileSystem::readLink(const std::string& link, std::string& target) {
  return readLinkAt(AT_FDCWD, link, target);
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
  return readLink("/proc/self/exe", path) == 0 ? path : std::string();
}

std::string FileSystem::findProgram(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return std::string();
  const std::string path = environment("PATH");
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      const std::string candidate = joinPath(path.substr(start, end - start), name);
      struct stat st;
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    start = end + 1;
  }
  return std::string();
}

std::string FileSystem::tempDirectory() {
  std::string dir = environment("TMPDIR");
  return dir.empty() ? std::string("/tmp") : dir;
}

std::string FileSystem::environment(const char* name) {
  const char* value = name ? std::getenv(name) : nullptr;
  return value ? std::string(value) : std::string();
}

// ---- Files ----

int FileSystem::createUniqueFile(const std::string& dir, const std::string& prefix,
                                 const std::string& suffix, std::string& path) {
  UniqueFd fd(openUniqueFile(AT_FDCWD, dir, prefix, suffix, path));
  if (!fd) return errno;
  if (const int err = fd.close()) {
    ::unlink(path.c_str());
    return err;
  }
  return 0;
}

int FileSystem::createUniqueFile(const std::string& dir, const std::string& prefix,
                                 const std::string& suffix, std::string& path, int& fd) {
  fd = openUniqueFile(AT_FDCWD, dir, prefix, suffix, path);
  return fd < 0 ? errno : 0;
}

int FileSystem::createUniqueFileAt(int dirFd, const std::string& prefix, const std::string& suffix,
                                   unsigned mode, std::string& name, int& fd) {
  fd = openUniqueFile(dirFd, "", prefix, suffix, name, static_cast<mode_t>(mode & 07777));
  return fd < 0 ? errno : 0;
}

int FileSystem::listDirectory(const std::string& dir, std::vector<DirEntry>& out, bool followLink) {
  out.clear();
  WalkFolder folder;
  const int err = folder.open(AT_FDCWD, dir, followLink);
  out = std::move(folder.entries);
  return err;
}

int FileSystem::copyFile(const std::string& from, const std::string& to, bool overwrite) {
  return copyFileAt(AT_FDCWD, from, true, AT_FDCWD, to, parentOf(to), overwrite);
}

namespace {

// Where output for `target` goes. Symbolic links are followed to the file they name, which is
// replaced beside itself; a link that leads into /proc (/dev/stdout, /dev/fd/N: a descriptor of
// a process) and anything that is neither a regular file nor missing (a device, a pipe, a
// socket) is written in place. 0 or errno (a folder: EISDIR).
struct OutputTarget {
  std::string path;  // the file to replace, or to write in place
  bool inPlace = false;
  bool exists = false;
  struct stat st {};  // of `path`, when it exists
};

int resolveOutput(const std::string& target, OutputTarget& out) {
  out = OutputTarget();
  std::string at = target;
  for (int hops = 0; hops < 40; ++hops) {
    // The folder the entry is in, with its links resolved, tells a process's descriptors.
    std::string folder;
    if (FileSystem::realPath(parentOf(at), folder) == 0 &&
        (folder == "/proc" || folder.rfind("/proc/", 0) == 0)) {
      out.path = target;
      out.inPlace = true;
      return 0;
    }
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      out.path = at;  // a new file, or the one a dangling link names
      return 0;
    }
    if (S_ISLNK(st.st_mode)) {
      std::string text;
      if (int err = readLinkAt(AT_FDCWD, at, text)) return err;
      at = !text.empty() && text[0] == '/' ? text : joinPath(parentOf(at), text);
      continue;
    }
    if (S_ISDIR(st.st_mode)) return EISDIR;
    out.path = at;
    out.exists = true;
    out.st = st;
    // A device, a pipe or a socket keeps no content that a failed write could destroy, and a
    // file renamed over it would replace the node itself.
    out.inPlace = !S_ISREG(st.st_mode);
    return 0;
  }
  return ELOOP;
}

}  // namespace

int FileSystem::beginReplacement(const std::string& target, std::string& path) {
  OutputTarget out;
  if (int err = resolveOutput(target, out)) return err;
  if (out.inPlace) {
    path = target;
    return 0;
  }
  std::string temp;
  // 0666 less the umask: the bits a new output file gets from open.
  UniqueFd fd(openUniqueFile(AT_FDCWD, parentOf(out.path), ".zrcopy", ".tmp", temp, 0666));
  if (!fd) return errno;
  int err = 0;
  if (out.exists) {
    // The replaced file's owner and group where this process may give them (its group alone
    // when only that is allowed), then its permission bits (a change of owner clears some).
    if (::fchown(fd.get(), out.st.st_uid, out.st.st_gid) != 0) {
      (void)::fchown(fd.get(), static_cast<uid_t>(-1), out.st.st_gid);
    }
    if (::fchmod(fd.get(), out.st.st_mode & 0777) != 0) err = errno;
  }
  if (const int closed = fd.close(); err == 0) err = closed;
  if (err != 0) {
    ::unlink(temp.c_str());
    return err;
  }
  path = std::move(temp);
  return 0;
}

int FileSystem::finishReplacement(const std::string& target, const std::string& path,
                                  bool complete) {
  if (path == target) return 0;
  int err = 0;
  if (complete) {
    OutputTarget out;
    err = resolveOutput(target, out);
    int opened = -1;
    if (err == 0) {
      err = PosixFile::openAt(AT_FDCWD, path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0, opened);
    }
    const UniqueFd in(opened);
    if (err == 0 && out.exists && out.st.st_nlink > 1) {
      // A file of several names keeps them all: the complete new content is copied into it.
      int written = -1;
      err = PosixFile::openAt(AT_FDCWD, out.path,
                              O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0, written);
      const UniqueFd copy(written);
      if (err == 0) err = copyContents(in.get(), copy.get());
      if (err == 0) err = PosixFile::syncData(copy.get());
      ::unlink(path.c_str());
      return err;
    }
    // As copyFile does: the new file's data are on the device before it replaces the target.
    if (err == 0) err = PosixFile::syncData(in.get());
    if (err == 0) err = renameOnto(AT_FDCWD, path, AT_FDCWD, out.path, true);
  }
  if (!complete || err != 0) ::unlink(path.c_str());
  return err;
}

int FileSystem::renamePath(const std::string& from, const std::string& to, bool overwrite) {
  return renameOnto(AT_FDCWD, from, AT_FDCWD, to, overwrite);
}

// Every folder is opened relative to the descriptor of the folder that listed it, without
// following a link, and every entry is removed relative to that descriptor: whatever is renamed
// or swapped for a link meanwhile, nothing outside the tree is reached.
int FileSystem::removeTree(const std::string& path) {
  int top = AT_FDCWD;
  std::string topName;
  if (int err = openParent(path, top, topName)) return err;
  const UniqueFd topOwner(top);  // AT_FDCWD, a negative value, owns nothing
  std::vector<WalkFolder> stack;
  // Opens folder `name` (relative to `at`) and lists it onto the stack; a folder the owner may
  // not write is given write permission first, on its own descriptor. 0 or errno.
  auto push = [&stack](int at, const std::string& name) {
    WalkFolder folder;
    folder.name = name;
    if (int err = openFolder(at, name, false, folder.dir)) return err;
    struct stat st;
    if (::fstat(folder.fd(), &st) == 0 && !(st.st_mode & S_IWUSR))
      ::fchmod(folder.fd(), (st.st_mode & 07777) | S_IWUSR);
    if (int err = readEntries(folder.dir.get(), folder.entries)) return err;
    stack.push_back(std::move(folder));
    return 0;
  };
  // Removes entry `name` of folder `at` as what it is now: a non-folder (a link too) is unlinked,
  // a folder is pushed to be emptied first. 0 or errno.
  auto removeEntry = [&push](int at, const std::string& name, EntryType listedAs) {
    if (listedAs != EntryType::Directory) {
      if (::unlinkat(at, name.c_str(), 0) == 0) return 0;
      if (errno != EISDIR) return errno;  // EISDIR: it has become a folder
    }
    int err = push(at, name);
    if (err == ELOOP || err == ENOTDIR)  // no longer a folder: removed as itself
      return ::unlinkat(at, name.c_str(), 0) == 0 ? 0 : errno;
    return err;
  };

  int result = removeEntry(top, topName, EntryType::File);
  while (!stack.empty()) {
    WalkFolder& folder = stack.back();
    if (folder.next < folder.entries.size()) {
      const int fd = folder.fd();
      const DirEntry entry = folder.entries[folder.next++];  // a copy: push may move `folder`
      beforeEntry(fd, entry.name);
      removeEntry(fd, entry.name, entry.type);  // single failures leave a folder non-empty
      continue;
    }
    const std::string name = std::move(folder.name);
    stack.pop_back();
    const int at = stack.empty() ? top : stack.back().fd();
    int err = ::unlinkat(at, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
    if (err == ENOTDIR)  // swapped for a link or file meanwhile: removed as itself
      err = ::unlinkat(at, name.c_str(), 0) == 0 ? 0 : errno;
    if (stack.empty()) result = err;
  }
  return result;
}

int FileSystem::removeFilesInTree(const std::string& path) {
  std::vector<WalkFolder> stack;
  {
    WalkFolder root;
    if (int err = root.open(AT_FDCWD, path, true)) return err;
    stack.push_back(std::move(root));
  }
  // Opens folder `name` of `at` (never through a link) and lists it onto the stack; 0 or errno.
  auto push = [&stack](int at, const std::string& name) {
    WalkFolder folder;
    if (int err = folder.open(at, name, false)) return err;
    stack.push_back(std::move(folder));
    return 0;
  };
  while (!stack.empty()) {
    WalkFolder& folder = stack.back();
    if (folder.next >= folder.entries.size()) {
      stack.pop_back();
      continue;
    }
    const int fd = folder.fd();
    const DirEntry entry = folder.entries[folder.next++];  // a copy: push may move `folder`
    beforeEntry(fd, entry.name);
    if (entry.type != EntryType::Directory) {
      if (::unlinkat(fd, entry.name.c_str(), 0) == 0 || errno != EISDIR) continue;
      // It has become a folder since it was listed: walked below.
    }
    const int err = push(fd, entry.name);
    if (err == ELOOP || err == ENOTDIR) ::unlinkat(fd, entry.name.c_str(), 0);  // not a folder now
  }
  return 0;
}

// Walks the source as removeTree does, and makes and fills each target folder relative to the
// descriptor of its parent, without following links below `target`. The target folder is known
// by device and inode as soon as it exists, and a source folder that is it is never walked.
int FileSystem::copyTree(const std::string& source, const std::string& target) {
  std::vector<WalkFolder> stack;
  {
    WalkFolder root;
    if (int err = root.open(AT_FDCWD, source, true)) return err;
    stack.push_back(std::move(root));
  }
  bool haveTargetId = false;
  dev_t targetDev = 0;
  ino_t targetIno = 0;
  // The target folder of the innermost source folder, made (one level) and opened when first
  // needed; -1 when it cannot be had.
  auto targetOf = [&](size_t level) {
    WalkFolder& folder = stack[level];
    if (folder.targetTried) return folder.target.get();
    folder.targetTried = true;
    const int at = level == 0 ? AT_FDCWD : stack[level - 1].target.get();
    const std::string& name = level == 0 ? target : folder.name;
    if (at < 0 && level > 0) return -1;
    if (::mkdirat(at, name.c_str(), 0777) != 0 && errno != EEXIST) return -1;
    folder.target.reset(::openat(
        at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (level == 0 ? 0 : O_NOFOLLOW)));
    struct stat st;
    if (level == 0 && folder.target && ::fstat(folder.target.get(), &st) == 0) {
      haveTargetId = true;
      targetDev = st.st_dev;
      targetIno = st.st_ino;
    }
    return folder.target.get();
  };
  {
    // An existing target is known before anything is listed below the source.
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      haveTargetId = true;
      targetDev = st.st_dev;
      targetIno = st.st_ino;
    }
  }

  while (!stack.empty()) {
    const size_t level = stack.size() - 1;
    WalkFolder& folder = stack.back();
    if (folder.next >= folder.entries.size()) {
      stack.pop_back();
      continue;
    }
    const int from = folder.fd();
    const DirEntry entry = folder.entries[folder.next++];  // a copy: pushing may move `folder`
    beforeEntry(from, entry.name);
    if (entry.type == EntryType::Other) continue;  // devices, pipes and sockets are not copied
    const int to = targetOf(level);
    if (to < 0) continue;
    EntryType type = entry.type;
    if (type == EntryType::Directory) {
      WalkFolder sub;
      sub.name = entry.name;
      int err = openFolder(from, entry.name, false, sub.dir);
      if (err == 0) {
        struct stat st;
        const bool isTarget = ::fstat(sub.fd(), &st) != 0 ||
                              (haveTargetId && st.st_dev == targetDev && st.st_ino == targetIno);
        if (isTarget || readEntries(sub.dir.get(), sub.entries) != 0) continue;
        stack.push_back(std::move(sub));
        continue;
      }
      // Swapped for something else since it was listed: copied as what it is now.
      struct stat st;
      if ((err != ELOOP && err != ENOTDIR) ||
          ::fstatat(from, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        continue;
      type = typeOfMode(st.st_mode);
    }
    if (type == EntryType::File) {
      // A file swapped for a link is not read through it (ELOOP): the link is recreated.
      if (copyFileAt(from, entry.name, false, to, entry.name, "", true) != ELOOP) continue;
      type = EntryType::Symlink;
    }
    if (type == EntryType::Symlink) {
      std::string text;
      if (readLinkAt(from, entry.name, text) == 0) createSymlinkAt(text, to, entry.name, "", true);
    }
  }
  return 0;
}

}  // namespace zr::platform

namespace zr::detail {

void setTreeWalkHook(TreeWalkHook hook) {
  zr::platform::treeWalkHook.store(hook, std::memory_order_release);
}

}  // namespace zr::detail

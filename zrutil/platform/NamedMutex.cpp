// Named mutexes over lock files with open-file-description locks.
#include "zrutil/platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace zr::platform {

namespace {

// A folder we may keep lock files in: a real directory (not a link), owned by us, that no other
// user can write.
bool isPrivateDirectory(const std::string& dir) {
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 022) == 0;
}

bool makePrivateDirectory(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return isPrivateDirectory(dir);
}

// Lock-file name for a mutex name: letters, digits and ._-: stay, anything else becomes %XX.
std::string fileNameFor(std::string_view name) {
  std::string out;
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
        c == '_' || c == '-' || c == ':') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  if (out.empty() || out[0] == '.') out.insert(0, "mutex");
  return out + ".lock";
}

}  // namespace

std::string NamedMutex::lockDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/' && isPrivateDirectory(runtime)) {
    std::string dir = std::string(runtime) + "/zrutil";
    if (makePrivateDirectory(dir)) return dir;
  }
  std::string dir = "/tmp/zrutil-" + std::to_string(geteuid());
  if (makePrivateDirectory(dir)) return dir;
  return std::string();
}

NamedMutex::NamedMutex(std::string_view name) : name_(name) {
  openLockFile();
}

void NamedMutex::openLockFile() {
  std::string dir = lockDirectory();
  if (dir.empty()) {
    std::fprintf(stderr,
                 "zrutil: no private folder for the lock of \"%s\"; it excludes only the threads "
                 "of this process\n",
                 name_.c_str());
    return;
  }
  std::string path = dir + "/" + fileNameFor(name_);
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    std::fprintf(stderr, "zrutil: cannot open lock file '%s' for \"%s\": %s\n", path.c_str(),
                 name_.c_str(), std::strerror(errno));
    return;
  }
  path_ = path;
  ownerPid_ = getpid();
}

NamedMutex::~NamedMutex() {
  if (fd_ >= 0) ::close(fd_);
}

bool NamedMutex::lockFile(bool wait) {
  // A forked child shares the parent's open file description, and with it the parent's lock:
  // it needs a description of its own to be excluded from (and to exclude) the parent.
  if (fd_ >= 0 && ownerPid_ != getpid()) {
    ::close(fd_);
    fd_ = -1;
    path_.clear();
    openLockFile();
  }
  if (fd_ < 0) return true;
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  for (;;) {
    if (fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EINTR) continue;
    if (!wait && (errno == EAGAIN || errno == EACCES)) return false;
    // Any other failure (no lock support on the file system) leaves in-process exclusion.
    std::fprintf(stderr, "zrutil: locking '%s' failed: %s\n", path_.c_str(), std::strerror(errno));
    return true;
  }
}

void NamedMutex::unlockFile() {
  if (fd_ < 0) return;
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  while (fcntl(fd_, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
  }
}

void NamedMutex::lock() {
  mutex_.lock();
  if (depth_ == 0) lockFile(true);
  ++depth_;
}

bool NamedMutex::try_lock() {
  if (!mutex_.try_lock()) return false;
  if (depth_ == 0 && !lockFile(false)) {
    mutex_.unlock();
    return false;
  }
  ++depth_;
  return true;
}

void NamedMutex::unlock() {
  if (--depth_ == 0) unlockFile();
  mutex_.unlock();
}

NamedMutex& NamedMutex::shared(std::string_view name) {
  // Kept until the process ends (never destroyed), so that late users during static destruction
  // still find their mutex; the OS drops the file locks at exit.
  static std::mutex* registryMutex = new std::mutex;
  static auto* registry = new std::map<std::string, std::unique_ptr<NamedMutex>, std::less<>>;
  std::lock_guard guard(*registryMutex);
  auto it = registry->find(name);
  if (it == registry->end()) {
    it = registry->emplace(std::string(name), std::make_unique<NamedMutex>(name)).first;
  }
  return *it->second;
}

}  // namespace zr::platform

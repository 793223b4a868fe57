// Named mutexes over lock files with open-file-description locks.
#include "zrutil/platform/NamedMutex.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <system_error>

#include "zrutil/platform/FileSystem.h"
#include "zrutil/platform/SystemInfo.h"

namespace zr::platform {

// The in-process half of a named mutex, belonging to one process: a child made by fork gets a
// new one, since the threads that held the parent's did not come along.
struct NamedMutex::Local {
  explicit Local(pid_t p) : pid(p) {}
  const pid_t pid;
  std::recursive_mutex mutex;
  int depth = 0;  // recursion depth of the holding thread, guarded by mutex
};

namespace {

constexpr size_t kMaxFileName = 255;  // NAME_MAX of the usual file systems
constexpr size_t kReadablePart = 64;  // text kept at the start of a digest file name

// A folder we may keep lock files in, made when missing: a real directory (not a link), owned
// by us, that no other user can write.
bool usePrivateDirectory(const std::string& dir) {
  return FileSystem::makePrivateDirectory(dir) == 0 && FileSystem::isPrivateDirectory(dir);
}

// FNV-1a with 128 bits: a digest that tells the lock files of long names apart.
std::string digest128(std::string_view text) {
  unsigned __int128 hash =
      (static_cast<unsigned __int128>(0x6c62272e07bb0142ull) << 64) | 0x62b821756295c58dull;
  const unsigned __int128 prime = (static_cast<unsigned __int128>(1) << 88) | 0x13B;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= prime;
  }
  char hex[33];
  std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(hash >> 64),
                static_cast<unsigned long long>(hash));
  return hex;
}

// Lock-file name for a mutex name: letters, digits and ._-: stay, anything else becomes %XX.
// A result longer than a file name may be is cut and given a digest of the whole name; '~' is
// never part of the plain form, so the two forms never meet.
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
  if (out.size() + 5 <= kMaxFileName) return out + ".lock";
  size_t keep = kReadablePart;
  // Never cut inside a %XX escape.
  if (out[keep - 1] == '%')
    keep -= 1;
  else if (out[keep - 2] == '%')
    keep -= 2;
  return out.substr(0, keep) + "~" + digest128(name) + ".lock";
}

// This process's id, cached and forgotten in a forked child: every lock and unlock asks for it,
// and a system call each time would cost the shared log a third of its time.
pid_t currentProcess() {
  return static_cast<pid_t>(SystemInfo::processId());
}

}  // namespace

std::string NamedMutex::lockDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/' && FileSystem::isPrivateDirectory(runtime)) {
    std::string dir = std::string(runtime) + "/zrutil";
    if (usePrivateDirectory(dir)) return dir;
  }
  std::string dir = "/tmp/zrutil-" + std::to_string(geteuid());
  if (usePrivateDirectory(dir)) return dir;
  return std::string();
}

NamedMutex::NamedMutex(std::string_view name) : name_(name), local_(new Local(currentProcess())) {
  openLockFile();
}

NamedMutex::~NamedMutex() {
  if (fd_ >= 0) ::close(fd_);
  delete local_.load();
}

void NamedMutex::openLockFile() {
  std::string dir = lockDirectory();
  if (dir.empty()) {
    openError_ = EACCES;
    openProblem_ = "no private folder for its lock file";
    return;
  }
  std::string path = dir + "/" + fileNameFor(name_);
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    openError_ = errno;
    openProblem_ = "cannot open its lock file '" + path + "'";
    return;
  }
  openError_ = 0;
  openProblem_.clear();
  path_ = path;
  ownerPid_ = currentProcess();
}

NamedMutex::Local& NamedMutex::local() {
  Local* current = local_.load(std::memory_order_acquire);
  const pid_t pid = currentProcess();
  if (current->pid == pid) return *current;
  // A forked child: the parent's half stays as it was (its mutex may be held by a thread that
  // does not exist here, so it is neither used nor destroyed) and this process gets its own.
  auto* fresh = new Local(pid);
  if (local_.compare_exchange_strong(current, fresh, std::memory_order_acq_rel)) return *fresh;
  delete fresh;  // another thread of this child was first
  return *current;
}

bool NamedMutex::lockFile(bool wait) {
  // A forked child shares the parent's open file description, and with it the parent's lock:
  // it needs a description of its own to be excluded from (and to exclude) the parent. A lock
  // file that could not be opened before is tried again.
  if (fd_ < 0 || ownerPid_ != currentProcess()) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
    openLockFile();
    if (fd_ < 0) {
      throw std::system_error(openError_, std::generic_category(),
                              "named mutex \"" + name_ + "\": " + openProblem_);
    }
  }
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  for (;;) {
    if (fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EINTR) continue;
    if (!wait && (errno == EAGAIN || errno == EACCES)) return false;
    throw std::system_error(errno, std::generic_category(),
                            "named mutex \"" + name_ + "\": locking '" + path_ + "' failed");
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
  Local& l = local();
  l.mutex.lock();
  if (l.depth == 0) {
    try {
      lockFile(true);
    } catch (...) {
      l.mutex.unlock();
      throw;
    }
  }
  ++l.depth;
}

bool NamedMutex::try_lock() {
  Local& l = local();
  if (!l.mutex.try_lock()) return false;
  if (l.depth == 0) {
    bool locked = false;
    try {
      locked = lockFile(false);
    } catch (...) {
      l.mutex.unlock();
      throw;
    }
    if (!locked) {
      l.mutex.unlock();
      return false;
    }
  }
  ++l.depth;
  return true;
}

void NamedMutex::unlock() {
  Local* l = local_.load(std::memory_order_acquire);
  // The state of a parent that held the lock when this process was forked: the hold, and the
  // lock on the description shared with the parent, are the parent's to release.
  if (l->pid != currentProcess()) return;
  if (--l->depth == 0) unlockFile();
  l->mutex.unlock();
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

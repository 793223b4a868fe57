// Named mutexes: robust, process-shared pthread mutexes in small shared-memory objects of the
// user, made race-free by building each object aside and linking it into place.
#include "zrutil/platform/os/NamedMutex.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <system_error>
#include <utility>

#include "zrutil/platform/base/Diagnostics.h"
#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/os/Random.h"
#include "zrutil/platform/os/UniqueFd.h"

namespace zr::detail {

// The shared object: a header that says what it is, then the mutex. Its size is part of the
// check, so an object of another layout (another build, another architecture) is refused.
struct NamedMutexObject {
  char magic[8];
  uint32_t version;
  uint32_t size;
  pthread_mutex_t mutex;
};

}  // namespace zr::detail

namespace zr::platform {

using Shared = zr::detail::NamedMutexObject;

namespace {

constexpr char kMagic[8] = {'Z', 'R', 'M', 'U', 'T', 'E', 'X', '\0'};
constexpr uint32_t kLayoutVersion = 1;

constexpr size_t kMaxFileName = 255;  // NAME_MAX of the usual file systems
constexpr size_t kReadablePart = 64;  // text kept at the start of a digest file name

// A folder we may keep the shared objects in, made when missing: a real directory (not a link),
// owned by us, that no other user can write.
bool usePrivateDirectory(const std::string& dir) {
  return FileSystem::makePrivateDirectory(dir) == 0 && FileSystem::isPrivateDirectory(dir);
}

// FNV-1a with 128 bits: a digest that tells the objects of long names apart.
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

// File name of the shared object of a mutex name: letters, digits and ._-: stay, anything else
// becomes %XX. A result longer than a file name may be is cut and given a digest of the whole name;
// '~' is never part of the plain form, so the two forms never meet.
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
  if (out.size() + 6 <= kMaxFileName) return out + ".mutex";
  size_t keep = kReadablePart;
  // Never cut inside a %XX escape.
  if (out[keep - 1] == '%')
    keep -= 1;
  else if (out[keep - 2] == '%')
    keep -= 2;
  return out.substr(0, keep) + "~" + digest128(name) + ".mutex";
}

// Each object is mapped once in a process, however many NamedMutex objects name it, so that a
// mutex has one address per process (as the robust list and the thread sanitizer expect). The
// table is locked around fork, so that a child never finds it held by a thread it lacks.
struct Mapping {
  Shared* at = nullptr;
  int users = 0;
};
std::mutex& mappingsMutex() {
  static auto* mutex = new std::mutex;  // never destroyed: late users at exit still find it
  return *mutex;
}
std::map<std::pair<dev_t, ino_t>, Mapping>& mappings() {
  static auto* table = new std::map<std::pair<dev_t, ino_t>, Mapping>;
  return *table;
}
[[maybe_unused]] const int g_forkGuard =
    ::pthread_atfork([] { mappingsMutex().lock(); }, [] { mappingsMutex().unlock(); },
                     [] { mappingsMutex().unlock(); });

// Thrown for an object that cannot be had; `what` says which and why.
[[noreturn]] void refuse(int err, const std::string& name, const std::string& what) {
  throw std::system_error(err, std::generic_category(), "named mutex \"" + name + "\": " + what);
}

// Maps the object open on `fd` (which stays the caller's to close).
Shared* mapObject(int fd) {
  void* at = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return at == MAP_FAILED ? nullptr : static_cast<Shared*>(at);
}

// Makes a new object at `path` unless one is there already: it is built whole under a temporary
// name (created 0600 with O_EXCL) and linked into place, which never replaces an existing file,
// so that nobody ever opens an object that is not ready. 0, EEXIST when another process was
// first (or the object was there), or errno.
int createObject(const std::string& dir, const std::string& path) {
  unsigned char salt[8] = {};
  // The process id below keeps the name unique; the salt only guards against a reused id.
  (void)Random::fill(salt, sizeof salt);
  char tmpName[64];
  std::snprintf(tmpName, sizeof tmpName, "/.new-%d-%02x%02x%02x%02x%02x%02x%02x%02x",
                static_cast<int>(::getpid()), salt[0], salt[1], salt[2], salt[3], salt[4], salt[5],
                salt[6], salt[7]);
  const std::string tmp = dir + tmpName;
  UniqueFd fd(::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return errno;
  int err = 0;
  Shared* object = nullptr;
  if (::ftruncate(fd.get(), sizeof(Shared)) != 0 || !(object = mapObject(fd.get()))) err = errno;
  if (err == 0) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    err = pthread_mutex_init(&object->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    std::memcpy(object->magic, kMagic, sizeof kMagic);
    object->version = kLayoutVersion;
    object->size = sizeof(Shared);
    ::munmap(object, sizeof(Shared));
  }
  fd.reset();
  if (err == 0 && ::link(tmp.c_str(), path.c_str()) != 0) err = errno;
  ::unlink(tmp.c_str());
  return err;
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

NamedMutex::NamedMutex(std::string_view name) : name_(name) {
  try {
    object();
  } catch (const std::system_error&) {
    // Tried again, and reported, by the first lock.
  }
}

NamedMutex::~NamedMutex() {
  if (!object_.load()) return;
  std::lock_guard mapped(mappingsMutex());
  auto it = mappings().find(key_);
  if (it != mappings().end() && --it->second.users == 0) {
    ::munmap(it->second.at, sizeof(Shared));
    mappings().erase(it);
  }
}

const std::string& NamedMutex::lockFilePath() const {
  static const std::string none;
  return object_.load(std::memory_order_acquire) ? path_ : none;
}

// The object, opened (made when missing) on first use; every failure throws and is tried again
// at the next call. The mapping is inherited by a forked child, which needs nothing of its own.
Shared* NamedMutex::object() {
  if (Shared* o = object_.load(std::memory_order_acquire)) return o;
  std::lock_guard guard(openMutex_);
  if (Shared* o = object_.load(std::memory_order_acquire)) return o;
  const std::string dir = lockDirectory();
  if (dir.empty()) refuse(EACCES, name_, "no private folder for its shared object");
  const std::string path = dir + "/" + fileNameFor(name_);
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (!fd && errno == ENOENT) {
    const int err = createObject(dir, path);
    if (err != 0 && err != EEXIST)
      refuse(err, name_, "cannot make its shared object '" + path + "'");
    fd.reset(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  }
  if (!fd) refuse(errno, name_, "cannot open its shared object '" + path + "'");
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) refuse(errno, name_, "cannot read the status of '" + path + "'");
  const char* problem = !S_ISREG(st.st_mode)           ? "not a regular file"
                        : st.st_uid != ::geteuid()     ? "owned by another user"
                        : (st.st_mode & 077) != 0      ? "open to other users"
                        : st.st_size != sizeof(Shared) ? "of another size than a named mutex"
                                                       : nullptr;
  if (problem) refuse(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, name_, "'" + path + "' is " + problem);
  std::lock_guard mapped(mappingsMutex());
  Mapping& mapping = mappings()[{st.st_dev, st.st_ino}];
  if (!mapping.at) {
    Shared* at = mapObject(fd.get());
    const int mapError = errno;
    if (!at) {
      mappings().erase({st.st_dev, st.st_ino});
      refuse(mapError, name_, "cannot map '" + path + "'");
    }
    if (std::memcmp(at->magic, kMagic, sizeof kMagic) != 0 || at->version != kLayoutVersion ||
        at->size != sizeof(Shared)) {
      ::munmap(at, sizeof(Shared));
      mappings().erase({st.st_dev, st.st_ino});
      refuse(EINVAL, name_, "'" + path + "' is not a named mutex of this layout");
    }
    mapping.at = at;
  }
  ++mapping.users;
  Shared* o = mapping.at;
  key_ = {st.st_dev, st.st_ino};
  path_ = path;
  object_.store(o, std::memory_order_release);
  return o;
}

// The result of a lock or try_lock: true when held. A holder that died hands the mutex over
// abandoned (Windows' WAIT_ABANDONED): this thread holds it now, made consistent, and a line
// says once that its holder died.
bool NamedMutex::taken(int rc) {
  if (rc == 0) return true;
  if (rc == EBUSY) return false;
  if (rc == EOWNERDEAD) {
    pthread_mutex_consistent(&object_.load(std::memory_order_acquire)->mutex);
    DiagnosticSink::report("named mutex \"" + name_ +
                           "\": its holder died while holding it; taken over");
    return true;
  }
  refuse(rc, name_, "locking '" + path_ + "' failed");
}

void NamedMutex::lock() {
  taken(pthread_mutex_lock(&object()->mutex));
}

bool NamedMutex::try_lock() {
  return taken(pthread_mutex_trylock(&object()->mutex));
}

void NamedMutex::unlock() {
  Shared* o = object_.load(std::memory_order_acquire);
  // EPERM for a thread that does not hold it (the parent's hold in a forked child): nothing.
  if (o) pthread_mutex_unlock(&o->mutex);
}

NamedMutex& NamedMutex::shared(std::string_view name) {
  // Kept until the process ends (never destroyed), so that late users during static destruction
  // still find their mutex.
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

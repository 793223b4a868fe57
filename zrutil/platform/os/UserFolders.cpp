// UserFolders: the home and desktop folders from the environment and the password database.
#include "zrutil/platform/os/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace zr::platform {

std::string UserFolders::home() {
  // An empty $HOME counts as unset, so the password database of the effective user is asked
  // instead.
  if (const char* env = std::getenv("HOME"); env && *env) return env;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no limit, and 16384 bytes is then used; if the entry does not
  // fit, getpwuid_r fails and "" is returned.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir) {
    return found->pw_dir;
  }
  return std::string();
}

std::string UserFolders::desktop() {
  if (const char* env = std::getenv("XDG_DESKTOP_DIR"); env && *env) return env;
  std::string dir = home();
  if (dir.empty()) return dir;
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // "/home/ann/" becomes "/home/ann/Desktop", while "/" gives "/Desktop" and not "//Desktop".
  return dir == "/" ? "/Desktop" : dir + "/Desktop";
}

}  // namespace zr::platform

// Load-time set-up of the library: named mutexes and the main thread.
#include "zrutil/platform/os/Library.h"

#include "zrutil/ZRVersion.h"
#include "zrutil/platform/os/NamedMutex.h"

namespace zr::platform {

namespace {

std::thread::id& mainThreadSlot() {
  static std::thread::id id = std::this_thread::get_id();
  return id;
}

// Runs when the library is loaded, on the loading thread.
struct LoadTimeInit {
  LoadTimeInit() {
    mainThreadSlot() = std::this_thread::get_id();
    NamedMutex::shared("ALocaleSwitcher::SetLocale");
    NamedMutex::shared("KX_LOG");
  }
};
const LoadTimeInit loadTimeInit;

}  // namespace

std::thread::id Library::mainThreadId() {
  return mainThreadSlot();
}

const char* Library::version() {
  return ZRUTIL_VERSION_STRING;
}

}  // namespace zr::platform

const char* ZRGetLibraryVersion() {
  return zr::platform::Library::version();
}

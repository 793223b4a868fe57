// Library: what the library records about itself when it is loaded.
//
// At load, a static initializer creates the library's named mutexes ("ALocaleSwitcher::SetLocale"
// and "KX_LOG") and records the loading thread as the main thread.
//
//   if (zr::platform::Library::isMainThread()) ...
#pragma once
/// \file
/// \ingroup layer_platform

#include <thread>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::platform {

/// Static facts about the loaded library: its main thread and its version.
/// \ingroup layer_platform
class ZR_API Library {
 public:
  /// The thread that loaded the library.
  static std::thread::id mainThreadId();
  /// True on the thread that loaded the library.
  static bool isMainThread() { return std::this_thread::get_id() == mainThreadId(); }
  /// The library's version, "major.minor.patch".
  static const char* version();
};

}  // namespace zr::platform

/// The library's version text, for hosts that look it up by name.
ZR_EXTERN_C ZR_API const char* ZRGetLibraryVersion();

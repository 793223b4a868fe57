// UserFolders: the folders of the user's session that the library writes into.
//
//   std::string desktop = zr::platform::UserFolders::desktop();   // "/home/ann/Desktop"
#pragma once
/// \file
/// \ingroup layer_platform

#include <string>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::platform {

/// Static look-ups of the user's folders, read afresh at each call.
/// \ingroup layer_platform
class ZR_API UserFolders {
 public:
  /// The user's home folder: $HOME when set and not empty, else the password database's entry
  /// of the effective user; "" when neither is known.
  static std::string home();
  /// The desktop folder: $XDG_DESKTOP_DIR when set and not empty, else home() + "/Desktop";
  /// "" when there is no home folder. The folder need not exist.
  static std::string desktop();
};

}  // namespace zr::platform

// The members of AString that take a path. AString sits below paths, so it only declares them;
// they are defined here, with the paths.
#include "zrutil/archive/AFilePath.h"
#include "zrutil/core/AString.h"

AString& AString::operator=(const AFilePath& path) {
  return *this = path.GetFullPath();
}

AString& AString::operator+=(const AFilePath& path) {
  return *this += path.GetFullPath();
}

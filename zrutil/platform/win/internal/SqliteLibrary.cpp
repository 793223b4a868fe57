// SqliteLibrary: the one opening of libsqlite3 that the registry's files share.
#include "zrutil/platform/win/internal/SqliteLibrary.h"

namespace zr::detail {

const LazyLibrary<SqliteApi>& sqliteLibrary() {
  static const LazyLibrary<SqliteApi> library(ZRUTIL_SQLITE3_SONAME);
  return library;
}

}  // namespace zr::detail

// SqliteLibrary: the SQLite functions the registry store and its fault-injecting VFS call, from
// libsqlite3 opened on the first registry call (see LazyLibrary).
//
//   const zr::detail::SqliteApi* sql = zr::detail::sqliteLibrary().api();
//   if (!sql) report(zr::detail::sqliteLibrary().error());
//   else sql->sqlite3_open_v2(path, &db, flags, nullptr);
#pragma once

#include <sqlite3.h>

#include "zrutil/platform/os/internal/LazyLibrary.h"

#define ZR_SQLITE_FUNCTIONS(X)     \
  X(sqlite3_bind_blob64)           \
  X(sqlite3_bind_int)              \
  X(sqlite3_bind_int64)            \
  X(sqlite3_bind_text16)           \
  X(sqlite3_busy_timeout)          \
  X(sqlite3_changes)               \
  X(sqlite3_clear_bindings)        \
  X(sqlite3_close_v2)              \
  X(sqlite3_column_blob)           \
  X(sqlite3_column_bytes)          \
  X(sqlite3_column_bytes16)        \
  X(sqlite3_column_int)            \
  X(sqlite3_column_int64)          \
  X(sqlite3_column_text16)         \
  X(sqlite3_column_type)           \
  X(sqlite3_errmsg)                \
  X(sqlite3_errstr)                \
  X(sqlite3_exec)                  \
  X(sqlite3_extended_result_codes) \
  X(sqlite3_finalize)              \
  X(sqlite3_get_autocommit)        \
  X(sqlite3_last_insert_rowid)     \
  X(sqlite3_open_v2)               \
  X(sqlite3_prepare_v3)            \
  X(sqlite3_reset)                 \
  X(sqlite3_step)                  \
  X(sqlite3_vfs_find)              \
  X(sqlite3_vfs_register)

namespace zr::detail {

ZR_LAZY_API(SqliteApi, ZR_SQLITE_FUNCTIONS);

/// libsqlite3, opened on the first call in the process.
const LazyLibrary<SqliteApi>& sqliteLibrary();

}  // namespace zr::detail

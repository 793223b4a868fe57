// RegistryStore: one registry database (per user or per machine) kept in SQLite. Keys form a
// tree of ids under the root key 0; each key holds named values of a type and bytes. The
// Win32-shaped functions of Registry.h are the public door; this class is their engine.
//
//   auto store = zr::detail::RegistryStore::forRoot(zr::detail::RegistryStore::Root::user);
//   int64_t key = 0; bool created = false;
//   store->openKey(0, u"Software\\Acme", true, key, created);   // status 0 on success
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "zrutil/platform/win/Registry.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zr::detail {

/// Not thread-safe by itself: Registry.cpp serialises every call with one process-wide mutex.
/// Statuses are the Win32 codes of Registry.h (0 success). Every write is one
/// transaction, so a process killed at any moment leaves each value either old or new. A
/// database that cannot be opened or is damaged fails each call with a status and reports one
/// line to the diagnostic sink (zr::platform::DiagnosticSink); the next call tries again.
class RegistryStore {
 public:
  enum class Root { user, machine };

  /// The database path of `root`: per user $ZRUTIL_USER_REGISTRY, else
  /// $XDG_CONFIG_HOME/zrutil/registry.sqlite (XDG_CONFIG_HOME defaulting to ~/.config); per
  /// machine $ZRUTIL_MACHINE_REGISTRY, else /var/lib/zrutil/registry.sqlite.
  static std::string pathFor(Root root);
  /// The store of `root`'s current path (the environment is read on every call, so that a
  /// changed variable takes effect). Stores of paths no longer current are dropped when no
  /// handle holds them.
  static std::shared_ptr<RegistryStore> forRoot(Root root);

  explicit RegistryStore(std::string path);
  ~RegistryStore();
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  const std::string& path() const { return path_; }
  /// Closes the database connection of every store (the next call opens it again). The last
  /// connection to a database folds its write-ahead log into the database file.
  static void closeAll();

  /// Finds (or with `create`, makes) the key `subPath` ("a\\b\\c") below key `parent`, setting
  /// `id`; `created` tells whether the last level was new. An empty path gives `parent` itself.
  int openKey(int64_t parent, std::u16string_view subPath, bool create, int64_t& id, bool& created);
  /// Stores a value in key `key` (replacing one of the same name).
  int setValue(int64_t key, std::u16string_view name, unsigned type, const unsigned char* data,
               size_t size);
  /// Reads value `name` of key `key` into `type` and `data`.
  int queryValue(int64_t key, std::u16string_view name, unsigned& type,
                 std::vector<unsigned char>& data);
  /// One value read by queryValues: its status (0, ERROR_FILE_NOT_FOUND, ERROR_KEY_DELETED or
  /// the failure of the read), type and bytes.
  struct ValueRead {
    int status = 0;
    unsigned type = 0;
    std::vector<unsigned char> data;
  };
  /// Reads values `names[0..count)` of key `key` in one read transaction, so that they come
  /// from one state of the database while other processes write. The result is the status of
  /// the call as a whole (opening, ERROR_KEY_DELETED, a failed read); a value that is missing
  /// is only reported in its own entry of `values`.
  int queryValues(int64_t key, const std::u16string_view* names, size_t count, ValueRead* values);
  int deleteValue(int64_t key, std::u16string_view name);
  /// The values of `key` (name, type, size in bytes) and the names of its subkeys, ordered by
  /// name. Status.
  int listValues(int64_t key, std::vector<std::tuple<std::u16string, unsigned, uint64_t>>& values);
  int listKeys(int64_t key, std::vector<std::u16string>& names);
  /// Deletes the direct subkey `name` of `parent` with its values; refused (access denied)
  /// while it has subkeys of its own.
  int deleteKey(int64_t parent, std::u16string_view name);
  /// Applies `edits[0..count)` below the root key in one write transaction, committed only
  /// when `commit` is set and every edit succeeded; `results` gets one entry per edit and
  /// `failedAt` the index of the edit that failed (else `count`). The edits' arguments are
  /// checked by the caller. Status.
  int applyEdits(const zr::platform::RegEdit* edits, size_t count, bool commit,
                 zr::platform::RegEditResult* results, size_t& failedAt);
  /// The key `subPath` below `key` and everything below it, read in one read transaction:
  /// the key first, then each subkey before its subkeys, siblings ordered by name. Status.
  int readTree(int64_t key, std::u16string_view subPath,
               std::vector<zr::platform::RegTreeKey>& keys);

 private:
  enum Stmt {
    kBegin,
    kBeginRead,
    kCommit,
    kRollback,
    kFindKey,
    kInsertKey,
    kKeyExists,
    kSetValue,
    kGetValue,
    kGetValuePair,
    kDeleteValue,
    kHasChildren,
    kDeleteKeyValues,
    kDeleteKey,
    kListValues,
    kListKeys,
    kListValueData,
    kListKeyIds,
    kCountTree,
    kDeleteTreeValues,
    kDeleteTree,
    kStmtCount
  };

  /// Opens the database when it is not open (or was inherited through fork). Without
  /// `create`, a database file that does not exist is neither made nor its folder: an empty
  /// database in memory stands in for it until the file exists. Status.
  int ensureOpen(bool create = false);
  int openDatabase(bool create);
  /// Sets up the connection just opened with result `rc`: time-out, journal, schema,
  /// statements. Status.
  int prepareDatabase(int rc);
  void closeDatabase();
  /// Maps an SQLite result to a status. Damage, and any failure while `opening`, is reported
  /// (once in the store's life) and closes the database, so that the next call tries afresh.
  int fail(int rc, const char* what, int fallback, bool opening = false);
  void report(const std::string& text);
  /// The statement, reset and unbound.
  sqlite3_stmt* stmt(Stmt which);
  int exec(Stmt which);
  int keyExists(int64_t key, bool& exists);
  /// Reads one or two (`count`) values of `key` with one statement (the database open): each
  /// entry of `values` gets its value or ERROR_FILE_NOT_FOUND. The result is ERROR_KEY_DELETED
  /// when the key is gone, or the failure of the read.
  int readValues(int64_t key, const std::u16string_view* names, size_t count, ValueRead* values);
  /// Opens the database and checks that `key` still exists: ERROR_KEY_DELETED when not.
  int checkKey(int64_t key, const char* what);
  int findChild(int64_t parent, std::u16string_view name, int64_t& id);
  /// Walks `levels` down from key `parent` and sets `id` to the last one's key. With `make`,
  /// missing levels are created and `created` tells whether the last one was new; without,
  /// ERROR_FILE_NOT_FOUND. ERROR_KEY_DELETED when `parent` no longer exists.
  int walkPath(int64_t parent, const std::vector<std::u16string_view>& levels, bool make,
               int64_t& id, bool& created);
  /// Runs `body` in a write transaction, committed when it succeeds and `commit` is set, else
  /// rolled back. The body's status, or the commit's failure.
  int writeTransaction(const std::function<int()>& body, bool commit = true);
  /// One edit of applyEdits, inside its transaction.
  int applyEdit(const zr::platform::RegEdit& edit, zr::platform::RegEditResult& result);
  /// Removes key `id` with every key and value below it, counting them into `result`.
  int deleteTree(int64_t id, zr::platform::RegEditResult& result);
  /// The values (with their bytes) and the subkeys (id, name) of `key`, inside a transaction.
  int readKey(int64_t key, std::vector<zr::platform::RegTreeValue>& values,
              std::vector<std::pair<int64_t, std::u16string>>& children);

  std::string path_;
  sqlite3* db_ = nullptr;
  int pid_ = 0;  // the process that opened db_
  sqlite3_stmt* stmts_[kStmtCount] = {};
  bool reported_ = false;
  bool memory_ = false;  // db_ is the empty stand-in of a file that does not exist
};

}  // namespace zr::detail

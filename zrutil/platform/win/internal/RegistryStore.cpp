// RegistryStore: the SQLite side of the registry: database paths, first-use creation with
// private modes, the schema, cached statements and one transaction per write.
#include "zrutil/platform/win/internal/RegistryStore.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "zrutil/platform/base/Diagnostics.h"
#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/os/PosixFile.h"
#include "zrutil/platform/os/SystemInfo.h"
#include "zrutil/platform/os/UserFolders.h"
#include "zrutil/platform/text/CodePage.h"
#include "zrutil/platform/win/Registry.h"
#include "zrutil/platform/win/internal/SqliteFaultVfs.h"
#include "zrutil/platform/win/internal/SqliteLibrary.h"

namespace zr::detail {
namespace {

constexpr int kBusyTimeoutMs = 10000;
constexpr size_t kMaxLevelUnits = 255;
constexpr int kMaxDepth = 512;

// The SQLite functions; called only once openDatabase() found the library loaded.
const SqliteApi& sql() {
  return *sqliteLibrary().api();
}

const char* const kSql[] = {
    "BEGIN IMMEDIATE",
    "BEGIN",
    "COMMIT",
    "ROLLBACK",
    "SELECT id FROM keys WHERE parent = ?1 AND name = ?2",
    "INSERT INTO keys(parent, name) VALUES(?1, ?2)",
    "SELECT 1 FROM keys WHERE id = ?1",
    // One statement, so one transaction: the value is stored only while its key exists.
    ("INSERT INTO vals(key, name, type, data) SELECT ?1, ?2, ?3, ?4"
     " WHERE ?1 = 0 OR EXISTS(SELECT 1 FROM keys WHERE id = ?1)"
     " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data"),
    // Always one row: whether the key exists, then the value's type and bytes (NULL: none).
    ("SELECT q.id = 0 OR k.id IS NOT NULL, v.type, v.data FROM (SELECT ?1 AS id) q"
     " LEFT JOIN keys k ON k.id = q.id LEFT JOIN vals v ON v.key = q.id AND v.name = ?2"),
    // The same for two values of the key.
    ("SELECT q.id = 0 OR k.id IS NOT NULL, v.type, v.data, w.type, w.data"
     " FROM (SELECT ?1 AS id) q LEFT JOIN keys k ON k.id = q.id"
     " LEFT JOIN vals v ON v.key = q.id AND v.name = ?2"
     " LEFT JOIN vals w ON w.key = q.id AND w.name = ?3"),
    "DELETE FROM vals WHERE key = ?1 AND name = ?2",
    "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1",
    "DELETE FROM vals WHERE key = ?1",
    "DELETE FROM keys WHERE id = ?1",
    "SELECT name, type, length(data) FROM vals WHERE key = ?1 ORDER BY name",
    "SELECT name FROM keys WHERE parent = ?1 ORDER BY name",
    "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY name",
    "SELECT id, name FROM keys WHERE parent = ?1 ORDER BY name",
    // A key and every key below it, counted, then deleted values first.
    ("WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL"
     " SELECT k.id FROM keys k JOIN t ON k.parent = t.id)"
     " SELECT (SELECT count(*) FROM t), (SELECT count(*) FROM vals WHERE key IN t)"),
    ("WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL"
     " SELECT k.id FROM keys k JOIN t ON k.parent = t.id)"
     " DELETE FROM vals WHERE key IN t"),
    ("WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL"
     " SELECT k.id FROM keys k JOIN t ON k.parent = t.id)"
     " DELETE FROM keys WHERE id IN t"),
};

// Keys get ids that are never reused (AUTOINCREMENT), so that a handle to a deleted key can
// never reach a key made later in its place. Names compare ASCII case-insensitively.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS vals("
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " PRIMARY KEY(key, name)) WITHOUT ROWID;";

// Connections inherited through fork are never used or closed by the child (closing could
// checkpoint and remove the parent's WAL); they are kept here so they stay reachable.
std::vector<sqlite3*>& abandonedConnections() {
  static auto* list = new std::vector<sqlite3*>;
  return *list;
}

// Runs `step` again while SQLite finds the database busy or locked, for at most the busy
// time-out, pausing a little longer each time; the last result.
template <class Step>
int retryWhileBusy(const Step& step) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    const int rc = step();
    const int primary = rc & 0xFF;
    if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) ||
        std::chrono::steady_clock::now() + pause >= deadline) {
      return rc;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

std::string homeDirectory() {
  std::string home = zr::platform::UserFolders::home();
  return home.empty() ? "/tmp" : home;
}

// Creates the database file with mode 0600 when it does not exist (and the folders leading to
// it, each missing one 0700), so that SQLite (which gives its WAL and shared-memory files the
// database's mode) never makes it world-readable.
int createPrivateFile(const std::string& file) {
  const size_t slash = file.rfind('/');
  if (slash != std::string::npos && slash != 0) {
    if (int e = zr::platform::FileSystem::makePrivateDirectory(file.substr(0, slash), true)) {
      return e;
    }
  }
  int fd;
  if (int e = zr::platform::PosixFile::openAt(
          AT_FDCWD, file, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600, fd)) {
    return e;
  }
  // The descriptor was only needed to make the file; a failed close loses nothing.
  (void)zr::platform::PosixFile::close(fd);
  return 0;
}

}  // namespace

std::string RegistryStore::pathFor(Root root) {
  if (root == Root::machine) {
    return envOr("ZRUTIL_MACHINE_REGISTRY", "/var/lib/zrutil/registry.sqlite");
  }
  if (const char* p = std::getenv("ZRUTIL_USER_REGISTRY"); p && *p) return p;
  std::string config = envOr("XDG_CONFIG_HOME", "");
  if (config.empty() || config[0] != '/') config = homeDirectory() + "/.config";
  return config + "/zrutil/registry.sqlite";
}

std::shared_ptr<RegistryStore> RegistryStore::forRoot(Root root) {
  static auto* current = new std::map<Root, std::shared_ptr<RegistryStore>>;
  const std::string path = pathFor(root);
  std::shared_ptr<RegistryStore>& slot = (*current)[root];
  if (!slot || slot->path() != path) slot = std::make_shared<RegistryStore>(path);
  return slot;
}

namespace {
// Every store alive, so that closeAll reaches those that handles hold as well as the current
// ones. Guarded by the registry's mutex, as every call of the store is.
std::set<RegistryStore*>& liveStores() {
  static auto* stores = new std::set<RegistryStore*>;
  return *stores;
}
}  // namespace

RegistryStore::RegistryStore(std::string path) : path_(std::move(path)) {
  liveStores().insert(this);
}

RegistryStore::~RegistryStore() {
  closeDatabase();
  liveStores().erase(this);
}

void RegistryStore::closeAll() {
  for (RegistryStore* store : liveStores()) store->closeDatabase();
}

void RegistryStore::closeDatabase() {
  if (!db_) return;
  if (pid_ != zr::platform::SystemInfo::processId()) {
    abandonedConnections().push_back(db_);
  } else {
    for (sqlite3_stmt*& s : stmts_) sql().sqlite3_finalize(s);
    // The last connection's close folds the write-ahead log into the database file and removes
    // it, so that the file alone holds every committed write (a copy of it is a backup).
    sql().sqlite3_close_v2(db_);
  }
  for (sqlite3_stmt*& s : stmts_) s = nullptr;
  db_ = nullptr;
  memory_ = false;
}

void RegistryStore::report(const std::string& text) {
  if (reported_) return;
  reported_ = true;
  zr::platform::DiagnosticSink::report("zrutil registry: " + text);
}

int RegistryStore::fail(int rc, const char* what, int fallback, bool opening) {
  const int primary = rc & 0xFF;
  int status = fallback;
  switch (primary) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      status = ERROR_BADDB;
      break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      status = ERROR_ACCESS_DENIED;
      break;
    case SQLITE_NOMEM:
      status = ERROR_NOT_ENOUGH_MEMORY;
      break;
    case SQLITE_TOOBIG:
      status = ERROR_INVALID_PARAMETER;
      break;
    default:
      break;
  }
  if (opening || status == ERROR_BADDB || status == ERROR_CANTOPEN || !db_) {
    const char* message = db_ ? sql().sqlite3_errmsg(db_) : sql().sqlite3_errstr(rc);
    report("the database '" + path_ + "' is " + (status == ERROR_BADDB ? "damaged" : "unusable") +
           " (" + what + ": " + message + "); registry calls on it fail with status " +
           std::to_string(status));
    // Start afresh at the next call: the file may have been repaired or replaced.
    closeDatabase();
  }
  return status;
}

int RegistryStore::ensureOpen(bool create) {
  if (db_ && pid_ != zr::platform::SystemInfo::processId()) {
    closeDatabase();  // inherited through fork: make our own connection
  }
  // The empty stand-in of a missing file gives way to the file once it exists or is needed.
  if (db_ && memory_ && (create || ::access(path_.c_str(), F_OK) == 0)) closeDatabase();
  if (db_) return ERROR_SUCCESS;
  return openDatabase(create);
}

int RegistryStore::openDatabase(bool create) {
  if (!sqliteLibrary().api()) {
    report("the SQLite library cannot be loaded (" + sqliteLibrary().error() +
           "); registry calls on '" + path_ + "' fail with status " +
           std::to_string(ERROR_CANTOPEN));
    return ERROR_CANTOPEN;
  }
  // Reading a store that does not exist yet finds it empty and makes no file or folder: an
  // empty database in memory stands in for it.
  memory_ = !create && ::access(path_.c_str(), F_OK) != 0 && errno == ENOENT;
  if (memory_) {
    sqlite3* db = nullptr;
    const int rc = sql().sqlite3_open_v2(":memory:", &db,
                                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    db_ = db;
    pid_ = zr::platform::SystemInfo::processId();
    return prepareDatabase(rc);
  }
  if (int e = createPrivateFile(path_)) {
    report("cannot create the database '" + path_ + "': " + std::strerror(e) +
           "; registry calls on it fail with status " +
           std::to_string(e == EACCES || e == EPERM || e == EROFS ? ERROR_ACCESS_DENIED
                                                                  : ERROR_CANTOPEN));
    return e == EACCES || e == EPERM || e == EROFS ? ERROR_ACCESS_DENIED : ERROR_CANTOPEN;
  }
  sqlite3* db = nullptr;
  int rc = sql().sqlite3_open_v2(path_.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                                 zr::detail::sqliteFaultVfs());
  db_ = db;
  pid_ = zr::platform::SystemInfo::processId();
  return prepareDatabase(rc);
}

int RegistryStore::prepareDatabase(int rc) {
  if (rc != SQLITE_OK) return fail(rc, "open", ERROR_CANTOPEN, true);
  sql().sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  sql().sqlite3_extended_result_codes(db_, 1);
  // WAL lets readers go on while one process writes; NORMAL synchronisation keeps every
  // committed transaction across a killed process (only a power cut may lose the last ones).
  // Processes that open a new database at the same moment meet here: switching it to WAL needs
  // it alone, and SQLite answers "busy" at once instead of waiting when two connections could
  // wait for each other. Both steps change nothing a second time, so they are tried again.
  rc = retryWhileBusy([this] {
    return sql().sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr,
                              nullptr, nullptr);
  });
  if (rc == SQLITE_OK) {
    const std::string schema = std::string("BEGIN IMMEDIATE;") + kSchema + "COMMIT;";
    rc = retryWhileBusy([this, &schema] {
      const int step = sql().sqlite3_exec(db_, schema.c_str(), nullptr, nullptr, nullptr);
      if (step != SQLITE_OK && sql().sqlite3_get_autocommit(db_) == 0) {
        sql().sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      }
      return step;
    });
  }
  for (int i = 0; rc == SQLITE_OK && i < kStmtCount; ++i) {
    rc = sql().sqlite3_prepare_v3(db_, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &stmts_[i], nullptr);
  }
  if (rc != SQLITE_OK) return fail(rc, "setup", ERROR_CANTOPEN, true);
  return ERROR_SUCCESS;
}

sqlite3_stmt* RegistryStore::stmt(Stmt which) {
  sqlite3_stmt* s = stmts_[which];
  sql().sqlite3_reset(s);
  sql().sqlite3_clear_bindings(s);
  return s;
}

int RegistryStore::exec(Stmt which) {
  sqlite3_stmt* s = stmt(which);
  const int rc = sql().sqlite3_step(s);
  sql().sqlite3_reset(s);
  return rc == SQLITE_ROW ? SQLITE_DONE : rc;
}

namespace {
// The default value's name is the empty text, never SQL NULL.
void bindName(sqlite3_stmt* s, int index, std::u16string_view name) {
  sql().sqlite3_bind_text16(s, index, name.empty() ? u"" : name.data(),
                            static_cast<int>(name.size() * sizeof(char16_t)), SQLITE_STATIC);
}
}  // namespace

int RegistryStore::keyExists(int64_t key, bool& exists) {
  exists = key == 0;
  if (key == 0) return SQLITE_OK;
  sqlite3_stmt* s = stmt(kKeyExists);
  sql().sqlite3_bind_int64(s, 1, key);
  const int rc = sql().sqlite3_step(s);
  exists = rc == SQLITE_ROW;
  sql().sqlite3_reset(s);
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int RegistryStore::findChild(int64_t parent, std::u16string_view name, int64_t& id) {
  id = -1;
  sqlite3_stmt* s = stmt(kFindKey);
  sql().sqlite3_bind_int64(s, 1, parent);
  bindName(s, 2, name);
  const int rc = sql().sqlite3_step(s);
  if (rc == SQLITE_ROW) id = sql().sqlite3_column_int64(s, 0);
  sql().sqlite3_reset(s);
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int RegistryStore::writeTransaction(const std::function<int()>& body, bool commit) {
  int rc = exec(kBegin);
  if (rc != SQLITE_DONE) return fail(rc, "begin", ERROR_CANTWRITE);
  int status = body();
  if (status == ERROR_SUCCESS && commit) {
    rc = exec(kCommit);
    if (rc == SQLITE_DONE) return ERROR_SUCCESS;
    status = fail(rc, "commit", ERROR_CANTWRITE);
  }
  // fail() may have closed a damaged database, which rolls its transaction back.
  if (db_ && sql().sqlite3_get_autocommit(db_) == 0) exec(kRollback);
  return status;
}

namespace {
// False when `name` holds a surrogate that is not part of a pair. SQLite would store such a
// name in a form that either meets another name or does not read back as the name given.
bool wellFormed(std::u16string_view name) {
  return zr::platform::CodePage::isWellFormedUtf16(name.data(), name.size());
}

// Splits "a\\b\\c" into its levels; false for an empty level, a level over 255 units or
// with an unpaired surrogate, or more than 512 levels.
bool splitPath(std::u16string_view path, std::vector<std::u16string_view>& levels) {
  levels.clear();
  if (path.empty()) return true;
  size_t start = 0;
  while (true) {
    const size_t end = path.find(u'\\', start);
    const std::u16string_view level =
        path.substr(start, end == std::u16string_view::npos ? path.npos : end - start);
    if (level.empty() || level.size() > kMaxLevelUnits || !wellFormed(level)) return false;
    levels.push_back(level);
    if (static_cast<int>(levels.size()) > kMaxDepth) return false;
    if (end == std::u16string_view::npos) return true;
    start = end + 1;
  }
}
}  // namespace

int RegistryStore::walkPath(int64_t parent, const std::vector<std::u16string_view>& levels,
                            bool make, int64_t& id, bool& created) {
  bool exists = false;
  if (int rc = keyExists(parent, exists)) return fail(rc, "read", ERROR_CANTREAD);
  if (!exists) return ERROR_KEY_DELETED;
  int64_t at = parent;
  for (const std::u16string_view level : levels) {
    int64_t next = -1;
    if (int rc = findChild(at, level, next)) return fail(rc, "read", ERROR_CANTREAD);
    created = false;
    if (next < 0) {
      if (!make) return ERROR_FILE_NOT_FOUND;
      sqlite3_stmt* s = stmt(kInsertKey);
      sql().sqlite3_bind_int64(s, 1, at);
      bindName(s, 2, level);
      const int rc = sql().sqlite3_step(s);
      sql().sqlite3_reset(s);
      if (rc != SQLITE_DONE) return fail(rc, "create key", ERROR_CANTWRITE);
      next = sql().sqlite3_last_insert_rowid(db_);
      created = true;
    }
    at = next;
  }
  id = at;
  return ERROR_SUCCESS;
}

int RegistryStore::openKey(int64_t parent, std::u16string_view subPath, bool create, int64_t& id,
                           bool& created) {
  id = -1;
  created = false;
  std::vector<std::u16string_view> levels;
  if (!splitPath(subPath, levels)) return ERROR_INVALID_PARAMETER;
  if (int status = ensureOpen(create)) return status;

  if (!create) return walkPath(parent, levels, false, id, created);
  // Most opens find every level: look first without the write lock.
  const int found = walkPath(parent, levels, false, id, created);
  if (found != ERROR_FILE_NOT_FOUND) return found;
  return writeTransaction([&] { return walkPath(parent, levels, true, id, created); });
}

int RegistryStore::setValue(int64_t key, std::u16string_view name, unsigned type,
                            const unsigned char* data, size_t size) {
  if (!wellFormed(name)) return ERROR_INVALID_PARAMETER;
  if (int status = ensureOpen(true)) return status;
  static const unsigned char empty = 0;
  sqlite3_stmt* s = stmt(kSetValue);
  sql().sqlite3_bind_int64(s, 1, key);
  bindName(s, 2, name);
  sql().sqlite3_bind_int(s, 3, static_cast<int>(type));
  sql().sqlite3_bind_blob64(s, 4, data ? data : &empty, size, SQLITE_STATIC);
  const int rc = sql().sqlite3_step(s);
  sql().sqlite3_reset(s);
  if (rc != SQLITE_DONE) return fail(rc, "write value", ERROR_CANTWRITE);
  return sql().sqlite3_changes(db_) > 0 ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

int RegistryStore::checkKey(int64_t key, const char* what) {
  if (int status = ensureOpen()) return status;
  bool exists = false;
  if (int rc = keyExists(key, exists)) return fail(rc, what, ERROR_CANTREAD);
  return exists ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

int RegistryStore::listValues(int64_t key,
                              std::vector<std::tuple<std::u16string, unsigned, uint64_t>>& values) {
  if (int status = checkKey(key, "list values")) return status;
  sqlite3_stmt* s = stmt(kListValues);
  sql().sqlite3_bind_int64(s, 1, key);
  int rc;
  while ((rc = sql().sqlite3_step(s)) == SQLITE_ROW) {
    const auto* name = static_cast<const char16_t*>(sql().sqlite3_column_text16(s, 0));
    const int bytes = sql().sqlite3_column_bytes16(s, 0);
    values.emplace_back(std::u16string(name ? name : u"", static_cast<size_t>(bytes) / 2),
                        static_cast<unsigned>(sql().sqlite3_column_int(s, 1)),
                        static_cast<uint64_t>(sql().sqlite3_column_int64(s, 2)));
  }
  sql().sqlite3_reset(s);
  return rc == SQLITE_DONE ? ERROR_SUCCESS : fail(rc, "list values", ERROR_CANTREAD);
}

int RegistryStore::listKeys(int64_t key, std::vector<std::u16string>& names) {
  if (int status = checkKey(key, "list keys")) return status;
  sqlite3_stmt* s = stmt(kListKeys);
  sql().sqlite3_bind_int64(s, 1, key);
  int rc;
  while ((rc = sql().sqlite3_step(s)) == SQLITE_ROW) {
    const auto* name = static_cast<const char16_t*>(sql().sqlite3_column_text16(s, 0));
    const int bytes = sql().sqlite3_column_bytes16(s, 0);
    names.emplace_back(name ? name : u"", static_cast<size_t>(bytes) / 2);
  }
  sql().sqlite3_reset(s);
  return rc == SQLITE_DONE ? ERROR_SUCCESS : fail(rc, "list keys", ERROR_CANTREAD);
}

int RegistryStore::queryValue(int64_t key, std::u16string_view name, unsigned& type,
                              std::vector<unsigned char>& data) {
  if (!wellFormed(name)) return ERROR_INVALID_PARAMETER;
  if (int status = ensureOpen()) return status;
  ValueRead value;
  int status = readValues(key, &name, 1, &value);
  if (status == ERROR_SUCCESS) status = value.status;
  if (status == ERROR_SUCCESS) {
    type = value.type;
    data = std::move(value.data);
  }
  return status;
}

int RegistryStore::queryValues(int64_t key, const std::u16string_view* names, size_t count,
                               ValueRead* values) {
  for (size_t i = 0; i < count; ++i) {
    if (!wellFormed(names[i])) return ERROR_INVALID_PARAMETER;
  }
  if (int status = ensureOpen()) return status;
  // One statement reads one state of the database by itself, and reads up to two values; more
  // are read in a deferred transaction, whose first read takes the read lock for all of them.
  const bool transaction = count > 2;
  if (transaction) {
    const int rc = exec(kBeginRead);
    if (rc != SQLITE_DONE) return fail(rc, "begin", ERROR_CANTREAD);
  }
  int status = ERROR_SUCCESS;
  for (size_t i = 0; i < count && status == ERROR_SUCCESS; i += 2) {
    status = readValues(key, names + i, std::min<size_t>(count - i, 2), values + i);
  }
  // fail() may have closed a damaged database, which ended the transaction.
  if (transaction && db_ && sql().sqlite3_get_autocommit(db_) == 0) {
    const int rc = exec(kCommit);
    if (rc != SQLITE_DONE) {
      if (db_ && sql().sqlite3_get_autocommit(db_) == 0) exec(kRollback);
      if (status == ERROR_SUCCESS) status = fail(rc, "end read", ERROR_CANTREAD);
    }
  }
  return status;
}

int RegistryStore::readValues(int64_t key, const std::u16string_view* names, size_t count,
                              ValueRead* values) {
  sqlite3_stmt* s = stmt(count == 2 ? kGetValuePair : kGetValue);
  sql().sqlite3_bind_int64(s, 1, key);
  for (size_t i = 0; i < count; ++i) bindName(s, static_cast<int>(i) + 2, names[i]);
  const int rc = sql().sqlite3_step(s);
  if (rc != SQLITE_ROW) return fail(rc, "read value", ERROR_CANTREAD);
  int status = ERROR_SUCCESS;
  if (sql().sqlite3_column_int(s, 0) == 0) {
    status = ERROR_KEY_DELETED;
    for (size_t i = 0; i < count; ++i) values[i].status = ERROR_KEY_DELETED;
  } else {
    for (size_t i = 0; i < count && status == ERROR_SUCCESS; ++i) {
      const int column = 1 + 2 * static_cast<int>(i);
      ValueRead& value = values[i];
      value.status = ERROR_SUCCESS;
      if (sql().sqlite3_column_type(s, column) == SQLITE_NULL) {
        value.status = ERROR_FILE_NOT_FOUND;
        continue;
      }
      value.type = static_cast<unsigned>(sql().sqlite3_column_int(s, column));
      const auto* bytes =
          static_cast<const unsigned char*>(sql().sqlite3_column_blob(s, column + 1));
      const int n = sql().sqlite3_column_bytes(s, column + 1);
      if (n > 0 && !bytes) {
        status = ERROR_NOT_ENOUGH_MEMORY;
      } else {
        value.data.assign(bytes, bytes + n);
      }
    }
  }
  sql().sqlite3_reset(s);
  return status;
}

int RegistryStore::deleteValue(int64_t key, std::u16string_view name) {
  if (!wellFormed(name)) return ERROR_INVALID_PARAMETER;
  if (int status = ensureOpen()) return status;
  return writeTransaction([&]() -> int {
    bool exists = false;
    if (int rc = keyExists(key, exists)) return fail(rc, "read", ERROR_CANTREAD);
    if (!exists) return ERROR_KEY_DELETED;
    sqlite3_stmt* s = stmt(kDeleteValue);
    sql().sqlite3_bind_int64(s, 1, key);
    bindName(s, 2, name);
    const int rc = sql().sqlite3_step(s);
    sql().sqlite3_reset(s);
    if (rc != SQLITE_DONE) return fail(rc, "delete value", ERROR_CANTWRITE);
    return sql().sqlite3_changes(db_) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

int RegistryStore::deleteKey(int64_t parent, std::u16string_view subPath) {
  std::vector<std::u16string_view> levels;
  if (!splitPath(subPath, levels) || levels.empty()) return ERROR_INVALID_PARAMETER;
  if (int status = ensureOpen()) return status;
  return writeTransaction([&]() -> int {
    int64_t at = -1;
    bool created = false;
    if (int status = walkPath(parent, levels, false, at, created)) return status;
    sqlite3_stmt* s = stmt(kHasChildren);
    sql().sqlite3_bind_int64(s, 1, at);
    int rc = sql().sqlite3_step(s);
    sql().sqlite3_reset(s);
    if (rc == SQLITE_ROW) return ERROR_ACCESS_DENIED;
    if (rc != SQLITE_DONE) return fail(rc, "read", ERROR_CANTREAD);
    for (Stmt which : {kDeleteKeyValues, kDeleteKey}) {
      s = stmt(which);
      sql().sqlite3_bind_int64(s, 1, at);
      rc = sql().sqlite3_step(s);
      sql().sqlite3_reset(s);
      if (rc != SQLITE_DONE) return fail(rc, "delete key", ERROR_CANTWRITE);
    }
    return ERROR_SUCCESS;
  });
}

int RegistryStore::deleteTree(int64_t id, zr::platform::RegEditResult& result) {
  sqlite3_stmt* s = stmt(kCountTree);
  sql().sqlite3_bind_int64(s, 1, id);
  int rc = sql().sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    result.keys = static_cast<uint64_t>(sql().sqlite3_column_int64(s, 0));
    result.values = static_cast<uint64_t>(sql().sqlite3_column_int64(s, 1));
  }
  sql().sqlite3_reset(s);
  if (rc != SQLITE_ROW) return fail(rc, "read", ERROR_CANTREAD);
  for (Stmt which : {kDeleteTreeValues, kDeleteTree}) {
    s = stmt(which);
    sql().sqlite3_bind_int64(s, 1, id);
    rc = sql().sqlite3_step(s);
    sql().sqlite3_reset(s);
    if (rc != SQLITE_DONE) return fail(rc, "delete key", ERROR_CANTWRITE);
  }
  return ERROR_SUCCESS;
}

int RegistryStore::applyEdit(const zr::platform::RegEdit& edit,
                             zr::platform::RegEditResult& result) {
  using zr::platform::RegEdit;
  using zr::platform::RegEditResult;
  result = RegEditResult();
  std::vector<std::u16string_view> levels;
  if (!splitPath(edit.key, levels)) return ERROR_INVALID_PARAMETER;
  const bool makesKey = edit.kind == RegEdit::createKey || edit.kind == RegEdit::setValue;
  if (edit.kind == RegEdit::deleteKey && levels.empty()) return ERROR_INVALID_PARAMETER;
  if (edit.kind != RegEdit::createKey && edit.kind != RegEdit::deleteKey &&
      !wellFormed(edit.name)) {
    return ERROR_INVALID_PARAMETER;
  }
  int64_t id = -1;
  bool created = false;
  int status = walkPath(0, levels, makesKey, id, created);
  if (status == ERROR_FILE_NOT_FOUND && !makesKey) {
    result.outcome = RegEditResult::absent;
    return ERROR_SUCCESS;
  }
  if (status != ERROR_SUCCESS) return status;

  switch (edit.kind) {
    case RegEdit::createKey:
      result.outcome = created ? RegEditResult::created : RegEditResult::existed;
      return ERROR_SUCCESS;
    case RegEdit::deleteKey:
      result.outcome = RegEditResult::deleted;
      return deleteTree(id, result);
    case RegEdit::deleteValue: {
      sqlite3_stmt* s = stmt(kDeleteValue);
      sql().sqlite3_bind_int64(s, 1, id);
      bindName(s, 2, edit.name);
      const int rc = sql().sqlite3_step(s);
      sql().sqlite3_reset(s);
      if (rc != SQLITE_DONE) return fail(rc, "delete value", ERROR_CANTWRITE);
      result.outcome =
          sql().sqlite3_changes(db_) > 0 ? RegEditResult::deleted : RegEditResult::absent;
      return ERROR_SUCCESS;
    }
    case RegEdit::setValue: {
      const std::u16string_view name = edit.name;
      ValueRead old;
      if ((status = readValues(id, &name, 1, &old))) return status;
      if (old.status == ERROR_FILE_NOT_FOUND) {
        result.outcome = RegEditResult::added;
      } else {
        result.outcome = old.type == edit.type && old.data == edit.data ? RegEditResult::unchanged
                                                                        : RegEditResult::changed;
      }
      static const unsigned char empty = 0;
      sqlite3_stmt* s = stmt(kSetValue);
      sql().sqlite3_bind_int64(s, 1, id);
      bindName(s, 2, name);
      sql().sqlite3_bind_int(s, 3, static_cast<int>(edit.type));
      sql().sqlite3_bind_blob64(s, 4, edit.data.empty() ? &empty : edit.data.data(),
                                edit.data.size(), SQLITE_STATIC);
      const int rc = sql().sqlite3_step(s);
      sql().sqlite3_reset(s);
      if (rc != SQLITE_DONE) return fail(rc, "write value", ERROR_CANTWRITE);
      return ERROR_SUCCESS;
    }
  }
  return ERROR_INVALID_PARAMETER;
}

int RegistryStore::applyEdits(const zr::platform::RegEdit* edits, size_t count, bool commit,
                              zr::platform::RegEditResult* results, size_t& failedAt) {
  failedAt = count;
  if (int status = ensureOpen(commit)) return status;
  return writeTransaction(
      [&]() -> int {
        for (size_t i = 0; i < count; ++i) {
          if (int status = applyEdit(edits[i], results[i])) {
            failedAt = i;
            return status;
          }
        }
        return ERROR_SUCCESS;
      },
      commit);
}

int RegistryStore::readKey(int64_t key, std::vector<zr::platform::RegTreeValue>& values,
                           std::vector<std::pair<int64_t, std::u16string>>& children) {
  sqlite3_stmt* s = stmt(kListValueData);
  sql().sqlite3_bind_int64(s, 1, key);
  int rc;
  int status = ERROR_SUCCESS;
  while (status == ERROR_SUCCESS && (rc = sql().sqlite3_step(s)) == SQLITE_ROW) {
    zr::platform::RegTreeValue value;
    const auto* name = static_cast<const char16_t*>(sql().sqlite3_column_text16(s, 0));
    value.name.assign(name ? name : u"",
                      static_cast<size_t>(sql().sqlite3_column_bytes16(s, 0)) / 2);
    value.type = static_cast<unsigned>(sql().sqlite3_column_int(s, 1));
    const auto* bytes = static_cast<const unsigned char*>(sql().sqlite3_column_blob(s, 2));
    const int n = sql().sqlite3_column_bytes(s, 2);
    if (n > 0 && !bytes) {
      status = ERROR_NOT_ENOUGH_MEMORY;
    } else {
      value.data.assign(bytes, bytes + n);
      values.push_back(std::move(value));
    }
  }
  sql().sqlite3_reset(s);
  if (status) return status;
  if (rc != SQLITE_DONE) return fail(rc, "read values", ERROR_CANTREAD);
  s = stmt(kListKeyIds);
  sql().sqlite3_bind_int64(s, 1, key);
  while ((rc = sql().sqlite3_step(s)) == SQLITE_ROW) {
    const auto* name = static_cast<const char16_t*>(sql().sqlite3_column_text16(s, 1));
    children.emplace_back(
        sql().sqlite3_column_int64(s, 0),
        std::u16string(name ? name : u"",
                       static_cast<size_t>(sql().sqlite3_column_bytes16(s, 1)) / 2));
  }
  sql().sqlite3_reset(s);
  return rc == SQLITE_DONE ? ERROR_SUCCESS : fail(rc, "list keys", ERROR_CANTREAD);
}

int RegistryStore::readTree(int64_t key, std::u16string_view subPath,
                            std::vector<zr::platform::RegTreeKey>& keys) {
  keys.clear();
  std::vector<std::u16string_view> levels;
  if (!splitPath(subPath, levels)) return ERROR_INVALID_PARAMETER;
  if (int status = ensureOpen()) return status;
  int rc = exec(kBeginRead);
  if (rc != SQLITE_DONE) return fail(rc, "begin", ERROR_CANTREAD);
  int64_t top = -1;
  bool created = false;
  int status = walkPath(key, levels, false, top, created);
  // Keys still to read, the last one next: each key's subkeys go on in reverse order, so that
  // they come out ordered by name, each before its own subkeys.
  std::vector<std::pair<int64_t, std::u16string>> pending;
  if (status == ERROR_SUCCESS) pending.emplace_back(top, std::u16string());
  while (status == ERROR_SUCCESS && !pending.empty()) {
    auto [id, path] = std::move(pending.back());
    pending.pop_back();
    zr::platform::RegTreeKey entry;
    std::vector<std::pair<int64_t, std::u16string>> children;
    status = readKey(id, entry.values, children);
    for (auto it = children.rbegin(); status == ERROR_SUCCESS && it != children.rend(); ++it) {
      pending.emplace_back(it->first, path.empty() ? it->second : path + u'\\' + it->second);
    }
    entry.path = std::move(path);
    keys.push_back(std::move(entry));
  }
  // fail() may have closed a damaged database, which ended the transaction.
  if (db_ && sql().sqlite3_get_autocommit(db_) == 0) {
    rc = exec(kCommit);
    if (rc != SQLITE_DONE) {
      if (db_ && sql().sqlite3_get_autocommit(db_) == 0) exec(kRollback);
      if (status == ERROR_SUCCESS) status = fail(rc, "end read", ERROR_CANTREAD);
    }
  }
  if (status != ERROR_SUCCESS) keys.clear();
  return status;
}

}  // namespace zr::detail

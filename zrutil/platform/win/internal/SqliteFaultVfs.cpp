// SqliteFaultVfs: a pass-through VFS over SQLite's default one. Each file it opens is the
// default VFS's file placed right behind a small header that points at the real methods.
#include "zrutil/platform/win/internal/SqliteFaultVfs.h"

#include <cerrno>

#include "zrutil/platform/os/internal/FaultInjection.h"
#include "zrutil/platform/win/internal/SqliteLibrary.h"

namespace zr::detail {

namespace {

// The name under which the wrapper is registered and which sqliteFaultVfs returns; SQLite finds
// the VFS by this name when it is passed to sqlite3_open_v2.
constexpr const char* kName = "zrutil-fault";

// SQLite's default VFS. It is set in sqliteFaultVfs before the wrapper is registered, so it is in
// place before any xOpen here can run. Every forwarding function calls through it.
sqlite3_vfs* g_base = nullptr;

// The wrapper's own part of each file. SQLite allocates szOsFile bytes per file, which is this
// header plus the default VFS's file size, so the real file lives in the same block right after
// it.
struct FaultFile {
  sqlite3_file base;   // what SQLite sees; its methods are ours
  sqlite3_file* real;  // the default VFS's file, stored right after this header
};

// Valid only for files set up by xOpen below, which points `real` just past the header.
sqlite3_file* real(sqlite3_file* f) {
  return reinterpret_cast<FaultFile*>(f)->real;
}

// An injected errno as SQLite's I/O error of the call.
int ioError(int err, int code) {
  return err == ENOSPC ? SQLITE_FULL : code;
}

// The real file is closed only if its open left methods on it; clearing the wrapper's methods
// afterwards marks the wrapper itself closed.
int xClose(sqlite3_file* f) {
  sqlite3_file* r = real(f);
  const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
  f->pMethods = nullptr;
  return rc;
}
// Reads, like most calls below, are forwarded without a fault check; only open, write and sync are
// checked.
int xRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
  sqlite3_file* r = real(f);
  return r->pMethods->xRead(r, buf, amount, offset);
}
int xWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
  // The check comes before the real write, so an injected failure leaves the file's bytes
  // untouched.
  if (int e = FaultInjection::check(FaultOperation::write)) return ioError(e, SQLITE_IOERR_WRITE);
  sqlite3_file* r = real(f);
  return r->pMethods->xWrite(r, buf, amount, offset);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  sqlite3_file* r = real(f);
  return r->pMethods->xTruncate(r, size);
}
int xSync(sqlite3_file* f, int flags) {
  // An injected sync failure returns before the real sync, so nothing is flushed.
  if (int e = FaultInjection::check(FaultOperation::sync)) return ioError(e, SQLITE_IOERR_FSYNC);
  sqlite3_file* r = real(f);
  return r->pMethods->xSync(r, flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
  sqlite3_file* r = real(f);
  return r->pMethods->xFileSize(r, size);
}
int xLock(sqlite3_file* f, int level) {
  sqlite3_file* r = real(f);
  return r->pMethods->xLock(r, level);
}
int xUnlock(sqlite3_file* f, int level) {
  sqlite3_file* r = real(f);
  return r->pMethods->xUnlock(r, level);
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
  sqlite3_file* r = real(f);
  return r->pMethods->xCheckReservedLock(r, out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
  sqlite3_file* r = real(f);
  return r->pMethods->xFileControl(r, op, arg);
}
int xSectorSize(sqlite3_file* f) {
  sqlite3_file* r = real(f);
  return r->pMethods->xSectorSize(r);
}
int xDeviceCharacteristics(sqlite3_file* f) {
  sqlite3_file* r = real(f);
  return r->pMethods->xDeviceCharacteristics(r);
}
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  sqlite3_file* r = real(f);
  return r->pMethods->xShmMap(r, region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
  sqlite3_file* r = real(f);
  return r->pMethods->xShmLock(r, offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) {
  sqlite3_file* r = real(f);
  r->pMethods->xShmBarrier(r);
}
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
  sqlite3_file* r = real(f);
  return r->pMethods->xShmUnmap(r, deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  sqlite3_file* r = real(f);
  return r->pMethods->xFetch(r, offset, amount, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
  sqlite3_file* r = real(f);
  return r->pMethods->xUnfetch(r, offset, p);
}

// The methods of the wrapped files, one table per version of the real ones, so that SQLite
// never calls a method the real file lacks.
sqlite3_io_methods makeMethods(int version) {
  sqlite3_io_methods m{};
  m.iVersion = version;
  m.xClose = xClose;
  m.xRead = xRead;
  m.xWrite = xWrite;
  m.xTruncate = xTruncate;
  m.xSync = xSync;
  m.xFileSize = xFileSize;
  m.xLock = xLock;
  m.xUnlock = xUnlock;
  m.xCheckReservedLock = xCheckReservedLock;
  m.xFileControl = xFileControl;
  m.xSectorSize = xSectorSize;
  m.xDeviceCharacteristics = xDeviceCharacteristics;
  // Shared-memory methods exist from version 2 and fetch methods from version 3; for lower
  // versions they stay null from the value-initialised `m`.
  if (version >= 2) {
    m.xShmMap = xShmMap;
    m.xShmLock = xShmLock;
    m.xShmBarrier = xShmBarrier;
    m.xShmUnmap = xShmUnmap;
  }
  if (version >= 3) {
    m.xFetch = xFetch;
    m.xUnfetch = xUnfetch;
  }
  return m;
}

const sqlite3_io_methods* methodsFor(int version) {
  // Built once and static, because SQLite keeps the pMethods pointer for as long as the file is
  // open.
  static const sqlite3_io_methods v1 = makeMethods(1), v2 = makeMethods(2), v3 = makeMethods(3);
  // A real file of version 3 gets v3. A version above 3 also gets v3, so SQLite sees at most the
  // methods this wrapper implements.
  return version <= 1 ? &v1 : version == 2 ? &v2 : &v3;
}

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<FaultFile*>(f);
  // Null until the real open succeeds, so a failed open leaves a wrapper that SQLite will not call
  // xClose on.
  file->base.pMethods = nullptr;
  // The real file's storage is the bytes right after the header, inside the block SQLite allocated
  // for the wrapper.
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  // An injected open failure returns before the default VFS is called, so no file is created.
  // EACCES becomes SQLITE_PERM; any other errno becomes SQLITE_CANTOPEN.
  if (int e = FaultInjection::check(FaultOperation::open)) {
    return e == EACCES ? SQLITE_PERM : SQLITE_CANTOPEN;
  }
  const int rc = g_base->xOpen(g_base, name, file->real, flags, outFlags);
  // The wrapper gets methods exactly when the real file has them, so SQLite's xClose rule matches
  // the real file's; the real rc passes through unchanged.
  if (file->real->pMethods) file->base.pMethods = methodsFor(file->real->pMethods->iVersion);
  return rc;
}

// VFS-level calls (delete, access, paths, randomness, time) go straight to the default VFS with no
// fault checks.
int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
  return g_base->xDelete(g_base, name, syncDir);
}
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
  return g_base->xAccess(g_base, name, flags, out);
}
int xFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return g_base->xFullPathname(g_base, name, size, out);
}
void* xDlOpen(sqlite3_vfs*, const char* name) {
  return g_base->xDlOpen(g_base, name);
}
void xDlError(sqlite3_vfs*, int size, char* out) {
  g_base->xDlError(g_base, size, out);
}
void (*xDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return g_base->xDlSym(g_base, handle, symbol);
}
void xDlClose(sqlite3_vfs*, void* handle) {
  g_base->xDlClose(g_base, handle);
}
int xRandomness(sqlite3_vfs*, int size, char* out) {
  return g_base->xRandomness(g_base, size, out);
}
int xSleep(sqlite3_vfs*, int micros) {
  return g_base->xSleep(g_base, micros);
}
int xCurrentTime(sqlite3_vfs*, double* out) {
  return g_base->xCurrentTime(g_base, out);
}
int xGetLastError(sqlite3_vfs*, int size, char* out) {
  // The default VFS may leave xGetLastError null; 0 is returned then.
  return g_base->xGetLastError ? g_base->xGetLastError(g_base, size, out) : 0;
}
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
  return g_base->xCurrentTimeInt64(g_base, out);
}

}  // namespace

// The lambda runs once per process, as a function-local static. Its result, including null when
// loading or finding the default VFS failed, is returned by every later call without a retry.
const char* sqliteFaultVfs() {
  static const char* const name = []() -> const char* {
    const SqliteApi* sql = sqliteLibrary().api();
    if (!sql) return nullptr;
    sqlite3_vfs* base = sql->sqlite3_vfs_find(nullptr);
    if (!base) return nullptr;
    g_base = base;
    // Static because SQLite keeps the pointer for as long as the VFS stays registered.
    static sqlite3_vfs vfs{};
    // Capped at 2: the wrapper implements no version 3 VFS methods, so a version 3 default still
    // registers here as version 2.
    vfs.iVersion = base->iVersion >= 2 ? 2 : 1;
    // On a 64-bit build FaultFile is 16 bytes (two pointers); with a default file of 120 bytes,
    // SQLite allocates 136 per file, and the real file starts at byte 16.
    vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + base->szOsFile;
    vfs.mxPathname = base->mxPathname;
    vfs.zName = kName;
    vfs.xOpen = xOpen;
    vfs.xDelete = xDelete;
    vfs.xAccess = xAccess;
    vfs.xFullPathname = xFullPathname;
    vfs.xDlOpen = xDlOpen;
    vfs.xDlError = xDlError;
    vfs.xDlSym = xDlSym;
    vfs.xDlClose = xDlClose;
    vfs.xRandomness = xRandomness;
    vfs.xSleep = xSleep;
    vfs.xCurrentTime = xCurrentTime;
    vfs.xGetLastError = xGetLastError;
    if (vfs.iVersion >= 2) vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
    // Registered with makeDflt 0, so SQLite's default VFS stays the default and only callers that
    // name this one use it.
    return sql->sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? kName : nullptr;
  }();
  return name;
}

}  // namespace zr::detail

// SqliteFaultVfs: the registry's databases reach the disk through SQLite's own file calls, not
// through PosixFile. This SQLite VFS wraps the default one and passes each open, write and sync
// of a database file through FaultInjection first, so that a test can fail them as it fails
// the platform layer's own calls. Disarmed, it only forwards.
//
//   sqlite3_open_v2(path, &db, flags, zr::detail::sqliteFaultVfs());
#pragma once

namespace zr::detail {

/// The name of the wrapping VFS, registered (not as the default) on first use; null when the
/// default VFS cannot be found (or SQLite cannot be loaded), in which case SQLite's default is
/// used.
const char* sqliteFaultVfs();

}  // namespace zr::detail

// Registry: the Win32-shaped registry API over the library's own SQLite store: the root keys
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, nested keys created and opened by "a\\b" paths,
// values of every registry type (text, bytes, numbers), deletion, and handles closed
// explicitly; edits of a whole tree in one transaction and reads of a whole tree. Results
// are Win32 status codes (ERROR_SUCCESS 0, ERROR_FILE_NOT_FOUND 2, ERROR_ACCESS_DENIED 5, ...).
// Key and value names must be well-formed UTF-16: a name with an unpaired surrogate is refused
// with ERROR_INVALID_PARAMETER by every function that takes one.
//
//   HKEY key = nullptr;
//   if (RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Acme", 0, nullptr, 0, KEY_READ | KEY_WRITE,
//                      nullptr, &key, nullptr) == ERROR_SUCCESS) {
//     unsigned v = 7;
//     RegSetValueEx(key, u"Count", 0, REG_DWORD, reinterpret_cast<unsigned char*>(&v), 4);
//     RegCloseKey(key);
//   }
#pragma once
/// \file
/// \ingroup layer_platform

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zrutil/platform/base/ZRExport.h"

// The type a key handle points to; it is never defined.
struct HKEY__;
/// An open registry key. The two roots are predefined values and never need closing; every
/// other handle comes from RegCreateKeyEx/RegOpenKeyEx and is closed with RegCloseKey. Handles
/// are numbers, not addresses, and a closed one is never given out again while the process runs:
/// a handle that is not (or no longer) open is refused with ERROR_INVALID_HANDLE. The functions
/// of this header may be called from any thread (they share one process-wide lock), and several
/// processes may use the same registry at once (each write is one transaction).
typedef HKEY__* HKEY;
/// Access rights asked for when a key is opened.
typedef unsigned REGSAM;
/// A Win32 status code: ERROR_SUCCESS or the cause of the failure.
typedef int LSTATUS;

/// The root of the per-user registry (a database in the user's configuration folder, or
/// $ZRUTIL_USER_REGISTRY), opened with every access right.
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
/// The root of the per-machine registry (/var/lib/zrutil, or $ZRUTIL_MACHINE_REGISTRY), opened
/// with every access right; writing needs permission to that database.
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u));

/// Success.
constexpr LSTATUS ERROR_SUCCESS = 0;
/// No key (a level of the path) or value of that name.
constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
/// The handle lacks the access right the call needs, the database may not be used, or the key
/// to delete still has subkeys.
constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
/// The handle is neither a root nor open.
constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
/// Memory ran out.
constexpr LSTATUS ERROR_NOT_ENOUGH_MEMORY = 8;
/// A bad argument: a malformed name or path, an unknown type, a wrong size, a null pointer.
constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
/// The caller's buffer is too small for the value.
constexpr LSTATUS ERROR_MORE_DATA = 234;
/// The database is damaged (not a database, or corrupt pages).
constexpr LSTATUS ERROR_BADDB = 1009;
/// The database cannot be opened (folder or file cannot be made or used).
constexpr LSTATUS ERROR_CANTOPEN = 1011;
/// A read of the database failed.
constexpr LSTATUS ERROR_CANTREAD = 1012;
/// A write failed (disk full, or other processes held the database past the busy time-out).
constexpr LSTATUS ERROR_CANTWRITE = 1013;
/// The handle's key was deleted (by this or another process) after it was opened.
constexpr LSTATUS ERROR_KEY_DELETED = 1018;

/// \name Value types
/// Every value keeps its type with its bytes, which are stored and returned as given; only the
/// three number types have a fixed size.
///@{

/// No type (bytes of no stated kind); also what a value read reports when there is no value.
constexpr unsigned REG_NONE = 0;
/// UTF-16 text; the size in bytes includes the terminator when the writer stored one.
constexpr unsigned REG_SZ = 1;
/// UTF-16 text holding %VARIABLE% references, kept unexpanded.
constexpr unsigned REG_EXPAND_SZ = 2;
/// Bytes.
constexpr unsigned REG_BINARY = 3;
/// A 32-bit little-endian number; its size must be 4.
constexpr unsigned REG_DWORD = 4;
/// A 32-bit big-endian number; its size must be 4.
constexpr unsigned REG_DWORD_BIG_ENDIAN = 5;
/// A symbolic link's target as UTF-16 text (kept as data; nothing follows it).
constexpr unsigned REG_LINK = 6;
/// UTF-16 texts, each ended by a zero unit, and one more zero unit after the last.
constexpr unsigned REG_MULTI_SZ = 7;
/// A device driver's resource list (bytes).
constexpr unsigned REG_RESOURCE_LIST = 8;
/// A hardware resource descriptor (bytes).
constexpr unsigned REG_FULL_RESOURCE_DESCRIPTOR = 9;
/// A device driver's resource requirements (bytes).
constexpr unsigned REG_RESOURCE_REQUIREMENTS_LIST = 10;
/// A 64-bit little-endian number; its size must be 8.
constexpr unsigned REG_QWORD = 11;
///@}

/// \name Access rights
/// What a handle may do, fixed when it is opened (the `access` of RegCreateKeyEx/RegOpenKeyEx;
/// nothing is checked then) and checked by each call that uses it. The roots have them all.
///@{

/// Read values: RegQueryValueEx, queryValue, queryValues, enumValues.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
/// Write and delete values: RegSetValueEx, RegDeleteValue.
constexpr REGSAM KEY_SET_VALUE = 0x0002;
/// Create subkeys: RegCreateKeyEx below the key.
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
/// List subkeys: enumKeys.
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
/// KEY_QUERY_VALUE and KEY_ENUMERATE_SUB_KEYS (with bits that nothing checks).
constexpr REGSAM KEY_READ = 0x20019;
/// KEY_SET_VALUE and KEY_CREATE_SUB_KEY (with a bit that nothing checks).
constexpr REGSAM KEY_WRITE = 0x20006;
/// Every right.
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
///@}

/// RegCreateKeyEx's disposition: the key was created.
constexpr unsigned REG_CREATED_NEW_KEY = 1;
/// RegCreateKeyEx's disposition: the key existed already.
constexpr unsigned REG_OPENED_EXISTING_KEY = 2;

/// Opens `subKey` ("a\\b\\c", names compared ASCII case-insensitively) below `key`, creating
/// missing levels, in one transaction. `*result` gets the new handle (null on failure);
/// `disposition`, when given, REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. `reserved`,
/// `keyClass`, `options` and `security` are accepted for the Win32 shape and ignored. Needs
/// KEY_CREATE_SUB_KEY on `key`. Empty levels, levels over 255 units or with an unpaired
/// surrogate and paths deeper than 512 levels give ERROR_INVALID_PARAMETER.
ZR_API LSTATUS RegCreateKeyEx(HKEY key, const char16_t* subKey, unsigned reserved,
                              char16_t* keyClass, unsigned options, REGSAM access, void* security,
                              HKEY* result, unsigned* disposition);
/// Opens an existing `subKey` below `key` (null or empty: `key` itself, as a new handle);
/// ERROR_FILE_NOT_FOUND when a level is missing.
ZR_API LSTATUS RegOpenKeyEx(HKEY key, const char16_t* subKey, unsigned options, REGSAM access,
                            HKEY* result);
/// Stores value `name` (null: the key's default value) of `type` REG_NONE to REG_QWORD from
/// `size` bytes at `data`; another type, a REG_DWORD or REG_DWORD_BIG_ENDIAN of other than 4
/// bytes, a REG_QWORD of other than 8, more than 64 MiB or a name over 16,383 units give
/// ERROR_INVALID_PARAMETER. Needs KEY_SET_VALUE.
ZR_API LSTATUS RegSetValueEx(HKEY key, const char16_t* name, unsigned reserved, unsigned type,
                             const unsigned char* data, unsigned size);
/// Reads value `name`: its type into `*type` and its bytes into `data` when `data` is not null
/// and `*size` bytes hold them; `*size` always receives the value's size. A too small buffer
/// gives ERROR_MORE_DATA (nothing copied). Needs KEY_QUERY_VALUE.
ZR_API LSTATUS RegQueryValueEx(HKEY key, const char16_t* name, unsigned* reserved, unsigned* type,
                               unsigned char* data, unsigned* size);
/// Deletes value `name`; ERROR_FILE_NOT_FOUND when there is none. Needs KEY_SET_VALUE.
ZR_API LSTATUS RegDeleteValue(HKEY key, const char16_t* name);
/// Deletes `subKey` (a path; its last level is deleted) with its values. A key that still has
/// subkeys is not deleted (ERROR_ACCESS_DENIED), as on Windows. Needs no access right on `key`;
/// handles still open on the deleted key then give ERROR_KEY_DELETED.
ZR_API LSTATUS RegDeleteKey(HKEY key, const char16_t* subKey);
/// Closes a handle. Closing a root key does nothing; an unknown handle gives
/// ERROR_INVALID_HANDLE.
ZR_API LSTATUS RegCloseKey(HKEY key);

namespace zr::platform {
/// What a registry status means, in a few English words for an error line ("access denied",
/// "the registry database is damaged"); "registry status N" for one without words here.
ZR_API std::string registryStatusText(LSTATUS status);
/// Reads value `name` whole in one step (RegQueryValueEx needs two, a size and a read, which
/// another process may separate): its type into `type` and its bytes into `data`.
ZR_API LSTATUS queryValue(HKEY key, const char16_t* name, unsigned& type,
                          std::vector<unsigned char>& data);
/// One value read by queryValues: whether it was there (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND),
/// its type and its bytes.
/// \ingroup layer_platform
struct RegValueRead {
  LSTATUS status = ERROR_SUCCESS;   ///< ERROR_SUCCESS, or why this value was not read
  unsigned type = REG_NONE;         ///< the value's type; REG_NONE when missing
  std::vector<unsigned char> data;  ///< the value's bytes; empty when missing
};
/// Reads several values of `key` in one step, so that all of them come from one state of the
/// registry even while another process writes (a value and the one that describes it stay a
/// pair). `values` gets one entry per name. The result is the status of the call as a whole
/// (handle, access, ERROR_KEY_DELETED, a read that failed); a missing value only shows in its
/// own entry.
ZR_API LSTATUS queryValues(HKEY key, std::span<const std::u16string_view> names,
                           std::vector<RegValueRead>& values);
/// One value of a key as enumValues reports it.
/// \ingroup layer_platform
struct RegValueInfo {
  std::u16string name;  ///< the value's name; empty for the key's default value
  unsigned type;        ///< the value's type (REG_NONE to REG_QWORD)
  uint64_t size;        ///< the value's size in bytes
};
/// The values of `key`, ordered by name. Needs KEY_QUERY_VALUE.
ZR_API LSTATUS enumValues(HKEY key, std::vector<RegValueInfo>& values);
/// The names of the subkeys of `key`, ordered by name. Needs KEY_ENUMERATE_SUB_KEYS.
ZR_API LSTATUS enumKeys(HKEY key, std::vector<std::u16string>& names);

/// One change to a registry tree, as applyEdits makes them. Key paths are "a\\b\\c" below the
/// root given to applyEdits (empty: the root itself).
/// \ingroup layer_platform
struct RegEdit {
  /// What the change does.
  enum Kind {
    createKey,    ///< makes `key` with its missing levels
    deleteKey,    ///< removes `key` with every subkey and value below it (not the root)
    setValue,     ///< stores value `name` (empty: the default value) of `type` from `data`
    deleteValue,  ///< removes value `name`
  };
  Kind kind = createKey;            ///< what the change does
  std::u16string key;               ///< the key's path below the root
  std::u16string name;              ///< the value's name (setValue, deleteValue)
  unsigned type = REG_NONE;         ///< the value's type (setValue)
  std::vector<unsigned char> data;  ///< the value's bytes (setValue)
};
/// What one RegEdit changed (or, when not committed, would change).
/// \ingroup layer_platform
struct RegEditResult {
  /// The state met and what became of it.
  enum Outcome {
    created,    ///< createKey: the key was made (with the levels it lacked)
    existed,    ///< createKey: the key was there already
    deleted,    ///< deleteKey, deleteValue: it was there and is gone
    absent,     ///< deleteKey, deleteValue: there was nothing to delete
    added,      ///< setValue: a new value (its key made when missing)
    changed,    ///< setValue: a value of another type or other bytes was replaced
    unchanged,  ///< setValue: the same type and bytes were there
  };
  Outcome outcome = absent;  ///< the state met and what became of it
  uint64_t keys = 0;         ///< deleteKey: the keys removed (the key and its subkeys)
  uint64_t values = 0;       ///< deleteKey: the values removed with them
};
/// Applies `edits` in order to the registry of `root` (HKEY_CURRENT_USER or
/// HKEY_LOCAL_MACHINE) in one transaction: when any of them fails, none is kept, and
/// `failedAt` is its index (else edits.size()). With `commit` false the transaction is rolled
/// back at the end, so `results` (one per edit) tells what the edits would change and nothing
/// changes. Each edit is checked as RegCreateKeyEx, RegSetValueEx and RegDeleteKey check their
/// arguments (ERROR_INVALID_PARAMETER); a setValue makes its key when missing.
ZR_API LSTATUS applyEdits(HKEY root, std::span<const RegEdit> edits, bool commit,
                          std::vector<RegEditResult>& results, size_t& failedAt);

/// One value of a key read by readTree.
/// \ingroup layer_platform
struct RegTreeValue {
  std::u16string name;              ///< the value's name; empty for the default value
  unsigned type = REG_NONE;         ///< the value's type
  std::vector<unsigned char> data;  ///< the value's bytes
};
/// One key read by readTree, with its values.
/// \ingroup layer_platform
struct RegTreeKey {
  std::u16string path;               ///< below the key read ("" for that key, "a\\b" below it)
  std::vector<RegTreeValue> values;  ///< ordered by name
};
/// Reads the key `subKey` below `key` (null or empty: `key` itself) with every subkey and value
/// below it, in one read transaction, so that the whole comes from one state of the registry
/// while other processes write. `keys` gets the key first, then each subkey before its own
/// subkeys, siblings ordered by name. Needs KEY_READ on `key`; ERROR_FILE_NOT_FOUND when the
/// key does not exist.
ZR_API LSTATUS readTree(HKEY key, const char16_t* subKey, std::vector<RegTreeKey>& keys);

/// The database file that `root` (HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE) stands for now; the
/// environment decides it, so callers that keep handles compare it to see a change.
ZR_API std::string registryPath(HKEY root);

/// Closes the connections to the registry databases (open handles stay valid: the next call
/// opens them again). The last connection to a database folds its write-ahead log into the
/// database file, so that the file alone holds every committed write; the process's exit does
/// the same.
ZR_API void closeRegistry();
}  // namespace zr::platform

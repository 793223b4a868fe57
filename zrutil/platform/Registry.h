// Registry: the Win32-shaped registry API over the library's own SQLite store: the root keys
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, nested keys created and opened by "a\\b" paths,
// binary, string and 32-bit number values, deletion, and handles closed explicitly. Results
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

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zrutil/platform/ZRExport.h"

/// An open registry key. The two roots are predefined values and never need closing; every
/// other handle comes from RegCreateKeyEx/RegOpenKeyEx and is closed with RegCloseKey. Handles
/// are numbers, not addresses, and a closed one is never given out again while the process runs:
/// a handle that is not (or no longer) open is refused with ERROR_INVALID_HANDLE.
struct HKEY__;
typedef HKEY__* HKEY;
/// Access rights asked for when a key is opened.
typedef unsigned REGSAM;
/// A Win32 status code: ERROR_SUCCESS or the cause of the failure.
typedef int LSTATUS;

inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u));

constexpr LSTATUS ERROR_SUCCESS = 0;
constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
constexpr LSTATUS ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
constexpr LSTATUS ERROR_MORE_DATA = 234;
/// The database is damaged (not a database, or corrupt pages).
constexpr LSTATUS ERROR_BADDB = 1009;
/// The database cannot be opened (folder or file cannot be made or used).
constexpr LSTATUS ERROR_CANTOPEN = 1011;
constexpr LSTATUS ERROR_CANTREAD = 1012;
/// A write failed (disk full, or other processes held the database past the busy time-out).
constexpr LSTATUS ERROR_CANTWRITE = 1013;
/// The handle's key was deleted (by this or another process) after it was opened.
constexpr LSTATUS ERROR_KEY_DELETED = 1018;

constexpr unsigned REG_NONE = 0;
/// UTF-16 text; the size in bytes includes the terminator when the writer stored one.
constexpr unsigned REG_SZ = 1;
constexpr unsigned REG_BINARY = 3;
/// A 32-bit little-endian number; its size must be 4.
constexpr unsigned REG_DWORD = 4;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr unsigned REG_CREATED_NEW_KEY = 1;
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
/// Stores value `name` (null: the key's default value) of `type` REG_SZ, REG_BINARY or
/// REG_DWORD from `size` bytes at `data`; other types, a REG_DWORD of other than 4 bytes or
/// more than 64 MiB give ERROR_INVALID_PARAMETER. Needs KEY_SET_VALUE.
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
/// subkeys is not deleted (ERROR_ACCESS_DENIED), as on Windows.
ZR_API LSTATUS RegDeleteKey(HKEY key, const char16_t* subKey);
/// Closes a handle. Closing a root key does nothing; an unknown handle gives
/// ERROR_INVALID_HANDLE.
ZR_API LSTATUS RegCloseKey(HKEY key);

namespace zr::platform {
/// Reads value `name` whole in one step (RegQueryValueEx needs two, a size and a read, which
/// another process may separate): its type into `type` and its bytes into `data`.
ZR_API LSTATUS queryValue(HKEY key, const char16_t* name, unsigned& type,
                          std::vector<unsigned char>& data);
/// One value read by queryValues: whether it was there (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND),
/// its type and its bytes.
struct RegValueRead {
  LSTATUS status = ERROR_SUCCESS;
  unsigned type = REG_NONE;
  std::vector<unsigned char> data;
};
/// Reads several values of `key` in one step, so that all of them come from one state of the
/// registry even while another process writes (a value and the one that describes it stay a
/// pair). `values` gets one entry per name. The result is the status of the call as a whole
/// (handle, access, ERROR_KEY_DELETED, a read that failed); a missing value only shows in its
/// own entry.
ZR_API LSTATUS queryValues(HKEY key, std::span<const std::u16string_view> names,
                           std::vector<RegValueRead>& values);
/// One value of a key as enumValues reports it.
struct RegValueInfo {
  std::u16string name;
  unsigned type;
  uint64_t size;
};
/// The values of `key`, ordered by name. Needs KEY_QUERY_VALUE.
ZR_API LSTATUS enumValues(HKEY key, std::vector<RegValueInfo>& values);
/// The names of the subkeys of `key`, ordered by name. Needs KEY_ENUMERATE_SUB_KEYS.
ZR_API LSTATUS enumKeys(HKEY key, std::vector<std::u16string>& names);
/// The database file that `root` (HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE) stands for now; the
/// environment decides it, so callers that keep handles compare it to see a change.
ZR_API std::string registryPath(HKEY root);
}  // namespace zr::platform

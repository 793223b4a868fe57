// Registry: the Win32-shaped functions over RegistryStore: the two roots, a table of open
// handles (so that a stale or invented handle is refused, never dereferenced), access checks.
// A handle is a number drawn from a counter, never a pointer: closed handles are never given
// out again while the process runs, so a stale copy can only be refused.
#include "zrutil/platform/win/Registry.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zrutil/platform/win/internal/RegistryStore.h"
#include "zrutil/platform/win/internal/SqliteLibrary.h"

namespace {

using zr::detail::RegistryStore;

constexpr unsigned kMaxValueBytes = 64u << 20;
constexpr size_t kMaxValueNameUnits = 16383;

void closeAtExit();

std::mutex& registryMutex() {
  static auto* m = [] {
    // At the process's exit the databases are closed, which folds their write-ahead logs into
    // the database files. The SQLite library object is made first, so it outlives the handler.
    (void)zr::detail::sqliteLibrary();
    std::atexit(closeAtExit);
    return new std::mutex;
  }();
  return *m;
}

// A thread that still holds the registry at exit keeps its connection open.
void closeAtExit() {
  std::unique_lock lock(registryMutex(), std::try_to_lock);
  if (lock) RegistryStore::closeAll();
}

// What a handle stands for: a store, a key id and its access rights.
struct Resolved {
  std::shared_ptr<RegistryStore> store;
  int64_t id = 0;
  REGSAM access = 0;
};

// Open handles by their number. Guarded by registryMutex().
std::unordered_map<uintptr_t, Resolved>& handles() {
  static auto* table = new std::unordered_map<uintptr_t, Resolved>;
  return *table;
}

// The number of the last handle given out. Handles are multiples of 4 from 4 upward, so they
// never meet null or the two roots (which are odd or 2 modulo 4); 62 bits never run out.
// Guarded by registryMutex().
uint64_t lastHandle = 0;

// What `key` stands for, when it is a root or an open handle (else ERROR_INVALID_HANDLE) that
// carries the rights `needed` (else ERROR_ACCESS_DENIED).
LSTATUS resolve(HKEY key, REGSAM needed, Resolved& out) {
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) {
    out.store = RegistryStore::forRoot(key == HKEY_CURRENT_USER ? RegistryStore::Root::user
                                                                : RegistryStore::Root::machine);
    out.id = 0;
    out.access = KEY_ALL_ACCESS;
    return ERROR_SUCCESS;
  }
  auto it = handles().find(reinterpret_cast<uintptr_t>(key));
  if (it == handles().end()) return ERROR_INVALID_HANDLE;
  out = it->second;
  return (out.access & needed) == needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

std::u16string_view view(const char16_t* s) {
  return s ? std::u16string_view(s) : std::u16string_view();
}

// ERROR_SUCCESS when a value of `type` may hold `size` bytes and be called `name`.
LSTATUS checkValue(std::u16string_view name, unsigned type, size_t size) {
  if (type > REG_QWORD || size > kMaxValueBytes || name.size() > kMaxValueNameUnits) {
    return ERROR_INVALID_PARAMETER;
  }
  if ((type == REG_DWORD || type == REG_DWORD_BIG_ENDIAN) && size != 4) {
    return ERROR_INVALID_PARAMETER;
  }
  return type == REG_QWORD && size != 8 ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

RegistryStore::Root storeRoot(HKEY root) {
  return root == HKEY_CURRENT_USER ? RegistryStore::Root::user : RegistryStore::Root::machine;
}

HKEY newHandle(const Resolved& at, int64_t id, REGSAM access) {
  lastHandle += 4;
  const auto number = static_cast<uintptr_t>(lastHandle);
  handles().emplace(number, Resolved{at.store, id, access});
  return reinterpret_cast<HKEY>(number);
}

LSTATUS openOrCreate(HKEY key, const char16_t* subKey, REGSAM access, bool create, HKEY* result,
                     unsigned* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::lock_guard lock(registryMutex());
  Resolved at;
  if (LSTATUS status = resolve(key, create ? KEY_CREATE_SUB_KEY : 0, at)) return status;
  int64_t id = 0;
  bool created = false;
  const LSTATUS status = at.store->openKey(at.id, view(subKey), create, id, created);
  if (status != ERROR_SUCCESS) return status;
  *result = newHandle(at, id, access);
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegCreateKeyEx(HKEY key, const char16_t* subKey, unsigned, char16_t*, unsigned,
                       REGSAM access, void*, HKEY* result, unsigned* disposition) {
  return openOrCreate(key, subKey, access, true, result, disposition);
}

LSTATUS RegOpenKeyEx(HKEY key, const char16_t* subKey, unsigned, REGSAM access, HKEY* result) {
  return openOrCreate(key, subKey, access, false, result, nullptr);
}

LSTATUS RegSetValueEx(HKEY key, const char16_t* name, unsigned, unsigned type,
                      const unsigned char* data, unsigned size) {
  if (size && !data) return ERROR_INVALID_PARAMETER;
  if (LSTATUS status = checkValue(view(name), type, size)) return status;
  std::lock_guard lock(registryMutex());
  Resolved at;
  if (LSTATUS status = resolve(key, KEY_SET_VALUE, at)) return status;
  return at.store->setValue(at.id, view(name), type, data, size);
}

LSTATUS zr::platform::queryValue(HKEY key, const char16_t* name, unsigned& type,
                                 std::vector<unsigned char>& data) {
  std::lock_guard lock(registryMutex());
  Resolved at;
  if (LSTATUS status = resolve(key, KEY_QUERY_VALUE, at)) return status;
  return at.store->queryValue(at.id, view(name), type, data);
}

LSTATUS zr::platform::queryValues(HKEY key, std::span<const std::u16string_view> names,
                                  std::vector<RegValueRead>& values) {
  values.clear();
  std::vector<RegistryStore::ValueRead> read(names.size());
  {
    std::lock_guard lock(registryMutex());
    Resolved at;
    if (LSTATUS status = resolve(key, KEY_QUERY_VALUE, at)) return status;
    if (LSTATUS status = at.store->queryValues(at.id, names.data(), names.size(), read.data())) {
      return status;
    }
  }
  values.reserve(read.size());
  for (RegistryStore::ValueRead& r : read) {
    values.push_back({static_cast<LSTATUS>(r.status), r.type, std::move(r.data)});
  }
  return ERROR_SUCCESS;
}

LSTATUS zr::platform::enumValues(HKEY key, std::vector<RegValueInfo>& values) {
  std::lock_guard lock(registryMutex());
  Resolved at;
  if (LSTATUS status = resolve(key, KEY_QUERY_VALUE, at)) return status;
  std::vector<std::tuple<std::u16string, unsigned, uint64_t>> rows;
  if (LSTATUS status = at.store->listValues(at.id, rows)) return status;
  values.clear();
  for (auto& [name, type, size] : rows) values.push_back({std::move(name), type, size});
  return ERROR_SUCCESS;
}

LSTATUS zr::platform::enumKeys(HKEY key, std::vector<std::u16string>& names) {
  std::lock_guard lock(registryMutex());
  Resolved at;
  if (LSTATUS status = resolve(key, KEY_ENUMERATE_SUB_KEYS, at)) return status;
  names.clear();
  return at.store->listKeys(at.id, names);
}

LSTATUS zr::platform::applyEdits(HKEY root, std::span<const RegEdit> edits, bool commit,
                                 std::vector<RegEditResult>& results, size_t& failedAt) {
  results.assign(edits.size(), RegEditResult());
  failedAt = edits.size();
  if (root != HKEY_CURRENT_USER && root != HKEY_LOCAL_MACHINE) return ERROR_INVALID_HANDLE;
  for (size_t i = 0; i < edits.size(); ++i) {
    const RegEdit& e = edits[i];
    if (e.kind == RegEdit::setValue && checkValue(e.name, e.type, e.data.size())) {
      failedAt = i;
      return ERROR_INVALID_PARAMETER;
    }
  }
  std::lock_guard lock(registryMutex());
  return RegistryStore::forRoot(storeRoot(root))
      ->applyEdits(edits.data(), edits.size(), commit, results.data(), failedAt);
}

LSTATUS zr::platform::readTree(HKEY key, const char16_t* subKey, std::vector<RegTreeKey>& keys) {
  keys.clear();
  std::lock_guard lock(registryMutex());
  Resolved at;
  if (LSTATUS status = resolve(key, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, at)) return status;
  return at.store->readTree(at.id, view(subKey), keys);
}

std::string zr::platform::registryPath(HKEY root) {
  return RegistryStore::pathFor(root == HKEY_LOCAL_MACHINE ? RegistryStore::Root::machine
                                                           : RegistryStore::Root::user);
}

LSTATUS RegQueryValueEx(HKEY key, const char16_t* name, unsigned*, unsigned* type,
                        unsigned char* data, unsigned* size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  std::vector<unsigned char> bytes;
  unsigned storedType = REG_NONE;
  if (LSTATUS status = zr::platform::queryValue(key, name, storedType, bytes)) return status;
  if (type) *type = storedType;
  if (bytes.size() > 0xFFFFFFFFu) return ERROR_MORE_DATA;
  const auto n = static_cast<unsigned>(bytes.size());
  if (data) {
    if (*size < n) {
      *size = n;
      return ERROR_MORE_DATA;
    }
    if (n) std::copy(bytes.begin(), bytes.end(), data);
  }
  if (size) *size = n;
  return ERROR_SUCCESS;
}

LSTATUS RegDeleteValue(HKEY key, const char16_t* name) {
  std::lock_guard lock(registryMutex());
  Resolved at;
  if (LSTATUS status = resolve(key, KEY_SET_VALUE, at)) return status;
  return at.store->deleteValue(at.id, view(name));
}

LSTATUS RegDeleteKey(HKEY key, const char16_t* subKey) {
  std::lock_guard lock(registryMutex());
  Resolved at;
  if (LSTATUS status = resolve(key, 0, at)) return status;
  return at.store->deleteKey(at.id, view(subKey));
}

LSTATUS RegCloseKey(HKEY key) {
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  std::lock_guard lock(registryMutex());
  // The store's connection may close here when this was its last user; that stays under the
  // lock, like every other use of a store.
  return handles().erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

namespace zr::platform {

std::string registryStatusText(LSTATUS status) {
  switch (status) {
    case ERROR_FILE_NOT_FOUND:
      return "not found";
    case ERROR_ACCESS_DENIED:
      return "access denied";
    case ERROR_INVALID_PARAMETER:
      return "refused by the registry (a name, type or size it does not take)";
    case ERROR_BADDB:
      return "the registry database is damaged";
    case ERROR_CANTOPEN:
      return "the registry database cannot be opened";
    case ERROR_CANTREAD:
      return "the registry database cannot be read";
    case ERROR_CANTWRITE:
      return "the registry database cannot be written";
    default:
      return "registry status " + std::to_string(status);
  }
}

}  // namespace zr::platform

void zr::platform::closeRegistry() {
  std::lock_guard lock(registryMutex());
  RegistryStore::closeAll();
}

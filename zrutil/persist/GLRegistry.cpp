// GLRegistry: the registry helpers over the platform registry functions.
#include "zrutil/persist/GLRegistry.h"

#include <cstdlib>
#include <string>

namespace {
// A value that changes size between the size query and the read is read again, a few times.
constexpr int kReadAttempts = 4;
}  // namespace

// Opens the subkey `name` under `key` for reading and writing, creating it when it is missing.
// Returns null on null input or any failure; a non-null result is meant to be closed with
// GLCloseKey.
HKEY GLGetSectionKey(HKEY key, const char16_t* name) {
  if (!key || !name) return nullptr;
  HKEY section = nullptr;
  if (RegCreateKeyEx(key, name, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &section, nullptr) !=
      ERROR_SUCCESS) {
    return nullptr;
  }
  return section;
}

// Queries the size, allocates, then reads. Returns 1 with a malloc'd buffer that the caller frees
// with free. Otherwise returns 0 with *data null and *size 0, including when the value is not
// REG_BINARY.
int GLGetProfileBinary(HKEY key, const char16_t* name, unsigned char** data, unsigned* size) {
  if (!data || !size) return 0;
  *data = nullptr;
  *size = 0;
  if (!key) return 0;
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    unsigned type = REG_NONE;
    unsigned n = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &n) != ERROR_SUCCESS ||
        type != REG_BINARY) {
      return 0;
    }
    // An empty value still gets one byte, so a null result from malloc means only a failed
    // allocation.
    auto* buffer = static_cast<unsigned char*>(std::malloc(n ? n : 1));
    if (!buffer) return 0;
    unsigned got = n;
    const LSTATUS status = RegQueryValueEx(key, name, nullptr, &type, buffer, &got);
    if (status == ERROR_SUCCESS && type == REG_BINARY) {
      *data = buffer;
      *size = got;
      return 1;
    }
    std::free(buffer);
    // ERROR_MORE_DATA means the value grew after the size query, so the loop queries again. Any
    // other error ends the read.
    if (status != ERROR_MORE_DATA) return 0;
  }
  return 0;
}

int GLWriteProfileBinary(HKEY key, const char16_t* name, unsigned char* data, unsigned size) {
  if (!key) return 0;
  return RegSetValueEx(key, name, 0, REG_BINARY, data, size) == ERROR_SUCCESS ? 1 : 0;
}

// Returns `fallback`, or "" when that is null, if the key is null, the value is missing or not
// REG_SZ, or every attempt failed.
AString GLGetProfileString(HKEY key, const char16_t* name, const char16_t* fallback) {
  unsigned char* bytes = nullptr;
  unsigned n = 0;
  std::u16string text;
  bool ok = false;
  for (int attempt = 0; key && attempt < kReadAttempts && !ok; ++attempt) {
    unsigned type = REG_NONE;
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &n) != ERROR_SUCCESS ||
        type != REG_SZ) {
      break;
    }
    // Holds all n bytes plus one unit. For example, n = 7 gives 4 units (8 bytes), so an odd byte
    // count still fits.
    text.assign(n / 2 + 1, u'\0');
    bytes = reinterpret_cast<unsigned char*>(text.data());
    unsigned got = n;
    const LSTATUS status = RegQueryValueEx(key, name, nullptr, &type, bytes, &got);
    if (status == ERROR_SUCCESS && type == REG_SZ) {
      // Stored text ends at its first terminator (or an odd trailing byte is dropped).
      text.resize(got / 2);
      const size_t end = text.find(u'\0');
      if (end != std::u16string::npos) text.resize(end);
      ok = true;
    } else if (status != ERROR_MORE_DATA) {
      break;
    }
  }
  if (!ok) return AString(fallback ? fallback : u"");
  return AString(text.c_str());
}

int GLWriteProfileString(HKEY key, const char16_t* name, const char16_t* value) {
  if (!key) return 0;
  // A null value deletes the named value instead of writing one.
  if (!value) return RegDeleteValue(key, name) == ERROR_SUCCESS ? 1 : 0;
  const std::u16string_view text(value);
  // Keeps (size + 1) * 2 below 0x7FFFFFFF so the byte count cannot wrap. For example, u"ab" is
  // stored as 6 bytes with its terminator.
  if (text.size() >= 0x7FFFFFFFu / 2) return 0;
  const auto bytes = static_cast<unsigned>((text.size() + 1) * sizeof(char16_t));
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const unsigned char*>(value),
                       bytes) == ERROR_SUCCESS
             ? 1
             : 0;
}

int GLDeleteSectionKey(HKEY key, const char16_t* name) {
  if (!key || !name) return 0;
  return RegDeleteKey(key, name) == ERROR_SUCCESS ? 1 : 0;
}

// A null key is ignored.
void GLCloseKey(HKEY key) {
  if (key) RegCloseKey(key);
}

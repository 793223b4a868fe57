// GLRegistry: the registry helpers over the platform registry functions.
#include "zrutil/settings/GLRegistry.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Creates the subkey when it is missing and opens it when present; a null key or name gives null
// without calling the registry.
HKEY GLGetSectionKey(HKEY key, const char16_t* name) {
  if (!key || !name) return nullptr;
  HKEY section = nullptr;
  if (RegCreateKeyEx(key, name, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &section, nullptr) !=
      ERROR_SUCCESS) {
    return nullptr;
  }
  return section;
}

// The outputs are cleared before the key is checked, so a caller can test or free *data whatever
// the result; a REG_SZ or other non-binary value counts as a failure.
int GLGetProfileBinary(HKEY key, const char16_t* name, unsigned char** data, unsigned* size) {
  if (!data || !size) return 0;
  *data = nullptr;
  *size = 0;
  if (!key) return 0;
  std::vector<unsigned char> bytes;
  unsigned type = REG_NONE;
  // The size check keeps the byte count within what *size can hold.
  if (zr::platform::queryValue(key, name, type, bytes) != ERROR_SUCCESS || type != REG_BINARY ||
      bytes.size() > 0xFFFFFFFFu) {
    return 0;
  }
  // Asking for one byte instead of malloc(0) means an empty value still yields a non-null buffer,
  // reported with size 0.
  auto* buffer = static_cast<unsigned char*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
  if (!buffer) return 0;
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  *data = buffer;
  *size = static_cast<unsigned>(bytes.size());
  return 1;
}

int GLWriteProfileBinary(HKEY key, const char16_t* name, unsigned char* data, unsigned size) {
  if (!key) return 0;
  return RegSetValueEx(key, name, 0, REG_BINARY, data, size) == ERROR_SUCCESS ? 1 : 0;
}

AString GLGetProfileString(HKEY key, const char16_t* name, const char16_t* fallback) {
  std::vector<unsigned char> bytes;
  unsigned type = REG_NONE;
  if (!key || zr::platform::queryValue(key, name, type, bytes) != ERROR_SUCCESS || type != REG_SZ) {
    return AString(fallback ? fallback : u"");
  }
  // Stored text ends at its first terminator; an odd trailing byte is dropped.
  std::u16string text(bytes.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * 2);
  const size_t end = text.find(u'\0');
  if (end != std::u16string::npos) text.resize(end);
  return AString(std::u16string_view(text));
}

int GLWriteProfileString(HKEY key, const char16_t* name, const char16_t* value) {
  if (!key) return 0;
  // A null value deletes the value instead of writing it, so a later GLGetProfileString of that
  // name gives its fallback.
  if (!value) return RegDeleteValue(key, name) == ERROR_SUCCESS ? 1 : 0;
  const std::u16string_view text(value);
  // The limit keeps (size + 1) * 2 within a 32-bit byte count; "abc" is written as (3 + 1) * 2 = 8
  // bytes, terminator included.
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

void GLCloseKey(HKEY key) {
  if (key) RegCloseKey(key);
}

// GLRegistry: small registry helpers of the settings store that hosts also call directly:
// open or delete a section key, read and write binary and string values.
//
//   HKEY section = GLGetSectionKey(app.GetAppRegistryKey(), u"Layout");
//   GLWriteProfileString(section, u"Last", u"A4");
//   AString last = GLGetProfileString(section, u"Last", u"Letter");
//   GLCloseKey(section);
#pragma once
/// \file
/// \ingroup layer_settings

#include "zrutil/core/AString.h"
#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/win/Registry.h"

/// Opens the subkey `name` of `key`, creating it when missing, with read and write access;
/// null on failure. Close it with GLCloseKey.
ZR_API HKEY GLGetSectionKey(HKEY key, const char16_t* name);
/// Reads binary value `name` into a new buffer from malloc (the caller frees it) and returns 1;
/// an empty value gives a 1-byte buffer and size 0. On any failure (no such value, not binary,
/// registry error) sets `*data` null and `*size` 0 and returns 0.
ZR_API int GLGetProfileBinary(HKEY key, const char16_t* name, unsigned char** data, unsigned* size);
/// Writes binary value `name`; 1 on success.
ZR_API int GLWriteProfileBinary(HKEY key, const char16_t* name, unsigned char* data, unsigned size);
/// The string value `name` (without its terminator), or `fallback` when it cannot be read or is
/// not a string.
ZR_API AString GLGetProfileString(HKEY key, const char16_t* name, const char16_t* fallback);
/// Writes string value `name` with its terminator; a null `value` deletes the value instead.
/// 1 on success.
ZR_API int GLWriteProfileString(HKEY key, const char16_t* name, const char16_t* value);
/// Deletes the subkey `name` of `key` (which must have no subkeys of its own); 1 on success.
ZR_API int GLDeleteSectionKey(HKEY key, const char16_t* name);
/// Closes a key handle; null is allowed and ignored.
ZR_API void GLCloseKey(HKEY key);

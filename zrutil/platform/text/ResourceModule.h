// ResourceModule: how a resource library (a translation's shared object such as libAppLoc.so or
// libZRUtilLoc.so) declares its string table and its language. The table has the form a host
// installs with StringResources::installHostModule: text ids with their UTF-16 texts.
//
//   // appLoc.cpp, built with add_library(AppLoc SHARED appLoc.cpp) into libAppLoc.so
//   #include <zrutil/platform/text/ResourceModule.h>
//   static const ZRResourceString kTexts[] = {{2131, u"Millimeter"}, {12700, u"Fehler"}};
//   ZR_RESOURCE_MODULE(1031, kTexts)   // German (Germany)
#pragma once
/// \file
/// \ingroup layer_platform

#include <cstddef>
#include <iterator>

/// One text of a resource library's table.
/// \ingroup layer_platform
struct ZRResourceString {
  unsigned id;           ///< the text's id, as StringResources::load asks for it
  const char16_t* text;  ///< 0-terminated
};

/// What a resource library exports under the name ZRResources (extern "C").
/// \ingroup layer_platform
struct ZRResourceModuleInfo {
  unsigned formatVersion;   ///< ZR_RESOURCE_MODULE_VERSION
  unsigned short language;  ///< Windows language identifier of the texts (1031 German, ...)
  /// The texts, `count` of them; must not be null.
  const ZRResourceString* strings;
  /// The number of texts (at most 1 << 20).
  size_t count;
};

/// The format version of ZRResourceModuleInfo that this library reads; a table declaring
/// another version is ignored.
#define ZR_RESOURCE_MODULE_VERSION 1u
/// The exported symbol a resource library defines (with ZR_RESOURCE_MODULE).
#define ZR_RESOURCE_MODULE_SYMBOL "ZRResources"

/// Defines the resource library's table: its language and an array of ZRResourceString. Use once,
/// at namespace scope, in one source file of the resource library.
#define ZR_RESOURCE_MODULE(languageId, stringArray)                                             \
  extern "C" __attribute__((visibility("default"))) const ZRResourceModuleInfo ZRResources;     \
  extern "C" const ZRResourceModuleInfo ZRResources = {ZR_RESOURCE_MODULE_VERSION,              \
                                                       static_cast<unsigned short>(languageId), \
                                                       (stringArray), std::size(stringArray)};

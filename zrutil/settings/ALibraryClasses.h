// The class factory of the library's own persistent classes. Hosts install their own factory
// with GLInitArchive and hand the names they do not know on to this one, so that the library's
// collections stored in their documents come back:
//
//   ARoot* hostFactory(const char16_t* name) {
//     if (AString(name) == u"AMySettings") return new AMySettings;
//     return ZRCreateLibraryObject(name);
//   }
#pragma once
/// \file
/// \ingroup layer_settings

#include "zrutil/core/ARoot.h"

/// A new default object of the library's persistent class `className` (owned by the caller), or
/// null when the library has no class of that name.
ZR_API ARoot* ZRCreateLibraryObject(const char16_t* className);

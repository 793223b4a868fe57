// Export and visibility macros of libzrutil.
//
// The library is built with -fvisibility=hidden; everything hosts may call carries ZR_API.
// Functions that hosts look up by their plain name are declared ZR_EXTERN_C as well:
//
//   ZR_EXTERN_C ZR_API void GLInitArchive(ZRClassFactory factory);
#pragma once
/// \file
/// \ingroup layer_platform

#if defined(ZRUTIL_STATIC)
#define ZR_API
#else
/// Marks a class, function or variable as part of the library's exported interface: default
/// visibility in the shared library, nothing when ZRUTIL_STATIC is defined (static builds).
#define ZR_API __attribute__((visibility("default")))
#endif

/// Gives a function C linkage, so that hosts can look it up by its plain, unmangled name.
#define ZR_EXTERN_C extern "C"

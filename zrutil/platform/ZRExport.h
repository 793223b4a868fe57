// Export and visibility macros of libzrutil.
//
// The library is built with -fvisibility=hidden; everything hosts may call carries ZR_API.
// Functions that hosts look up by their plain name are declared ZR_EXTERN_C as well:
//
//   ZR_EXTERN_C ZR_API void GLInitArchive(ZRClassFactory factory);
#pragma once

#if defined(ZRUTIL_STATIC)
#define ZR_API
#else
#define ZR_API __attribute__((visibility("default")))
#endif

#define ZR_EXTERN_C extern "C"

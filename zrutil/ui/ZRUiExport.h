// Export macro of libzrutil-ui, the window layer. The library is built with -fvisibility=hidden;
// everything hosts may call carries ZR_UI_API.
//
//   class ZR_UI_API CWnd { ... };
#pragma once
/// \file
/// \ingroup layer_ui

/// Exports a declaration from libzrutil-ui; empty in a static build (ZRUTIL_STATIC).
#if defined(ZRUTIL_STATIC)
#define ZR_UI_API
#else
#define ZR_UI_API __attribute__((visibility("default")))
#endif

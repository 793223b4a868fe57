// WinTypes: the Windows integer types (with __int64), TRUE/FALSE, the colour helpers, HANDLE and
// the window handle, for code ported from Windows. Every type keeps its Windows size: DWORD, LONG
// and ULONG are 32 bits here too (the Linux `long` and `unsigned long` are 64), so members declared
// with them keep their layout and their 4-byte archive form.
//
//   DWORD flags = 0;  LONG offset = -1;  COLORREF red = RGB(255, 0, 0);  BYTE r = GetRValue(red);
//   unsigned __int64 total = 0;   // unsigned long long
//   HWND owner = nullptr;   // a window handle, as the window layer hands it out
#pragma once
/// \file
/// \ingroup layer_platform

/// \name Fixed-size integers
/// The Windows integer types with their Windows sizes (checked at compile time below).
///@{
using BYTE = unsigned char;            ///< 8 bits, unsigned
using WORD = unsigned short;           ///< 16 bits, unsigned
using DWORD = unsigned int;            ///< 32 bits, unsigned (not the 64-bit `unsigned long`)
using UINT = unsigned int;             ///< 32 bits, unsigned
using INT = int;                       ///< 32 bits, signed
using LONG = int;                      ///< 32 bits, signed (not the 64-bit `long`)
using ULONG = unsigned int;            ///< 32 bits, unsigned (not the 64-bit `unsigned long`)
using LONGLONG = long long;            ///< 64 bits, signed
using ULONGLONG = unsigned long long;  ///< 64 bits, unsigned
///@}
#ifndef __int64
/// The compiler's 64-bit integer under its Windows name: `long long`, the very type the library's
/// signatures use, so an override written with either spelling overrides. A macro rather than a
/// typedef, because ported code writes `unsigned __int64` and `signed __int64`, which only a
/// plain type keyword can follow.
#define __int64 long long
#endif
/// Integers as wide as a pointer: timer identifiers, a modal dialog's result.
using INT_PTR = long long;
/// The unsigned integer as wide as a pointer.
using UINT_PTR = unsigned long long;
/// The same, under the name completion routines use for their data.
using ULONG_PTR = unsigned long long;
/// \name Window message values
/// A window message's two parameters and its answer, each as wide as a pointer.
///@{
using WPARAM = UINT_PTR;  ///< the first parameter, unsigned
using LPARAM = INT_PTR;   ///< the second parameter, signed (often a pointer)
using LRESULT = INT_PTR;  ///< the window's answer to a message
///@}
/// The framework's truth value: an int, TRUE (1) or FALSE (0); any non-zero value counts as true.
using BOOL = int;
/// An open device or object, as the Windows interfaces give it: null when there is none.
using HANDLE = void*;
/// A colour as 0x00BBGGRR: red in the low byte, then green, then blue.
using COLORREF = DWORD;

// The type a window handle points to; it is never defined.
struct HWND__;
/// A handle to a window: opaque to the core, which only passes it on (an owner window, say). The
/// window layer (libzrutil-ui) maps it to its window object; a handle of a window that is gone
/// maps to nothing there. Null means "no window".
typedef HWND__* HWND;

static_assert(sizeof(BYTE) == 1 && sizeof(WORD) == 2 && sizeof(DWORD) == 4 && sizeof(LONG) == 4 &&
                  sizeof(ULONG) == 4 && sizeof(LONGLONG) == 8 && sizeof(__int64) == 8 &&
                  sizeof(INT_PTR) == sizeof(void*) && sizeof(UINT_PTR) == sizeof(void*),
              "the Windows integer types keep their Windows sizes");

// Macros, as on Windows; another header that defined them first (GLib does the same) wins with the
// same values.
#ifndef FALSE
/// The BOOL value for false.
#define FALSE 0
#endif
#ifndef TRUE
/// The BOOL value for true; test a BOOL against 0 rather than against TRUE.
#define TRUE 1
#endif

// The colour helpers are functions rather than macros, so they cannot capture a name of the same
// spelling elsewhere (an enumerator `RGB` stays untouched); they still work in constant
// expressions. A header that already defined them as macros keeps its own.
#ifndef RGB
/// The colour of the three channels (each taken as its low 8 bits, as the Windows macro does).
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}
#endif
#ifndef GetRValue
/// The red channel of `rgb` (its low byte).
constexpr BYTE GetRValue(COLORREF rgb) {
  return static_cast<BYTE>(rgb & 0xFF);
}
#endif
#ifndef GetGValue
/// The green channel of `rgb` (its second byte).
constexpr BYTE GetGValue(COLORREF rgb) {
  return static_cast<BYTE>((rgb >> 8) & 0xFF);
}
#endif
#ifndef GetBValue
/// The blue channel of `rgb` (its third byte).
constexpr BYTE GetBValue(COLORREF rgb) {
  return static_cast<BYTE>((rgb >> 16) & 0xFF);
}
#endif

// WinTypes: the Windows integer types, TRUE/FALSE, the colour helpers, HANDLE and the window
// handle, for code ported from Windows. Every type keeps its Windows size: DWORD, LONG and ULONG
// are 32 bits here too (the Linux `long` and `unsigned long` are 64), so members declared with
// them keep their layout and their 4-byte archive form.
//
//   DWORD flags = 0;  LONG offset = -1;  COLORREF red = RGB(255, 0, 0);  BYTE r = GetRValue(red);
//   HWND owner = nullptr;   // a window handle, as the window layer hands it out
#pragma once

using BYTE = unsigned char;
using WORD = unsigned short;
using DWORD = unsigned int;
using UINT = unsigned int;
using INT = int;
using LONG = int;
using ULONG = unsigned int;
using LONGLONG = long long;
using ULONGLONG = unsigned long long;
/// Integers as wide as a pointer: timer identifiers, a modal dialog's result.
using INT_PTR = long long;
using UINT_PTR = unsigned long long;
// A window message's two parameters and its answer.
using WPARAM = UINT_PTR;
using LPARAM = INT_PTR;
using LRESULT = INT_PTR;
/// The framework's truth value: an int, TRUE (1) or FALSE (0); any non-zero value counts as true.
using BOOL = int;
/// An open device or object, as the Windows interfaces give it: null when there is none.
using HANDLE = void*;
/// A colour as 0x00BBGGRR: red in the low byte, then green, then blue.
using COLORREF = DWORD;

/// A handle to a window: opaque to the core, which only passes it on (an owner window, say). The
/// window layer (libzrutil-ui) maps it to its window object; a handle of a window that is gone
/// maps to nothing there.
struct HWND__;
typedef HWND__* HWND;

static_assert(sizeof(BYTE) == 1 && sizeof(WORD) == 2 && sizeof(DWORD) == 4 && sizeof(LONG) == 4 &&
                  sizeof(ULONG) == 4 && sizeof(LONGLONG) == 8 && sizeof(INT_PTR) == sizeof(void*) &&
                  sizeof(UINT_PTR) == sizeof(void*),
              "the Windows integer types keep their Windows sizes");

// Macros, as on Windows; another header that defined them first (GLib does the same) wins with the
// same values.
#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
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
constexpr BYTE GetRValue(COLORREF rgb) {
  return static_cast<BYTE>(rgb & 0xFF);
}
#endif
#ifndef GetGValue
constexpr BYTE GetGValue(COLORREF rgb) {
  return static_cast<BYTE>((rgb >> 8) & 0xFF);
}
#endif
#ifndef GetBValue
constexpr BYTE GetBValue(COLORREF rgb) {
  return static_cast<BYTE>((rgb >> 16) & 0xFF);
}
#endif

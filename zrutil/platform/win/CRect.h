// CRect: the framework's rectangle, a RECT with members (size, emptiness, hit-testing, moving
// and growing, comparison), for code ported from Windows. It derives from RECT and adds no data,
// so a CRect goes wherever a RECT&, a const RECT& or a RECT* is taken, and converts to LPRECT.
//
//   CRect pane(10, 270, 390, 292);
//   pane.DeflateRect(2, 2);                  // (12, 272, 388, 290)
//   if (pane.PtInRect(POINT{20, 280})) ...   // left and top inside, right and bottom outside
//   window.GetClientRect(pane);              // through operator LPRECT, or &pane
#pragma once
/// \file
/// \ingroup layer_platform

#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/win/POINT.h"
#include "zrutil/platform/win/RECT.h"
#include "zrutil/platform/win/WinTypes.h"

/// A RECT with the framework's members. A plain value with RECT's layout (no other data, no
/// virtual members). The edges are kept as given: nothing keeps left <= right or top <= bottom,
/// and such a rectangle is empty. Arithmetic on the edges wraps around at 32 bits, as on
/// Windows, rather than overflowing.
/// \ingroup layer_platform
class ZR_API CRect : public RECT {
 public:
  /// All four edges 0.
  CRect();
  /// The rectangle with these edges.
  CRect(int l, int t, int r, int b);
  /// A copy of `rect`; implicit, so a RECT is taken wherever a CRect is.
  CRect(const RECT& rect);

  /// right - left (negative when the edges are swapped).
  int Width() const;
  /// bottom - top (negative when the edges are swapped).
  int Height() const;
  /// TRUE when the rectangle holds no point: right <= left or bottom <= top.
  BOOL IsRectEmpty() const;
  /// TRUE when `point` lies inside: left <= x < right and top <= y < bottom (the left and top
  /// edges belong to the rectangle, the right and bottom ones do not).
  BOOL PtInRect(POINT point) const;

  /// Sets the four edges.
  void SetRect(int l, int t, int r, int b);
  /// Sets all four edges to 0.
  void SetRectEmpty();
  /// Moves the rectangle `x` to the right and `y` down (negative values: left, up).
  void OffsetRect(int x, int y);
  /// Moves the left and right edges `x` outwards and the top and bottom edges `y` outwards
  /// (negative values: inwards).
  void InflateRect(int x, int y);
  /// The opposite of InflateRect: the edges move `x` and `y` inwards.
  void DeflateRect(int x, int y);

  /// True when all four edges are equal (`!=` follows from it, and either side may be a RECT).
  bool operator==(const RECT& other) const;
  /// The same between two CRects (an exact match, so the reversed form is no rival).
  bool operator==(const CRect& other) const;

  /// This rectangle as a pointer, for interfaces that take an LPRECT.
  operator LPRECT();
  /// This rectangle as a pointer to read, for interfaces that take an LPCRECT.
  operator LPCRECT() const;
};

static_assert(sizeof(CRect) == sizeof(RECT), "CRect adds no data to RECT");

// ARect: the library's integer rectangle, a RECT (left, top, right, bottom as signed 32-bit
// integers) with constructors. Floating-point rectangles (AFRect) are made from it.
//
//   ARect pixels(0, 0, 640, 480);
//   AFRect area(pixels);  // (0.0, 0.0, 640.0, 480.0)
#pragma once
/// \file
/// \ingroup layer_geometry

#include <cstdint>

#include "zrutil/platform/win/RECT.h"

/// A plain value with no behaviour of its own beyond construction and equality: pass it wherever
/// a RECT is taken. No heap storage, no virtual members.
/// \ingroup layer_geometry
class ARect : public RECT {
 public:
  /// (0, 0, 0, 0).
  constexpr ARect() : RECT{0, 0, 0, 0} {}
  /// The four values in argument order, not normalised.
  constexpr ARect(int32_t l, int32_t t, int32_t r, int32_t b) : RECT{l, t, r, b} {}
  /// A copy of `r`, so any RECT converts implicitly.
  constexpr ARect(const RECT& r) : RECT(r) {}

  /// True when all four coordinates are equal (`!=` is the negation).
  friend constexpr bool operator==(const ARect& x, const ARect& y) {
    return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
  }
};

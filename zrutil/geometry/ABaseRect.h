// ABaseRect: the rectangle template of plane geometry, four coordinates in the order left, top,
// right, bottom. Instances are made as AFRect (its double form); the template holds the
// operations that need no tolerance.
//
//   AFRect r(0, 0, 10, 5);
//   r.InflateRect(1, 1);             // (-1, -1, 11, 6)
//   bool inside = r.PtInRect(AFPoint(10.5, 0));
#pragma once
/// \file
/// \ingroup layer_geometry

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "zrutil/geometry/ABasePoint.h"
#include "zrutil/platform/win/RECT.h"

/// A rectangle is normalised when left <= right and top <= bottom; most operations assume it
/// without enforcing it. A plain value: no heap storage, no virtual members.
/// \ingroup layer_geometry
template <class T>
class ABaseRect {
 public:
  /// Each integer of `r` converted.
  ABaseRect(const RECT& r)
      : left(static_cast<T>(r.left)),
        top(static_cast<T>(r.top)),
        right(static_cast<T>(r.right)),
        bottom(static_cast<T>(r.bottom)) {}
  /// Each integer of `*r` converted; a null pointer gives the empty rectangle (0, 0, 0, 0).
  ABaseRect(const RECT* r) : ABaseRect(r ? *r : RECT{0, 0, 0, 0}) {}

  /// Copies the four coordinates.
  ABaseRect& operator=(const ABaseRect& other) = default;
  /// The same as assignment: copies the four coordinates of `other`.
  void CopyRect(const ABaseRect& other) { *this = other; }

  /// Each coordinate truncated toward zero to a 32-bit integer. Values beyond the integer range
  /// are clamped to it and a not-a-number becomes 0, so no conversion is ever undefined.
  operator RECT() const {
    return RECT{toInt32(left), toInt32(top), toInt32(right), toInt32(bottom)};
  }

  /// Stores the four values as given (not normalised).
  void SetRect(T l, T t, T r, T b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  /// The normalised rectangle spanned by the two points.
  void SetRect(const ABasePoint<T>& p1, const ABasePoint<T>& p2) {
    left = std::min(p1.x, p2.x);
    top = std::min(p1.y, p2.y);
    right = std::max(p1.x, p2.x);
    bottom = std::max(p1.y, p2.y);
  }
  /// Sets (0, 0, 0, 0).
  void SetRectEmpty() { SetRect(T{}, T{}, T{}, T{}); }

  /// right - left; negative for a rectangle that is not normalised.
  T Width() const { return right - left; }
  /// bottom - top; negative for a rectangle that is not normalised.
  T Height() const { return bottom - top; }
  /// Moves the right edge to left + w.
  void Width(T w) { right = left + w; }
  /// Moves the bottom edge to top + h.
  void Height(T h) { bottom = top + h; }

  /// Moves every edge outwards by dx horizontally and dy vertically (inwards when negative).
  void InflateRect(T dx, T dy) {
    left -= dx;
    right += dx;
    top -= dy;
    bottom += dy;
  }
  /// Moves the rectangle by dx horizontally and dy vertically; its size stays.
  void OffsetRect(T dx, T dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  /// Moves the rectangle by the vector (d.x, d.y).
  void OffsetRect(const ABasePoint<T>& d) { OffsetRect(d.x, d.y); }
  /// Swaps left/right and top/bottom where they are reversed.
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }

  /// True only when the rectangle has no extent in either direction (left >= right AND
  /// top >= bottom): a zero-width rectangle of positive height is not empty.
  bool IsRectEmpty() const { return left >= right && top >= bottom; }
  /// Half-open test: the left and top edges belong to the rectangle, right and bottom do not.
  bool PtInRect(const ABasePoint<T>& p) const {
    return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
  }
  /// True when this non-empty rectangle lies inside `outer` grown by `tol` on every side.
  bool RectInRect(const ABaseRect& outer, T tol) const {
    if (IsRectEmpty()) return false;
    return left >= outer.left - tol && right <= outer.right + tol && top >= outer.top - tol &&
           bottom <= outer.bottom + tol;
  }

  /// Stores the overlap of r1 and r2 and returns 1. An overlap that is inverted or only a
  /// single point (a shared corner) stores (0, 0, 0, 0) and returns 0; a shared edge counts.
  /// Either argument may be this rectangle.
  int IntersectRect(const ABaseRect& r1, const ABaseRect& r2) {
    const T l = std::max(r1.left, r2.left);
    const T t = std::max(r1.top, r2.top);
    const T r = std::min(r1.right, r2.right);
    const T b = std::min(r1.bottom, r2.bottom);
    if (!overlapCounts(l, t, r, b)) {
      SetRectEmpty();
      return 0;
    }
    SetRect(l, t, r, b);
    return 1;
  }
  /// Becomes the overlap with `r`, or (0, 0, 0, 0) when there is none (as IntersectRect).
  void operator&=(const ABaseRect& r) { IntersectRect(*this, r); }

  /// Stores the smallest rectangle holding r1 and r2; an empty one (as IsRectEmpty) is left
  /// out, and when both are empty the result is r2. Returns 1. Either argument may be this
  /// rectangle.
  int UnionRect(const ABaseRect& r1, const ABaseRect& r2) {
    if (r1.IsRectEmpty()) {
      *this = r2;
    } else if (r2.IsRectEmpty()) {
      *this = r1;
    } else {
      SetRect(std::min(r1.left, r2.left), std::min(r1.top, r2.top), std::max(r1.right, r2.right),
              std::max(r1.bottom, r2.bottom));
    }
    return 1;
  }
  /// Becomes the union with `r` (as UnionRect: an empty side is left out).
  void operator|=(const ABaseRect& r) { UnionRect(*this, r); }

  /// Grows the rectangle to hold `p`. An empty rectangle is not special: expanding
  /// (0, 0, 0, 0) always includes the origin. Returns 1.
  int Expand(const ABasePoint<T>& p) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
    return 1;
  }
  /// Grows the rectangle to hold `p` (as Expand).
  void operator|=(const ABasePoint<T>& p) { Expand(p); }

  /// Smallest x in a normalised rectangle.
  T left{};
  /// Smallest y in a normalised rectangle (y grows downwards).
  T top{};
  /// Largest x in a normalised rectangle; not inside it (see PtInRect).
  T right{};
  /// Largest y in a normalised rectangle; not inside it (see PtInRect).
  T bottom{};

 protected:
  ABaseRect() = default;
  /// The four values in argument order, not normalised; for the concrete forms' constructors.
  ABaseRect(T l, T t, T r, T b) : left(l), top(t), right(r), bottom(b) {}
  /// Copies the four coordinates.
  ABaseRect(const ABaseRect& other) = default;

  /// The rule of IntersectRect: an overlap counts when it is not inverted and not one point.
  static bool overlapCounts(T l, T t, T r, T b) { return l <= r && t <= b && !(l == r && t == b); }

 private:
  static int32_t toInt32(T v) {
    if constexpr (std::is_floating_point_v<T>) {
      if (std::isnan(v)) return 0;
      if (v <= static_cast<T>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
      }
      if (v >= static_cast<T>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
      }
    }
    return static_cast<int32_t>(v);
  }
};

// AFRect: the double-precision rectangle that hosts pass through the library; the concrete
// form of ABaseRect<double>, adding comparison with a tolerance and its corner points.
//
//   AFRect r(AFPoint(1, 2), 3.0, 4.0);    // (1, 2, 4, 6)
//   AFPoint mid = r.getMidPt();           // (2.5, 4)
//   bool same = r == AFRect(1, 2, 4, 6.000001);
#pragma once
/// \file
/// \ingroup layer_geometry

#include "zrutil/geometry/ABaseRect.h"
#include "zrutil/geometry/AFPoint.h"
#include "zrutil/geometry/ARect.h"
#include "zrutil/platform/base/ZRExport.h"

/// A plain value of four doubles (left, top, right, bottom) with the operations of ABaseRect;
/// equality here is within 1e-5, not exact. No heap storage, no virtual members.
/// \ingroup layer_geometry
class ZR_API AFRect : public ABaseRect<double> {
 public:
  /// (0, 0, 0, 0).
  AFRect() = default;
  /// left, top, right, bottom in argument order, not normalised.
  AFRect(double l, double t, double r, double b) : ABaseRect<double>(l, t, r, b) {}
  /// (p1.x, p1.y, p2.x, p2.y), not normalised.
  AFRect(const AFPoint& p1, const AFPoint& p2) : ABaseRect<double>(p1.x, p1.y, p2.x, p2.y) {}
  /// (p.x, p.y, p.x + w, p.y + h).
  AFRect(const AFPoint& p, double w, double h) : ABaseRect<double>(p.x, p.y, p.x + w, p.y + h) {}
  /// The integer rectangle's four values as doubles, exactly.
  AFRect(const ARect& r) : ABaseRect<double>(static_cast<const RECT&>(r)) {}
  /// The RECT's four values as doubles, exactly.
  AFRect(const RECT& r) : ABaseRect<double>(r) {}
  /// Copies the four coordinates.
  AFRect(const AFRect& other) = default;
  /// Copies the four coordinates.
  AFRect& operator=(const AFRect& other) = default;

  /// True when all four coordinates differ by less than 1e-5.
  bool EqualRect(const AFRect& other) const;
  /// EqualRect: within 1e-5 on every coordinate, so not transitive.
  bool operator==(const AFRect& other) const { return EqualRect(other); }

  /// 1 when the two rectangles, each grown by `tol` on every side, overlap by more than a
  /// single point (the rule of IntersectRect), else 0. Nothing is stored. Both rectangles are
  /// expected normalised.
  int CloseToRect(const AFRect& other, double tol) const;

  /// (left, top).
  AFPoint getMinPt() const { return AFPoint(left, top); }
  /// (right, bottom).
  AFPoint getMaxPt() const { return AFPoint(right, bottom); }
  /// The centre, ((left + right) / 2, (top + bottom) / 2).
  AFPoint getMidPt() const { return AFPoint((left + right) * 0.5, (top + bottom) * 0.5); }
  /// Corner `i` going round from the minimum corner: 0 (left, top), 1 (left, bottom),
  /// 2 (right, bottom), 3 (right, top); any other index gives (0, 0).
  AFPoint getCornerPt(int i) const;
};

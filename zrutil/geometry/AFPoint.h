// AFPoint: the double-precision point of plane geometry; an ABasePoint<double> with nothing
// added. Rectangles, lines and matrices take and return it.
//
//   AFPoint p(2.0, 3.0);
//   AFRect r(p, 4.0, 1.0);  // (2, 3, 6, 4)
#pragma once
/// \file
/// \ingroup layer_geometry

#include "zrutil/geometry/ABasePoint.h"

/// A plain value of two doubles (x, y) with no unit of its own: the caller's unit, usually
/// inches. Interchangeable with ABasePoint<double> both ways.
/// \ingroup layer_geometry
class AFPoint : public ABasePoint<double> {
 public:
  /// (0, 0).
  constexpr AFPoint() = default;
  /// (px, py).
  constexpr AFPoint(double px, double py) : ABasePoint<double>(px, py) {}
  /// A copy of `p`, so the template's results convert implicitly.
  constexpr AFPoint(const ABasePoint<double>& p) : ABasePoint<double>(p) {}
};

// AFRect: comparisons with a tolerance and the corner points of the double rectangle.
#include "zrutil/geometry/AFRect.h"

#include <algorithm>
#include <cmath>

namespace {
// Coordinates closer than this are equal.
constexpr double kCoordinateTolerance = 1e-5;

// Strict less-than, so a gap of exactly 1e-5 is not near: 2.0 and 2.000004 are near, 2.0 and
// 2.00002 are not.
bool near(double x, double y) {
  return std::fabs(x - y) < kCoordinateTolerance;
}
}  // namespace

bool AFRect::EqualRect(const AFRect& other) const {
  return near(left, other.left) && near(top, other.top) && near(right, other.right) &&
         near(bottom, other.bottom);
}

int AFRect::CloseToRect(const AFRect& other, double tol) const {
  // Grows both rectangles by tol and keeps the inner edges: with tol 0.5, (0, 0, 1, 1) and (2, 0,
  // 3, 1) give l = max(-0.5, 1.5) = 1.5 and r = min(1.5, 3.5) = 1.5, an overlap of zero width that
  // overlapCounts then judges.
  const double l = std::max(left - tol, other.left - tol);
  const double t = std::max(top - tol, other.top - tol);
  const double r = std::min(right + tol, other.right + tol);
  const double b = std::min(bottom + tol, other.bottom + tol);
  return overlapCounts(l, t, r, b) ? 1 : 0;
}

AFPoint AFRect::getCornerPt(int i) const {
  switch (i) {
    case 0:
      return AFPoint(left, top);
    case 1:
      return AFPoint(left, bottom);
    case 2:
      return AFPoint(right, bottom);
    case 3:
      return AFPoint(right, top);
    default:
      return AFPoint(0.0, 0.0);
  }
}

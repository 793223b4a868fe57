// KXFPoint: the double-precision point of the curves; a KXBasePoint<double> with nothing added.
//
// Control points of the transfer curves (KXSplinePoint) derive from it.
//   KXFPoint p(0.5, 0.75);
//   double slope = p.y / p.x;
#pragma once

#include "zrutil/curves/KXBasePoint.h"

class KXFPoint : public KXBasePoint<double> {
 public:
  constexpr KXFPoint() = default;
  constexpr KXFPoint(const double& px, const double& py) : KXBasePoint<double>(px, py) {}
};

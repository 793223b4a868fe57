// AFPoint: the double-precision point of plane geometry; an ABasePoint<double> with nothing
// added. Rectangles, lines and matrices take and return it.
//
//   AFPoint p(2.0, 3.0);
//   AFRect r(p, 4.0, 1.0);  // (2, 3, 6, 4)
#pragma once

#include "zrutil/geometry/ABasePoint.h"

class AFPoint : public ABasePoint<double> {
 public:
  constexpr AFPoint() = default;
  constexpr AFPoint(double px, double py) : ABasePoint<double>(px, py) {}
  constexpr AFPoint(const ABasePoint<double>& p) : ABasePoint<double>(p) {}
};

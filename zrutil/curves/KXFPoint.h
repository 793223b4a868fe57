// KXFPoint: the double-precision point of the curves; a KXBasePoint<double> with nothing added.
//
// Control points of the transfer curves (KXSplinePoint) derive from it.
//   KXFPoint p(0.5, 0.75);
//   double slope = p.y / p.x;
#pragma once
/// \file
/// \ingroup layer_curves

#include "zrutil/curves/KXBasePoint.h"

/// A plain value of two doubles; the curves work on the unit square, x the input and y the
/// output of a transfer curve. No heap storage, no virtual members.
/// \ingroup layer_curves
class KXFPoint : public KXBasePoint<double> {
 public:
  /// (0, 0).
  constexpr KXFPoint() = default;
  /// (px, py).
  constexpr KXFPoint(const double& px, const double& py) : KXBasePoint<double>(px, py) {}
};

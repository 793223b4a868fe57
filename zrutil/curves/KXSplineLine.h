// KXSplineLine: the straight polyline through the control points of a KXSpline, always clamped
// to the curve's value range.
//
//   KXSplineLine line;
//   line.SetPoints({KXSplinePoint(0.0, 0.0, true, true), KXSplinePoint(1.0, 1.0, true, true)});
//   double y = line.GetValue(0.25);   // 0.25
#pragma once
/// \file
/// \ingroup layer_curves

#include "zrutil/curves/KXSpline.h"
#include "zrutil/platform/base/ZRExport.h"

/// Derives nothing from its points (RecalcSpline is KXSpline's). Unlike the cubic spline, -1.0
/// in the value range has no special meaning: it is a bound like any other.
/// \ingroup layer_curves
class ZR_API KXSplineLine : public KXSpline {
 public:
  KXSplineLine();
  /// Copies the points only, as KXSpline's copy constructor.
  KXSplineLine(const KXSplineLine& other);
  /// As KXSpline::operator=: the points and the maximum value.
  KXSplineLine& operator=(const KXSplineLine& other);
  ~KXSplineLine() override;

  float GetValue(const float& x) override;
  /// Linear interpolation between the points around x, clamped to [minimum, maximum]; exactly
  /// a point's y, unclamped, when x is that point's x; 0.0 outside [GetMin(), GetMax()] (and for
  /// a NaN x or where no point lies on one side).
  double GetValue(const double& x) override;
};

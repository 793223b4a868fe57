// KXSplineCubic: the natural cubic spline through all control points of a KXSpline: exact at
// every point, continuous first and second derivatives, zero curvature at both ends.
//
//   KXSplineCubic curve;
//   curve.SetPoints({KXSplinePoint(0.0, 0.0, true, true), KXSplinePoint(1.0, 1.0, true, true)});
//   double y = curve.GetValue(0.5);   // 0.5: two points give a straight line
#pragma once
/// \file
/// \ingroup layer_curves

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zrutil/curves/KXSpline.h"
#include "zrutil/platform/base/ZRExport.h"

/// The maximum and minimum values clamp the output; -1.0 in either switches that side off.
/// Outside [GetMin(), GetMax()], and with fewer than two points, the value is 0.0. Every edit
/// through KXSpline recomputes the second derivatives; evaluation allocates nothing.
/// Points sharing one x split the curve there: each side is a natural spline of its own, and at
/// that x the curve takes the y of one of those points (their order is unspecified), so no value
/// is NaN or infinite. Several threads may call GetValue on one curve at once; edits need the
/// curve to themselves.
/// \ingroup layer_curves
class ZR_API KXSplineCubic : public KXSpline {
 public:
  /// No points: GetValue gives 0.0 until there are two.
  KXSplineCubic();
  /// A copy of `points`, sorted, with the second derivatives computed.
  explicit KXSplineCubic(const std::vector<KXSplinePoint>& points);
  /// Takes the points of `other` only (value range and user data at their defaults).
  explicit KXSplineCubic(const KXSpline& other);
  /// n points (xs[i], ys[i]) as KXSpline's constructor, then the second derivatives.
  KXSplineCubic(const float* xs, const float* ys, unsigned int n);
  /// n points (xs[i], ys[i]) as KXSpline's constructor, then the second derivatives.
  KXSplineCubic(const double* xs, const double* ys, unsigned int n);
  /// Takes the points and the maximum value, as assignment does (the minimum value and the user
  /// data start at their defaults); derived data is computed anew.
  KXSplineCubic(const KXSplineCubic& other);
  /// Takes the points and the maximum value (see KXSpline::operator=) and recomputes.
  KXSplineCubic& operator=(const KXSplineCubic& other);
  ~KXSplineCubic() override;

  /// Runs Prepare.
  void RecalcSpline() override;
  float GetValue(const float& x) override;
  /// The spline at x, clamped to the value range; 0.0 outside the x range (and for a NaN x).
  double GetValue(const double& x) override;

  /// Second derivative at each point, in point order, from the last Prepare.
  const std::vector<double>& GetSecondDerivatives() const { return m_second; }

 protected:
  /// Solves the tridiagonal system of the natural spline for the second derivatives; does
  /// nothing with fewer than two points.
  void Prepare();
  /// The largest k in [0, n - 2] with x[k] <= x for points sorted by x, by bisection (0 when
  /// there is none).
  void BSearch(double x, int* k);
  /// The cubic of interval [k, k + 1] at x; the left y for an interval of zero width; 0.0 when
  /// k is not an interval of the last Prepare.
  double Interpolation(double x, int k) const;

 private:
  /// Builds the interval lookup by position after the points changed.
  void prepareBuckets();

  std::vector<double> m_second;
  /// Interval lookup by position: x's bucket (the range of x cut into equal parts) gives the
  /// interval holding the bucket's start, from which GetValue steps forward; built by Prepare.
  std::vector<uint32_t> m_bucketInterval;
  double m_bucketOrigin = 0.0;
  double m_bucketScale = 0.0;
};

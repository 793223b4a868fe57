// KXSpline: the abstract transfer curve y = f(x): a list of control points kept sorted by x, an
// output range and a host tag. KXSplineCubic, KXSplineLine and KXSplineLineSmooth evaluate it.
//
//   KXSplineCubic curve;                         // any concrete curve
//   curve.AddPoint(KXSplinePoint(0.5, 0.7, true, true));
//   KXSplinePoint* p = curve.FindNearest(0.45, true);
//   double y = curve.GetValue(0.3);
#pragma once
/// \file
/// \ingroup layer_curves

#include <cstdint>
#include <vector>

#include "zrutil/curves/KXSplinePoint.h"
#include "zrutil/platform/base/ZRExport.h"

/// Owns its points by value. Pointers returned by GetPoint and the Find functions stay valid
/// until the point array next changes. Every change made through this class keeps the points
/// sorted and runs RecalcSpline; a caller that moves points in place through GetPoint must call
/// RecalcSpline itself. Not thread-safe.
/// \ingroup layer_curves
class ZR_API KXSpline {
 public:
  /// No points, maximum value 1.0, minimum value 0.0, user data 0.
  KXSpline();
  /// n points (xs[i], ys[i]) with default smoothness and flags, sorted; null arrays give none.
  KXSpline(const float* xs, const float* ys, unsigned int n);
  /// n points (xs[i], ys[i]) with default smoothness and flags, sorted; null arrays give none.
  KXSpline(const double* xs, const double* ys, unsigned int n);
  /// As SetPoints; while the base is being built RecalcSpline is this class's (which does
  /// nothing).
  explicit KXSpline(const std::vector<KXSplinePoint>& points);
  /// Copies the points only; maximum and minimum values and user data take their defaults.
  KXSpline(const KXSpline& other);
  /// SetPoints with the other curve's points (so the concrete curve recomputes), then copies the
  /// maximum value. The minimum value and the user data are kept.
  KXSpline& operator=(const KXSpline& other);
  virtual ~KXSpline();

  /// Replaces the points by a copy of `points`, sorts them and runs RecalcSpline.
  virtual void SetPoints(const std::vector<KXSplinePoint>& points);
  /// Appends a copy of `p` (duplicates and equal x are allowed), sorts, runs RecalcSpline.
  virtual void AddPoint(const KXSplinePoint& p);
  /// Removes the first point exactly equal to `p` in x and y and runs RecalcSpline; false, with
  /// nothing changed, when there is none. End points are not protected.
  virtual bool RemovePoint(const KXSplinePoint& p);
  /// Rebuilds what the concrete curve derives from its points; nothing here.
  virtual void RecalcSpline();
  /// The curve at `x`: the double form, narrowed to float by rounding to nearest.
  virtual float GetValue(const float& x) = 0;
  /// The curve at `x`; the concrete curve decides the value outside [GetMin(), GetMax()].
  virtual double GetValue(const double& x) = 0;
  /// x of the first point (0.0 without points).
  virtual double GetMin() const;
  /// x of the last point (0.0 without points).
  virtual double GetMax() const;

  /// Same number of points and, pairwise in order, x and y within 1e-5.
  bool operator==(const KXSpline& other) const;
  /// The negation of operator==.
  bool operator!=(const KXSpline& other) const { return !(*this == other); }
  /// other.first.x >= first.x and other.last.x >= last.x; false when either curve has no points.
  bool operator<(const KXSpline& other) const;
  /// The negation of operator<.
  bool operator>(const KXSpline& other) const { return !(*this < other); }

  /// Empties the point array without running RecalcSpline.
  void RemoveAllPoints();
  /// Sorts the points by ascending x (unstable for equal x; NaN positions go last).
  void Sort();
  /// Replaces `out` by a copy of the points, sorted by x.
  void GetPoints(std::vector<KXSplinePoint>& out) const;
  /// Point i inside the array, or null when i is out of range.
  KXSplinePoint* GetPoint(const int& i);
  /// Number of control points, 0 or more.
  int GetPointsCount() const { return static_cast<int>(m_points.size()); }

  /// The last point of the leading run with point.x < x (<= when inclusive); null when the
  /// first point already fails or there are no points.
  KXSplinePoint* FindNearestLeft(const double& x, bool inclusive);
  /// The first point with point.x > x (>= when inclusive); null when there is none.
  KXSplinePoint* FindNearestRight(const double& x, bool inclusive);
  /// The nearer of FindNearestLeft and FindNearestRight (a tie goes left), or the one found.
  KXSplinePoint* FindNearest(const double& x, bool inclusive);
  /// True when `p` equals the first or the last point exactly in x and y.
  bool IsBoundPoint(const KXSplinePoint& p) const;
  /// first.x <= x <= last.x; false without points.
  bool IsPointInside(const double& x) const;

  /// Upper bound of the output (1.0 at start); how it applies is the concrete curve's.
  double GetMaxValue() const { return m_maxValue; }
  /// Sets the upper bound of the output; takes effect at the next GetValue, no recomputation.
  void SetMaxValue(const double& v) { m_maxValue = v; }
  /// Lower bound of the output (0.0 at start); how it applies is the concrete curve's.
  double GetMinValue() const { return m_minValue; }
  /// Sets the lower bound of the output; takes effect at the next GetValue, no recomputation.
  void SetMinValue(const double& v) { m_minValue = v; }
  /// The host's 32-bit tag (the curve editor reads a set number in the low 16 bits and a
  /// channel number in the high 16 bits).
  unsigned long GetUserData() const { return m_userData; }
  /// Keeps the low 32 bits of `data`.
  void SetUserData(const unsigned long& data) { m_userData = static_cast<std::uint32_t>(data); }

  /// Snaps `p` onto the curve: samples x at whole steps of 1/scale within `radius` steps of p.x
  /// and moves p to the sample nearest to it (the first one on a tie). Smoothness and flags are
  /// kept. p is left unchanged when the range is empty, the arguments are not finite, scale is
  /// 0 or the range spans more than kMaxAdjustSamples steps.
  void AdjustPoint(KXSplinePoint& p, const double& radius, const double& scale);

  /// Upper bound on the samples AdjustPoint takes (far wider than any plot in pixels).
  static constexpr long long kMaxAdjustSamples = 1 << 20;

 protected:
  /// The point array itself, for the concrete curves' evaluation.
  const std::vector<KXSplinePoint>& points() const { return m_points; }

 private:
  std::vector<KXSplinePoint> m_points;
  double m_maxValue = 1.0;
  double m_minValue = 0.0;
  std::uint32_t m_userData = 0;
};

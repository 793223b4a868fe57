// KXSplineLineSmooth: a polyline on the unit square whose corners are rounded, one per control
// point, by a quadratic Bezier arc sized by the point's smoothness; it also places each point's
// smoothness handle for the curve editor.
//
//   KXSplineLineSmooth curve;
//   curve.SetPoints(points);                  // points[1] with smoothness 0.5
//   double y = curve.GetValue(0.5);
//   ControlPoint cp;
//   bool shown = curve.GetControlPointPosition(curve.GetPoint(1), cp);
#pragma once
/// \file
/// \ingroup layer_curves

#include <map>
#include <vector>

#include "zrutil/curves/BezierCurve.h"
#include "zrutil/curves/ControlPoint.h"
#include "zrutil/curves/KXSplineLine.h"
#include "zrutil/platform/base/ZRExport.h"

/// The arcs and the handle positions are derived from the points by RecalcSpline, which every
/// edit through KXSpline runs; handle positions are keyed by the address of a point in this
/// curve's own array and are valid until the array next changes. x outside [0, 1] counts as
/// beyond the curve's borders. Not thread-safe; `offset` is shared by all curves.
/// \ingroup layer_curves
class ZR_API KXSplineLineSmooth : public KXSplineLine {
 public:
  /// No points, no arcs, domain [0, 0].
  KXSplineLineSmooth();
  /// Takes the points only (value range at its defaults) and derives its own arcs and handles.
  KXSplineLineSmooth(const KXSplineLineSmooth& other);
  /// Takes the points and the maximum value; arcs and handles are derived anew from this
  /// curve's own points.
  KXSplineLineSmooth& operator=(const KXSplineLineSmooth& other);
  ~KXSplineLineSmooth() override;

  /// Domain from the end points, a handle position for every point that has one, then the arcs
  /// (which may widen the domain).
  void RecalcSpline() override;
  using KXSplineLine::GetValue;
  /// The first arc, in point order, whose x range holds x (its polyline clamps to [0, 1]); else
  /// the polyline through the points over the domain, with this curve's value range.
  double GetValue(const double& x) override;
  /// Smallest x covered by the points and the arcs.
  double GetMin() const override;
  /// Largest x covered by the points and the arcs.
  double GetMax() const override;

  /// Copies the handle position of the point at address `p` (from GetPoint) into `out`; false
  /// when the point has none.
  bool GetControlPointPosition(KXSplinePoint* const& p, ControlPoint& out);
  /// The x range [lo, hi] of the first arc holding x; false, with lo and hi untouched, if none.
  bool CheckBezierSegment(const double& x, double& lo, double& hi);
  /// The rounded corners, in point order.
  const std::vector<BezierCurve>& GetBezierCurves() const { return m_arcs; }

  /// Handle length unit of every smoothed curve (0.08 at start); handles computed after a change
  /// use the new value.
  static double offset;

 protected:
  /// Rebuilds the arcs from the points, widening the domain by each arc.
  void ComputeBezierCurves();
  /// The x extent [a, b] of the rounded corner at `p`; false when `p` has smoothness 0, no
  /// neighbour, or lies on the border on its open side.
  bool CalcBezierSegment(KXSplinePoint* const& p, double& a, double& b);
  /// The handle of `p`, pointing from it into the corner's opening; false without neighbours, or
  /// for an end point closer than 0.1 to the border on its open side.
  bool CalcControlPointPosition(KXSplinePoint* const& p, ControlPoint& out);

 private:
  std::map<const KXSplinePoint*, ControlPoint> m_controls;
  std::vector<BezierCurve> m_arcs;
  double m_domainMin = 0.0;
  double m_domainMax = 0.0;
};

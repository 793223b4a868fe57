// BezierCurve: a quadratic Bezier arc sampled as a polyline of about 23 points; the rounded
// corners of the smoothed polyline (KXSplineLineSmooth).
//
//   BezierCurve arc(KXFPoint(0.2, 0.2), KXFPoint(0.5, 0.9), KXFPoint(0.8, 0.3));
//   double y = arc.GetLine().GetValue(0.5);
#pragma once
/// \file
/// \ingroup layer_curves

#include "zrutil/curves/KXFPoint.h"
#include "zrutil/curves/KXSplineLine.h"
#include "zrutil/platform/base/ZRExport.h"

/// Copies by copying its polyline. The polyline has the default value range [0, 1].
/// \ingroup layer_curves
class ZR_API BezierCurve {
 public:
  /// An arc without points.
  BezierCurve();
  /// Samples the arc from p0 (start) pulled toward c (control) to p2 (end): p0, the arc at
  /// twenty-one x steps of (p2.x - p0.x) / 20 from p0.x while within p2.x, then p2.
  BezierCurve(const KXFPoint& p0, const KXFPoint& c, const KXFPoint& p2);
  /// A copy of `other`'s sampled polyline.
  BezierCurve(const BezierCurve& other);
  /// Replaces the polyline by a copy of `other`'s.
  BezierCurve& operator=(const BezierCurve& other);
  virtual ~BezierCurve();

  /// The sampled arc.
  KXSplineLine& GetLine() { return m_line; }
  /// The sampled arc, read-only.
  const KXSplineLine& GetLine() const { return m_line; }
  /// Smallest x of the sampled arc (0.0 for an arc without points).
  double GetLowX() const { return m_line.GetMin(); }
  /// Largest x of the sampled arc (0.0 for an arc without points).
  double GetHighX() const { return m_line.GetMax(); }

 private:
  KXSplineLine m_line;
};

// KXSplinePoint: one control point of a transfer curve: a position, a smoothness (how strongly
// the smoothed polyline rounds the curve here) and whether the curve editor may move it.
//
//   KXSplinePoint p(0.5, 0.8, true, false);   // may move along x only
//   p.SetSmoothness(0.6);
//   bool free = p.CanMove();                   // false
#pragma once
/// \file
/// \ingroup layer_curves

#include "zrutil/curves/KXFPoint.h"
#include "zrutil/platform/base/ZRExport.h"

/// Copied by value. The flags only guide the curve editor: nothing here enforces them. Points
/// are ordered and compared by position alone.
/// \ingroup layer_curves
class ZR_API KXSplinePoint : public KXFPoint {
 public:
  /// (0, 0), smoothness 0, movable both ways.
  KXSplinePoint() = default;
  /// The position (widened to double), smoothness 0, the horizontal then the vertical flag.
  KXSplinePoint(const float& px, const float& py, bool horz, bool vert);
  /// The position, smoothness 0, the horizontal then the vertical flag.
  KXSplinePoint(const double& px, const double& py, bool horz, bool vert);
  /// At `p`, smoothness 0, the horizontal then the vertical flag.
  KXSplinePoint(const KXFPoint& p, bool horz, bool vert);
  /// Copies position, smoothness and flags.
  KXSplinePoint(const KXSplinePoint&) = default;
  /// Copies position, smoothness and flags.
  KXSplinePoint& operator=(const KXSplinePoint&) = default;
  virtual ~KXSplinePoint();

  /// True when x and y are exactly equal; smoothness and flags are not compared.
  bool operator==(const KXSplinePoint& other) const { return x == other.x && y == other.y; }
  /// Order by x only.
  bool operator<(const KXSplinePoint& other) const { return x < other.x; }
  /// Order by x only.
  bool operator>(const KXSplinePoint& other) const { return x > other.x; }

  /// True when the editor may move the point along x.
  bool CanMoveHorz() const { return m_horz; }
  /// True when the editor may move the point along y.
  bool CanMoveVert() const { return m_vert; }
  /// Both flags set.
  bool CanMove() const { return m_horz && m_vert; }

  /// 0 (a sharp corner) to 1 (the widest rounding).
  double GetSmoothness() const { return m_smoothness; }
  /// Stores `s` clamped to [0, 1]; a NaN is stored as 0.
  void SetSmoothness(const double& s);

 private:
  double m_smoothness = 0.0;
  bool m_horz = true;
  bool m_vert = true;
};

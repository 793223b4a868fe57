// KXSplinePoint: one control point of a transfer curve: a position, a smoothness (how strongly
// the smoothed polyline rounds the curve here) and whether the curve editor may move it.
//
//   KXSplinePoint p(0.5, 0.8, true, false);   // may move along x only
//   p.SetSmoothness(0.6);
//   bool free = p.CanMove();                   // false
#pragma once

#include "zrutil/curves/KXFPoint.h"
#include "zrutil/platform/ZRExport.h"

class ZR_API KXSplinePoint : public KXFPoint {
 public:
  /// (0, 0), smoothness 0, movable both ways.
  KXSplinePoint() = default;
  /// The position (widened to double), smoothness 0, the horizontal then the vertical flag.
  KXSplinePoint(const float& px, const float& py, bool horz, bool vert);
  KXSplinePoint(const double& px, const double& py, bool horz, bool vert);
  KXSplinePoint(const KXFPoint& p, bool horz, bool vert);
  KXSplinePoint(const KXSplinePoint&) = default;
  KXSplinePoint& operator=(const KXSplinePoint&) = default;
  virtual ~KXSplinePoint();

  /// True when x and y are exactly equal; smoothness and flags are not compared.
  bool operator==(const KXSplinePoint& other) const { return x == other.x && y == other.y; }
  /// Order by x only.
  bool operator<(const KXSplinePoint& other) const { return x < other.x; }
  bool operator>(const KXSplinePoint& other) const { return x > other.x; }

  bool CanMoveHorz() const { return m_horz; }
  bool CanMoveVert() const { return m_vert; }
  /// Both flags set.
  bool CanMove() const { return m_horz && m_vert; }

  double GetSmoothness() const { return m_smoothness; }
  /// Stores `s` clamped to [0, 1]; a NaN is stored as 0.
  void SetSmoothness(const double& s);

 private:
  double m_smoothness = 0.0;
  bool m_horz = true;
  bool m_vert = true;
};

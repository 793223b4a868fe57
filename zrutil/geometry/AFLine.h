// AFLine: a straight line in implicit form, all points with a*x + b*y = c (coefficients not
// normalised). Lines through two points, perpendiculars, bisectors and intersections.
//
//   AFLine diagonal(AFPoint(0, 0), AFPoint(1, 1));
//   AFPoint cross;
//   if (diagonal.Intersect(AFLine(1, 0, 2), cross)) { /* cross is (2, 2) */ }
#pragma once
/// \file
/// \ingroup layer_geometry

#include "zrutil/geometry/AFPoint.h"
#include "zrutil/platform/base/ZRExport.h"

/// A plain value: no heap storage, no virtual members. Nothing throws; a degenerate line
/// (a = b = 0) is allowed: Get_x and Get_y then give the largest double and Intersect 0.
/// \ingroup layer_geometry
class ZR_API AFLine {
 public:
  /// a = b = c = 0.
  AFLine() = default;
  /// The line pa*x + pb*y = pc, coefficients kept as given.
  AFLine(double pa, double pb, double pc) : a(pa), b(pb), c(pc) {}
  /// The line through both points (a = p2.y - p1.y, b = p1.x - p2.x); two equal points give
  /// the degenerate line 0 = 0.
  AFLine(const AFPoint& p1, const AFPoint& p2);
  /// Copies the three coefficients.
  AFLine(const AFLine& other) = default;
  /// Copies the three coefficients.
  AFLine& operator=(const AFLine& other) = default;

  /// The x of the line at height y; the largest finite double when the line is (within 1e-5)
  /// horizontal, i.e. |a| < 1e-5.
  double Get_x(double y) const;
  /// The y of the line at x; the largest finite double when |b| < 1e-5 (a vertical line).
  double Get_y(double x) const;
  /// atan2(b, -a) in radians: the angle of the vector (-a, b).
  double GetAngle() const;
  /// Stores the crossing point in `out` and returns 1; lines that are parallel within 1e-5
  /// (by their determinant) return 0 and leave `out` untouched.
  int Intersect(const AFLine& other, AFPoint& out) const;
  /// Makes this line the perpendicular bisector of p1 and p2.
  void MakeEquDistant(const AFPoint& p1, const AFPoint& p2);
  /// Makes this line the perpendicular to the current line through `p`.
  void MakeNormal(const AFPoint& p);

  /// Coefficient of x in a*x + b*y = c.
  double a = 0;
  /// Coefficient of y in a*x + b*y = c.
  double b = 0;
  /// Right-hand side of a*x + b*y = c.
  double c = 0;
};

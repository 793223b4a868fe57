// AQuickMatrix: a 2-D affine transformation (a, b, c, d, e, f). A point (x, y) maps to
// (a*x + c*y + e, b*x + d*y + f); e and f are the displacement. Operations named make...
// replace the matrix; translate, rotate, scale and shear compose after it.
//
//   AQuickMatrix m;                       // identity
//   m.rotate(AFPoint(1, 1), std::numbers::pi / 2);  // quarter turn about (1, 1)
//   AFPoint out; m.transform(AFPoint(2, 1), out);  // (1, 2)
#pragma once
/// \file
/// \ingroup layer_geometry

#include "zrutil/geometry/AFPoint.h"
#include "zrutil/geometry/AFRect.h"
#include "zrutil/platform/base/ZRExport.h"

class AArchive;

/// A plain value: no heap storage, no virtual members. Results of type int are 1 for success
/// and 0 when a singular result was refused; no operation throws. A refused make... leaves the
/// identity; a refused composition leaves the matrix as it was.
/// \ingroup layer_geometry
class ZR_API AQuickMatrix {
 public:
  /// What the code-taking constructors build. The underlying type is fixed so that any int
  /// is a valid code; unknown codes build the identity.
  enum EMatrixOpCode : int {
    eMatrixInverse = 0,
    eMatrixTranslation = 1,
    eMatrixRotation = 2,
    eMatrixScaling = 3,
    eMatrixShearing = 4,
  };

  /// The identity.
  AQuickMatrix() = default;
  /// Copies the six values.
  AQuickMatrix(const AQuickMatrix& other) = default;
  /// Copies the six values.
  AQuickMatrix& operator=(const AQuickMatrix& other) = default;
  /// eMatrixInverse: the inverse of `m` (as getInverse); any other code: the identity.
  AQuickMatrix(EMatrixOpCode op, const AQuickMatrix& m);
  /// eMatrixTranslation by (x, y); eMatrixRotation by angle x; eMatrixScaling by (x, y);
  /// eMatrixShearing by angle x. y is ignored where no second value is used; any other code
  /// gives the identity.
  AQuickMatrix(EMatrixOpCode op, double x, double y);
  /// About `p`: eMatrixRotation by angle x; eMatrixScaling by (x, y); eMatrixShearing by angle x
  /// along the direction at angle y. Any other code, translation included: the identity.
  AQuickMatrix(EMatrixOpCode op, const AFPoint& p, double x, double y);

  /// True when all six values differ by less than 1e-5.
  bool operator==(const AQuickMatrix& other) const;
  /// This matrix followed by `n` (points go through this matrix first). A product whose 2x2
  /// part is singular (|det| < 1e-80) is refused silently: the matrix stays as it was.
  AQuickMatrix& operator*=(const AQuickMatrix& n);

  /// (1, 0, 0, 1, 0, 0): every point maps to itself.
  void makeIdentity();
  /// (1, 0, 0, 1, dx, dy); returns 1.
  int makeTranslation(double dx, double dy);
  /// (1, 0, 0, 1, d.x, d.y); returns 1.
  int makeTranslation(const AFPoint& d);
  /// Counter-clockwise by `t` radians in a y-up frame; returns 1.
  int makeRotation(double t);
  /// Rotation by `t` about `p`; returns 1.
  int makeRotation(const AFPoint& p, double t);
  /// (sx, 0, 0, sy, 0, 0); when |sx*sy| < 1e-80 the identity and 0.
  int makeScaling(double sx, double sy);
  /// Scaling about `p`; when |sx*sy| < 1e-80 the identity and 0.
  int makeScaling(const AFPoint& p, double sx, double sy);
  /// (1, 0, tan t, 1, 0, 0): x moves by tan t times y; returns 1.
  int makeShearing(double t);
  /// Shear by `angle` along the direction at angle `axis`, about `p` (the line through `p` in
  /// the direction (cos axis, -sin axis) stays fixed); the same as the identity composed by
  /// shear(p, angle, axis). A singular result gives the identity and 0.
  int makeShearing(const AFPoint& p, double angle, double axis);

  /// e += dx, f += dy; returns 1.
  int translate(double dx, double dy);
  /// Composes a rotation by `t`; returns 1.
  int rotate(double t);
  /// Composes a rotation by `t` about `p`; returns 1.
  int rotate(const AFPoint& p, double t);
  /// Composes a scaling; 0 and no change when the result would be singular.
  int scale(double sx, double sy);
  /// Composes a scaling about `p`; 0 and no change when the result would be singular.
  int scale(const AFPoint& p, double sx, double sy);
  /// Composes a shear (x moves by tan t times y); 0 and no change when the result would be
  /// singular.
  int shear(double t);
  /// Composes a shear by `angle` along the direction at angle `axis` about `p`; 0 and no
  /// change when the result would be singular.
  int shear(const AFPoint& p, double angle, double axis);

  /// The full mapping (a*x + c*y + e, b*x + d*y + f).
  void transform(const AFPoint& in, AFPoint& out) const;
  /// As above; a null output pointer is skipped.
  void transform(double x, double y, double* ox, double* oy) const;
  /// The linear part only, (a*x + c*y, b*x + d*y): for offsets and directions.
  void transformVector(const AFPoint& in, AFPoint& out) const;
  /// As above; a null output pointer is skipped.
  void transformVector(double x, double y, double* ox, double* oy) const;
  /// Another name for transformVector: the displacement e, f is not applied.
  void transformOffset(const AFPoint& in, AFPoint& out) const { transformVector(in, out); }
  /// Another name for transformVector; a null output pointer is skipped.
  void transformOffset(double x, double y, double* ox, double* oy) const {
    transformVector(x, y, ox, oy);
  }
  /// Length of the image of the vector (w, 0).
  double transformWidth(double w) const;
  /// Length of the image of the vector (0, h).
  double transformHeight(double h) const;
  /// Another name for transformWidth: the length of the image of (w, 0), never negative.
  double transformXOffset(double w) const { return transformWidth(w); }
  /// Another name for transformHeight: the length of the image of (0, h), never negative.
  double transformYOffset(double h) const { return transformHeight(h); }
  /// The length along the untransformed x axis whose image is `w` long: w / |image of (1, 0)|
  /// for an invertible matrix. 0 when the x axis maps to a point.
  double unTransformWidth(double w) const;
  /// The length along the untransformed y axis whose image is `h` long: h / |image of (0, 1)|
  /// for an invertible matrix. 0 when the y axis maps to a point.
  double unTransformHeight(double h) const;
  /// The normalised bounding box of the images of `in`'s four corners. `out` may be `in`.
  void transformBoundingBox(const AFRect& in, AFRect& out) const;

  /// atan2(b, a): the angle by which the x axis turns.
  double getAngle() const;
  /// e into `*x` and f into `*y`; a null pointer is skipped.
  void getDisplacement(double* x, double* y) const;
  /// (e, f) into `*p`; nothing for a null pointer.
  void getDisplacement(AFPoint* p) const;
  /// |a*d - c*b| >= 1e-80.
  bool isInvertible() const;
  /// Stores the inverse in `out` and returns 1. A nearly singular matrix (|det| < 1e-20) is
  /// inverted with a determinant of +-1e-5, giving a large but finite inverse. An exactly
  /// singular matrix (det 0) has no inverse: `out` becomes the identity and 0 is returned.
  int getInverse(AQuickMatrix& out) const;
  /// The inverse as above, by value.
  AQuickMatrix getInverse() const;

  /// Factor of x in the new x.
  double a = 1;
  /// Factor of x in the new y.
  double b = 0;
  /// Factor of y in the new x.
  double c = 0;
  /// Factor of y in the new y.
  double d = 1;
  /// Displacement added to the new x.
  double e = 0;
  /// Displacement added to the new y.
  double f = 0;
};

/// A copy of `m` followed by `n` (as operator*=).
ZR_API AQuickMatrix operator*(const AQuickMatrix& m, const AQuickMatrix& n);
/// The six values a to f as doubles: 48 bytes, no tag.
ZR_API AArchive& operator<<(AArchive& ar, const AQuickMatrix& m);
/// Reads the 48-byte record. The matrix changes only when all six values were read; damaged
/// data raise the archive's exception.
ZR_API AArchive& operator>>(AArchive& ar, AQuickMatrix& m);

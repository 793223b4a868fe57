// AQuickMatrix: construction, composition, mapping and inversion of 2-D affine matrices, and
// the matrix's 48-byte archive record.
#include "zrutil/geometry/AQuickMatrix.h"

#include <algorithm>
#include <cmath>

#include "zrutil/archive/AArchive.h"

namespace {
// A 2x2 part whose determinant is smaller than this is singular: such results are refused.
constexpr double kSingularDeterminant = 1e-80;
// Inside the inverse, a determinant smaller than this is replaced by +-kNearSingularDivisor.
constexpr double kNearSingularDeterminant = 1e-20;
constexpr double kNearSingularDivisor = 1e-5;
// Values closer than this are equal.
constexpr double kValueTolerance = 1e-5;

// Determinant of the 2x2 part in absolute value, so mirrored matrices with a negative determinant
// pass; a scaling by (1e-50, 1e-50) gives 1e-100 and counts as singular.
bool singular(double a, double b, double c, double d) {
  return std::fabs(a * d - c * b) < kSingularDeterminant;
}
}  // namespace

// Members start as the identity from their initializers; only eMatrixInverse overwrites them, so
// any other code leaves the identity.
AQuickMatrix::AQuickMatrix(EMatrixOpCode op, const AQuickMatrix& m) {
  if (op == eMatrixInverse) m.getInverse(*this);
}

AQuickMatrix::AQuickMatrix(EMatrixOpCode op, double x, double y) {
  switch (op) {
    case eMatrixTranslation:
      makeTranslation(x, y);
      break;
    case eMatrixRotation:
      makeRotation(x);
      break;
    case eMatrixScaling:
      makeScaling(x, y);
      break;
    case eMatrixShearing:
      makeShearing(x);
      break;
    default:
      break;
  }
}

AQuickMatrix::AQuickMatrix(EMatrixOpCode op, const AFPoint& p, double x, double y) {
  switch (op) {
    case eMatrixRotation:
      makeRotation(p, x);
      break;
    case eMatrixScaling:
      makeScaling(p, x, y);
      break;
    case eMatrixShearing:
      makeShearing(p, x, y);
      break;
    default:
      break;
  }
}

bool AQuickMatrix::operator==(const AQuickMatrix& o) const {
  auto near = [](double x, double y) { return std::fabs(x - y) < kValueTolerance; };
  return near(a, o.a) && near(b, o.b) && near(c, o.c) && near(d, o.d) && near(e, o.e) &&
         near(f, o.f);
}

// Row-vector product this × n, built in locals so a refused result stores nothing: with this a
// translation by (5, 0) and n a scaling by 2, ne = 5*2 = 10, so the origin goes to (5, 0), then to
// (10, 0).
AQuickMatrix& AQuickMatrix::operator*=(const AQuickMatrix& n) {
  const double na = a * n.a + b * n.c;
  const double nb = a * n.b + b * n.d;
  const double nc = c * n.a + d * n.c;
  const double nd = c * n.b + d * n.d;
  const double ne = e * n.a + f * n.c + n.e;
  const double nf = e * n.b + f * n.d + n.f;
  if (!singular(na, nb, nc, nd)) {
    a = na;
    b = nb;
    c = nc;
    d = nd;
    e = ne;
    f = nf;
  }
  return *this;
}

AQuickMatrix operator*(const AQuickMatrix& m, const AQuickMatrix& n) {
  AQuickMatrix product(m);
  product *= n;
  return product;
}

void AQuickMatrix::makeIdentity() {
  *this = AQuickMatrix();
}

int AQuickMatrix::makeTranslation(double dx, double dy) {
  makeIdentity();
  e = dx;
  f = dy;
  return 1;
}

int AQuickMatrix::makeTranslation(const AFPoint& d) {
  return makeTranslation(d.x, d.y);
}

// Sets all six values directly, so no makeIdentity is needed; for t = pi/2, a ≈ 0, b = 1, c = -1,
// d ≈ 0 and (1, 0) maps to (0, 1).
int AQuickMatrix::makeRotation(double t) {
  const double s = std::sin(t);
  const double k = std::cos(t);
  a = k;
  b = s;
  c = -s;
  d = k;
  e = 0;
  f = 0;
  return 1;
}

int AQuickMatrix::makeRotation(const AFPoint& p, double t) {
  makeRotation(t);
  const double s = std::sin(t);
  const double k = std::cos(t);
  // Chosen so p maps to itself: for p = (1, 1) and t = pi/2, e = 2 and f = 0, and (1, 1) maps to
  // (0 - 1 + 2, 1 + 0 + 0) = (1, 1).
  e = (1 - k) * p.x + s * p.y;
  f = (1 - k) * p.y - s * p.x;
  return 1;
}

int AQuickMatrix::makeScaling(double sx, double sy) {
  makeIdentity();
  if (std::fabs(sx * sy) < kSingularDeterminant) return 0;
  a = sx;
  d = sy;
  return 1;
}

int AQuickMatrix::makeScaling(const AFPoint& p, double sx, double sy) {
  if (!makeScaling(sx, sy)) return 0;
  // sx*p.x + (1 - sx)*p.x = p.x, so p stays fixed; p = (2, 0) with sx = 3 gives e = -4, and (2, 0)
  // still maps to 3*2 - 4 = 2.
  e = (1 - sx) * p.x;
  f = (1 - sy) * p.y;
  return 1;
}

int AQuickMatrix::makeShearing(double t) {
  makeIdentity();
  c = std::tan(t);
  return 1;
}

int AQuickMatrix::makeShearing(const AFPoint& p, double angle, double axis) {
  const double u = std::tan(angle);
  const double s = std::sin(axis);
  const double k = std::cos(axis);
  const double na = 1 + k * s * u;
  const double nb = -s * s * u;
  const double nc = k * k * u;
  const double nd = 1 - k * s * u;
  makeIdentity();
  // In exact arithmetic na*nd - nb*nc = 1 - k²s²u² + k²s²u² = 1, so a refusal comes only from
  // rounding; makeIdentity ran first, so a refusal leaves the identity.
  if (singular(na, nb, nc, nd)) return 0;
  a = na;
  b = nb;
  c = nc;
  d = nd;
  e = (-p.x * s - k * p.y) * k * u;
  f = (k * p.y + s * p.x) * s * u;
  return 1;
}

int AQuickMatrix::translate(double dx, double dy) {
  e += dx;
  f += dy;
  return 1;
}

int AQuickMatrix::rotate(double t) {
  const double s = std::sin(t);
  const double k = std::cos(t);
  // Rotates every output pair, displacement included, so e and f turn about the origin too; no
  // singular test is needed because a rotation keeps the determinant unchanged.
  const double na = a * k - b * s;
  const double nb = b * k + a * s;
  const double nc = c * k - d * s;
  const double nd = d * k + c * s;
  const double ne = e * k - f * s;
  const double nf = f * k + e * s;
  a = na;
  b = nb;
  c = nc;
  d = nd;
  e = ne;
  f = nf;
  return 1;
}

int AQuickMatrix::rotate(const AFPoint& p, double t) {
  translate(-p.x, -p.y);
  const int result = rotate(t);
  translate(p.x, p.y);
  return result;
}

int AQuickMatrix::scale(double sx, double sy) {
  // The x outputs (a, c, e) take sx and the y outputs (b, d, f) take sy; the test runs on the new
  // values before any member is written.
  const double na = a * sx;
  const double nb = b * sy;
  const double nc = c * sx;
  const double nd = d * sy;
  if (singular(na, nb, nc, nd)) return 0;
  a = na;
  b = nb;
  c = nc;
  d = nd;
  e *= sx;
  f *= sy;
  return 1;
}

int AQuickMatrix::scale(const AFPoint& p, double sx, double sy) {
  // The displacement is restored even when the scaling is refused.
  translate(-p.x, -p.y);
  const int result = scale(sx, sy);
  translate(p.x, p.y);
  return result;
}

int AQuickMatrix::shear(double t) {
  // Adds u times each y output to the x output; the new determinant (a + b*u)*d - (c + d*u)*b
  // equals a*d - c*b, so this refuses only a matrix that was already singular.
  const double u = std::tan(t);
  const double na = a + b * u;
  const double nc = c + d * u;
  if (singular(na, b, nc, d)) return 0;
  a = na;
  c = nc;
  e += f * u;
  return 1;
}

int AQuickMatrix::shear(const AFPoint& p, double angle, double axis) {
  // Moves p to the origin, turns the axis onto x, shears, then undoes both; on a refused shear the
  // other four steps still run and cancel up to rounding.
  translate(-p.x, -p.y);
  rotate(axis);
  const int result = shear(angle);
  rotate(-axis);
  translate(p.x, p.y);
  return result;
}

void AQuickMatrix::transform(const AFPoint& in, AFPoint& out) const {
  const double x = in.x;
  const double y = in.y;
  out.x = a * x + c * y + e;
  out.y = b * x + d * y + f;
}

void AQuickMatrix::transform(double x, double y, double* ox, double* oy) const {
  if (ox) *ox = a * x + c * y + e;
  if (oy) *oy = b * x + d * y + f;
}

void AQuickMatrix::transformVector(const AFPoint& in, AFPoint& out) const {
  const double x = in.x;
  const double y = in.y;
  out.x = a * x + c * y;
  out.y = b * x + d * y;
}

void AQuickMatrix::transformVector(double x, double y, double* ox, double* oy) const {
  if (ox) *ox = a * x + c * y;
  if (oy) *oy = b * x + d * y;
}

// Equals |w| * sqrt(a² + b²): for w = 1 it is 1 under any pure rotation and 2 under a scaling by
// (2, 3).
double AQuickMatrix::transformWidth(double w) const {
  return std::sqrt((a * w) * (a * w) + (b * w) * (b * w));
}

double AQuickMatrix::transformHeight(double h) const {
  return std::sqrt((c * h) * (c * h) + (d * h) * (d * h));
}

double AQuickMatrix::unTransformWidth(double w) const {
  const double length = std::sqrt(a * a + b * b);
  if (length == 0) return 0;  // the x axis maps to a point: no length along it maps back
  double x = 0;
  // Steps w along the unit direction of the x axis's image from (e, f), the origin's image, then
  // maps back: under a scaling by (2, 3), w = 4 gives (4, 0), which maps back to x = 2.
  getInverse().transform(e + w * a / length, f + w * b / length, &x, nullptr);
  return x;
}

double AQuickMatrix::unTransformHeight(double h) const {
  const double length = std::sqrt(c * c + d * d);
  if (length == 0) return 0;  // the y axis maps to a point: no length along it maps back
  double y = 0;
  getInverse().transform(e + h * c / length, f + h * d / length, nullptr, &y);
  return y;
}

void AQuickMatrix::transformBoundingBox(const AFRect& in, AFRect& out) const {
  // All four corners are mapped because a rotation or shear can move any of them to an extreme;
  // they are taken from in before out is written.
  const AFPoint corners[4] = {AFPoint(in.left, in.top), AFPoint(in.right, in.top),
                              AFPoint(in.left, in.bottom), AFPoint(in.right, in.bottom)};
  AFPoint mapped[4];
  for (int i = 0; i < 4; ++i) transform(corners[i], mapped[i]);
  out.SetRect(mapped[0].x, mapped[0].y, mapped[0].x, mapped[0].y);
  for (int i = 1; i < 4; ++i) out.Expand(mapped[i]);
}

double AQuickMatrix::getAngle() const {
  return std::atan2(b, a);
}

void AQuickMatrix::getDisplacement(double* x, double* y) const {
  if (x) *x = e;
  if (y) *y = f;
}

void AQuickMatrix::getDisplacement(AFPoint* p) const {
  if (p) *p = AFPoint(e, f);
}

bool AQuickMatrix::isInvertible() const {
  return !singular(a, b, c, d);
}

int AQuickMatrix::getInverse(AQuickMatrix& out) const {
  // The same determinant singular() tests, but only an exact 0 is refused here, so a matrix with 0
  // < |det| < 1e-80, which isInvertible rejects, still gets an inverse.
  double det = d * a - b * c;
  if (det == 0) {
    // No inverse exists; the identity is a harmless stand-in (callers test isInvertible).
    out = AQuickMatrix();
    return 0;
  }
  if (std::fabs(det) < kNearSingularDeterminant) {
    // Keeps the sign: det = -3e-30 becomes -1e-5, so every entry of the result is its numerator
    // times -1e5, large but finite.
    det = det < 0 ? -kNearSingularDivisor : kNearSingularDivisor;
  }
  const AQuickMatrix m(*this);  // `out` may be this matrix
  out.a = m.d / det;
  out.b = -m.b / det;
  out.c = -m.c / det;
  out.d = m.a / det;
  out.e = (m.c * m.f - m.e * m.d) / det;
  out.f = (m.b * m.e - m.a * m.f) / det;
  return 1;
}

AQuickMatrix AQuickMatrix::getInverse() const {
  AQuickMatrix inverse;
  getInverse(inverse);
  return inverse;
}

AArchive& operator<<(AArchive& ar, const AQuickMatrix& m) {
  return ar << m.a << m.b << m.c << m.d << m.e << m.f;
}

AArchive& operator>>(AArchive& ar, AQuickMatrix& m) {
  AQuickMatrix read(m);  // a skipped read leaves the values as they were
  ar >> read.a >> read.b >> read.c >> read.d >> read.e >> read.f;
  m = read;
  return ar;
}

// Tests of the affine matrix: what each make... and code constructor builds, compositions as
// products in the right order, the refusal of singular results at 1e-80, the near-singular and
// singular inverse, lengths through the matrix, and the 48-byte archive record.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/ArchiveTestSupport.h"
#include "zrutil/geometry/AQuickMatrix.h"

namespace {

using std::numbers::pi;

// Assigns the six fields one by one after default construction, so expected matrices can be
// written as plain numbers without going through any make... call.
AQuickMatrix M(double a, double b, double c, double d, double e, double f) {
  AQuickMatrix m;
  m.a = a;
  m.b = b;
  m.c = c;
  m.d = d;
  m.e = e;
  m.f = f;
  return m;
}

// Compares each field within tol; used where sines, tangents or products leave rounding in the
// last bits, so exact equality would fail.
void expectSame(const AQuickMatrix& got, const AQuickMatrix& want, double tol = 1e-12) {
  EXPECT_NEAR(got.a, want.a, tol);
  EXPECT_NEAR(got.b, want.b, tol);
  EXPECT_NEAR(got.c, want.c, tol);
  EXPECT_NEAR(got.d, want.d, tol);
  EXPECT_NEAR(got.e, want.e, tol);
  EXPECT_NEAR(got.f, want.f, tol);
}

// Requires each field to be exactly equal, for results that should come out bit for bit, such as
// the make... tables and stored-then-loaded records.
void expectExactly(const AQuickMatrix& got, const AQuickMatrix& want) {
  EXPECT_EQ(got.a, want.a);
  EXPECT_EQ(got.b, want.b);
  EXPECT_EQ(got.c, want.c);
  EXPECT_EQ(got.d, want.d);
  EXPECT_EQ(got.e, want.e);
  EXPECT_EQ(got.f, want.f);
}

// The identity: a and d are 1, the translation e, f is 0.
const AQuickMatrix kIdentity = M(1, 0, 0, 1, 0, 0);
// A matrix unlike any the make... operations build, so that leftovers would show.
const AQuickMatrix kDirty = M(3, -2, 5, 7, 11, -13);

// Rows with result 0 expect kIdentity, not kDirty: a refused make... still leaves the identity
// behind, whereas the composing operations in SingularResultsAreRefusedWithoutChange keep the old
// matrix. Scaling about (1,2) by 3 and 0.5 gives e = 1 - 3*1 = -2 and f = 2 - 0.5*2 = 1. The limit
// rows show that 1e-80 is accepted and 0.99e-80 refused.
TEST(AQuickMatrix, MakeOperationsReplaceTheWholeMatrix) {
  const double s = std::sin(0.3);
  const double k = std::cos(0.3);
  const struct {
    const char* name;
    int (*make)(AQuickMatrix&);
    int result;
    AQuickMatrix want;
  } rows[] = {
      {"identity",
       [](AQuickMatrix& m) {
         m.makeIdentity();
         // The lambda supplies the 1 itself so this row fits the int-returning make signature of
         // the table.
         return 1;
       },
       1, kIdentity},
      {"translation", [](AQuickMatrix& m) { return m.makeTranslation(2, -3); }, 1,
       M(1, 0, 0, 1, 2, -3)},
      {"translation point", [](AQuickMatrix& m) { return m.makeTranslation(AFPoint(4, 5)); }, 1,
       M(1, 0, 0, 1, 4, 5)},
      {"rotation", [](AQuickMatrix& m) { return m.makeRotation(0.3); }, 1, M(k, s, -s, k, 0, 0)},
      {"rotation about p", [](AQuickMatrix& m) { return m.makeRotation(AFPoint(1, 2), 0.3); }, 1,
       M(k, s, -s, k, (1 - k) * 1 + s * 2, (1 - k) * 2 - s * 1)},
      {"scaling", [](AQuickMatrix& m) { return m.makeScaling(2, -0.5); }, 1,
       M(2, 0, 0, -0.5, 0, 0)},
      {"scaling about p", [](AQuickMatrix& m) { return m.makeScaling(AFPoint(1, 2), 3, 0.5); }, 1,
       M(3, 0, 0, 0.5, -2, 1)},
      {"scaling to zero", [](AQuickMatrix& m) { return m.makeScaling(0, 1); }, 0, kIdentity},
      {"scaling about p to zero",
       [](AQuickMatrix& m) { return m.makeScaling(AFPoint(1, 2), 1, 0); }, 0, kIdentity},
      {"scaling at the limit", [](AQuickMatrix& m) { return m.makeScaling(1, 1e-80); }, 1,
       M(1, 0, 0, 1e-80, 0, 0)},
      {"scaling below the limit", [](AQuickMatrix& m) { return m.makeScaling(0.99e-80, -1); }, 0,
       kIdentity},
      {"shearing", [](AQuickMatrix& m) { return m.makeShearing(pi / 4); }, 1,
       M(1, 0, std::tan(pi / 4), 1, 0, 0)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Starting every row from kDirty means any field the make... call fails to write keeps a value
    // that none of the expected matrices has.
    AQuickMatrix m = kDirty;
    EXPECT_EQ(row.make(m), row.result);
    expectExactly(m, row.want);
  }
}

TEST(AQuickMatrix, ShearingAboutAPointMatchesItsComposition) {
  const struct {
    AFPoint p;
    double angle, axis;
  } rows[] = {{{0, 0}, 0.4, 0}, {{1, -2}, 0.4, 0.7}, {{3, 5}, -1.1, 2.5}, {{-4, 0.5}, 0, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.angle << " along " << row.axis);
    AQuickMatrix made = kDirty;
    EXPECT_EQ(made.makeShearing(row.p, row.angle, row.axis), 1);
    // A default matrix is the identity, so shearing it yields the bare transformation that
    // makeShearing should build directly.
    AQuickMatrix composed;
    EXPECT_EQ(composed.shear(row.p, row.angle, row.axis), 1);
    expectSame(made, composed);
    // The point itself stays put, and so do the points on the line through it in the
    // direction (cos axis, -sin axis).
    AFPoint out;
    made.transform(row.p, out);
    EXPECT_NEAR(out.x, row.p.x, 1e-12);
    EXPECT_NEAR(out.y, row.p.y, 1e-12);
    // Two units from p along (cos axis, -sin axis); with axis 0 this is (p.x + 2, p.y).
    const AFPoint along(row.p.x + 2 * std::cos(row.axis), row.p.y - 2 * std::sin(row.axis));
    made.transform(along, out);
    EXPECT_NEAR(out.x, along.x, 1e-12);
    EXPECT_NEAR(out.y, along.y, 1e-12);
  }
  // With no axis turn it is the plain shear: x moves by tan t times y.
  AQuickMatrix plain;
  plain.makeShearing(AFPoint(0, 0), 0.4, 0);
  expectSame(plain, M(1, 0, std::tan(0.4), 1, 0, 0));
}

// The trailing 99 in the rotation and shearing rows shows that those codes read only the first
// value. Translation and inverse about a point, eMatrixInverse with two values and an unknown code
// all give the identity. Scaling about p = (2,3) by 2 and 3 gives e = 2 - 2*2 = -2 and f = 3 - 3*3
// = -6.
TEST(AQuickMatrix, CodeConstructors) {
  const AFPoint p(2, 3);
  // Used with the matrix-taking constructor, where only eMatrixInverse uses the matrix and any
  // other code yields the identity.
  const AQuickMatrix base = M(2, 0, 0, 4, 1, 1);
  const struct {
    const char* name;
    AQuickMatrix got;
    AQuickMatrix want;
  } rows[] = {
      {"default", AQuickMatrix(), kIdentity},
      {"inverse", AQuickMatrix(AQuickMatrix::eMatrixInverse, base), base.getInverse()},
      {"other code with a matrix", AQuickMatrix(AQuickMatrix::eMatrixRotation, base), kIdentity},
      {"translation", AQuickMatrix(AQuickMatrix::eMatrixTranslation, 5, 6), M(1, 0, 0, 1, 5, 6)},
      {"rotation", AQuickMatrix(AQuickMatrix::eMatrixRotation, 0.5, 99),
       [] {
         AQuickMatrix m;
         m.makeRotation(0.5);
         return m;
       }()},
      {"scaling", AQuickMatrix(AQuickMatrix::eMatrixScaling, 2, 3), M(2, 0, 0, 3, 0, 0)},
      {"scaling to zero", AQuickMatrix(AQuickMatrix::eMatrixScaling, 0, 3), kIdentity},
      {"shearing", AQuickMatrix(AQuickMatrix::eMatrixShearing, 0.25, 99),
       M(1, 0, std::tan(0.25), 1, 0, 0)},
      {"inverse code with values", AQuickMatrix(AQuickMatrix::eMatrixInverse, 5, 6), kIdentity},
      {"unknown code", AQuickMatrix(static_cast<AQuickMatrix::EMatrixOpCode>(9), 5, 6), kIdentity},
      {"translation about a point", AQuickMatrix(AQuickMatrix::eMatrixTranslation, p, 5, 6),
       kIdentity},
      {"rotation about a point", AQuickMatrix(AQuickMatrix::eMatrixRotation, p, 0.5, 99),
       [&] {
         AQuickMatrix m;
         m.makeRotation(p, 0.5);
         return m;
       }()},
      {"scaling about a point", AQuickMatrix(AQuickMatrix::eMatrixScaling, p, 2, 3),
       M(2, 0, 0, 3, -2, -6)},
      {"shearing about a point", AQuickMatrix(AQuickMatrix::eMatrixShearing, p, 0.3, 0.6),
       [&] {
         AQuickMatrix m;
         m.makeShearing(p, 0.3, 0.6);
         return m;
       }()},
      {"inverse about a point", AQuickMatrix(AQuickMatrix::eMatrixInverse, p, 2, 3), kIdentity},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    expectExactly(row.got, row.want);
  }
}

// Each composition equals the product of the current matrix with the made transformation, so
// points go through the current matrix first.
TEST(AQuickMatrix, CompositionsAreProductsCurrentFirst) {
  const AFPoint p(1.5, -2);
  const struct {
    const char* name;
    int (*compose)(AQuickMatrix&);
    int (*make)(AQuickMatrix&);
  } ops[] = {
      {"translate", [](AQuickMatrix& m) { return m.translate(3, -4); },
       [](AQuickMatrix& m) { return m.makeTranslation(3, -4); }},
      {"rotate", [](AQuickMatrix& m) { return m.rotate(0.7); },
       [](AQuickMatrix& m) { return m.makeRotation(0.7); }},
      {"rotate about p", [](AQuickMatrix& m) { return m.rotate(AFPoint(1.5, -2), -1.2); },
       [](AQuickMatrix& m) { return m.makeRotation(AFPoint(1.5, -2), -1.2); }},
      {"scale", [](AQuickMatrix& m) { return m.scale(2, -0.5); },
       [](AQuickMatrix& m) { return m.makeScaling(2, -0.5); }},
      {"scale about p", [](AQuickMatrix& m) { return m.scale(AFPoint(1.5, -2), 3, 0.25); },
       [](AQuickMatrix& m) { return m.makeScaling(AFPoint(1.5, -2), 3, 0.25); }},
      {"shear", [](AQuickMatrix& m) { return m.shear(0.4); },
       [](AQuickMatrix& m) { return m.makeShearing(0.4); }},
      {"shear about p", [](AQuickMatrix& m) { return m.shear(AFPoint(1.5, -2), 0.4, 1.1); },
       [](AQuickMatrix& m) { return m.makeShearing(AFPoint(1.5, -2), 0.4, 1.1); }},
  };
  // kIdentity alone cannot reveal the order of the product; the other two bases add rotation,
  // shear and translation parts.
  const AQuickMatrix bases[] = {kIdentity, kDirty, M(0.5, 0.25, -1, 2, 0, 3)};
  for (const auto& op : ops) {
    for (const auto& base : bases) {
      SCOPED_TRACE(::testing::Message() << op.name << " after " << base.a << ',' << base.b);
      AQuickMatrix composed = base;
      EXPECT_EQ(op.compose(composed), 1);
      AQuickMatrix made;
      // The make result is not checked: none of these operations is singular.
      op.make(made);
      expectSame(composed, base * made, 1e-9);
      AQuickMatrix product = base;
      product *= made;
      expectSame(composed, product, 1e-9);

      // Mapping p through base and then through made must equal mapping it through the
      // composition, which pins the order: the current matrix acts first.
      AFPoint first, second, direct;
      base.transform(p, first);
      made.transform(first, second);
      composed.transform(p, direct);
      EXPECT_NEAR(direct.x, second.x, 1e-9);
      EXPECT_NEAR(direct.y, second.y, 1e-9);
    }
  }
}

// The shear rows start from a matrix whose determinant, 1e-81, is already below the limit. A shear
// has determinant 1, so the product stays below the limit and is refused.
TEST(AQuickMatrix, SingularResultsAreRefusedWithoutChange) {
  const struct {
    const char* name;
    AQuickMatrix start;
    int (*op)(AQuickMatrix&);
    int result;
  } rows[] = {
      {"scale x by 0", kDirty, [](AQuickMatrix& m) { return m.scale(0, 1); }, 0},
      {"scale y by 0", kDirty, [](AQuickMatrix& m) { return m.scale(1, 0); }, 0},
      {"scale about p by 0", M(1, 0, 0, 1, 3, -5),
       [](AQuickMatrix& m) { return m.scale(AFPoint(0.5, 0.25), 0, 2); }, 0},
      {"scale to det 1e-80", kIdentity, [](AQuickMatrix& m) { return m.scale(1e-80, 1); }, 1},
      {"scale below 1e-80", kIdentity, [](AQuickMatrix& m) { return m.scale(1, -0.99e-80); }, 0},
      {"shear a singular matrix", M(1, 0, 0, 1e-81, 2, 3),
       [](AQuickMatrix& m) { return m.shear(0.3); }, 0},
      {"shear about p of a singular matrix", M(1, 0, 0, 1e-81, 2, 3),
       [](AQuickMatrix& m) { return m.shear(AFPoint(0, 0), 0.3, 0); }, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    AQuickMatrix m = row.start;
    EXPECT_EQ(row.op(m), row.result);
    // Only refused rows are checked for contents, and a refusal must leave every field exactly as
    // it was.
    if (row.result == 0) expectExactly(m, row.start);
  }
}

TEST(AQuickMatrix, ProductWithASingularResultKeepsTheLeftMatrix) {
  const struct {
    AQuickMatrix right;
    bool accepted;
  } rows[] = {
      {M(0, 0, 0, 0, 1, 2), false},
      {M(1, 2, 2, 4, 0, 0), false},
      {M(1e-80, 0, 0, 1, 0, 0), true},  // product det exactly 1e-80
      {M(1, 0, 0, 0.99e-80, 0, 0), false},
  };
  // On refusal *= keeps m and * returns its left operand, here the identity. M(1,2,2,4) has
  // determinant 1*4 - 2*2 = 0.
  for (const auto& row : rows) {
    AQuickMatrix m = kIdentity;
    m *= row.right;
    expectExactly(m, row.accepted ? row.right : kIdentity);
    expectExactly(kIdentity * row.right, row.accepted ? row.right : kIdentity);
  }
}

TEST(AQuickMatrix, EqualityToleranceIsStrict) {
  // A difference of 0.9e-5 in both a and e still compares equal, while 1.1e-5 in f does not, so ==
  // uses a per-field tolerance lying between the two.
  EXPECT_TRUE(kDirty == M(3 + 0.9e-5, -2, 5, 7, 11 - 0.9e-5, -13));
  EXPECT_FALSE(kDirty == M(3, -2, 5, 7, 11, -13 + 1.1e-5));
  EXPECT_TRUE(kDirty != M(3, -2, 5 + 1e-4, 7, 11, -13));
}

TEST(AQuickMatrix, RotationAboutAPointKeepsIt) {
  const AFPoint rows[] = {{0, 0}, {1, 1}, {-3.5, 2.25}, {1e3, -7e2}};
  for (const AFPoint& p : rows) {
    AQuickMatrix m = kDirty;
    AFPoint before;
    m.transform(p, before);
    // Rotating about the image of p leaves that image in place, because the new rotation acts
    // after the existing matrix.
    EXPECT_EQ(m.rotate(before, 1.234), 1);
    AFPoint after;
    m.transform(p, after);
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);

    AQuickMatrix r;
    // A fresh rotation about p fixes p itself, whatever the angle.
    r.makeRotation(p, -2.5);
    r.transform(p, after);
    EXPECT_NEAR(after.x, p.x, 1e-9);
    EXPECT_NEAR(after.y, p.y, 1e-9);
  }
  // Counter-clockwise in a y-up frame.
  AQuickMatrix quarter;
  quarter.makeRotation(pi / 2);
  AFPoint out;
  quarter.transform(AFPoint(1, 0), out);
  EXPECT_NEAR(out.x, 0, 1e-15);
  EXPECT_NEAR(out.y, 1, 1e-15);
  EXPECT_NEAR(quarter.getAngle(), pi / 2, 1e-15);
}

TEST(AQuickMatrix, MappingPointsVectorsAndLengths) {
  const AQuickMatrix m = M(2, 1, -1, 3, 5, 7);
  AFPoint out;
  // (2*1 - 1*2 + 5, 1*1 + 3*2 + 7) = (5, 14).
  m.transform(AFPoint(1, 2), out);
  EXPECT_EQ(out.x, 5);
  EXPECT_EQ(out.y, 14);
  AFPoint same(1, 2);
  m.transform(same, same);  // in place
  EXPECT_EQ(same.x, 5);
  EXPECT_EQ(same.y, 14);
  // Vectors skip the translation: (2*1 - 1*2, 1*1 + 3*2) = (0, 7).
  m.transformVector(AFPoint(1, 2), out);
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.y, 7);
  // transformOffset also uses only a, b, c and d: (-2 - 1, -1 + 3) = (-3, 2).
  m.transformOffset(AFPoint(-1, 1), out);
  EXPECT_EQ(out.x, -3);
  EXPECT_EQ(out.y, 2);

  double x = 0, y = 0;
  m.transform(1, 2, &x, &y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 14);
  // A null output pointer is skipped; y gets f = 7, the image of the origin.
  m.transform(0, 0, nullptr, &y);
  EXPECT_EQ(y, 7);
  m.transformVector(1, 2, &x, nullptr);
  EXPECT_EQ(x, 0);
  m.transformOffset(-1, 1, &x, &y);
  EXPECT_EQ(x, -3);
  EXPECT_EQ(y, 2);

  // Widths scale by the length of (a, b), which is sqrt 5, and heights by the length of (c, d),
  // which is sqrt 10. The X offset of -2 still gives a positive length.
  EXPECT_DOUBLE_EQ(m.transformWidth(2), std::sqrt(20.0));
  EXPECT_DOUBLE_EQ(m.transformXOffset(-2), std::sqrt(20.0));
  EXPECT_DOUBLE_EQ(m.transformHeight(2), std::sqrt(40.0));
  EXPECT_DOUBLE_EQ(m.transformYOffset(2), std::sqrt(40.0));

  // getDisplacement reports e and f; the null-pointer calls below are only required to return.
  m.getDisplacement(&x, &y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 7);
  m.getDisplacement(&x, nullptr);
  AFPoint d;
  m.getDisplacement(&d);
  EXPECT_EQ(d.x, 5);
  EXPECT_EQ(d.y, 7);
  m.getDisplacement(nullptr);
  // atan2(b, a) is the direction into which the x axis is mapped.
  EXPECT_DOUBLE_EQ(m.getAngle(), std::atan2(1.0, 2.0));
}

// unTransformWidth divides by the length of (a, b) and unTransformHeight by the length of (c, d).
// In the third row this gives 6 / 0.5 = 12 and 6 / 4 = 1.5.
TEST(AQuickMatrix, UntransformedLengthsDivideByTheAxisImage) {
  const struct {
    AQuickMatrix m;
    double width, height;  // of 6 units
  } rows[] = {
      {M(2, 0, 0, 3, 10, -4), 3, 2},
      {M(2, 1, -1, 3, 5, 7), 6 / std::sqrt(5.0), 6 / std::sqrt(10.0)},
      {M(0, -0.5, 4, 0, 1, 1), 12, 1.5},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message()
                 << row.m.a << ' ' << row.m.b << ' ' << row.m.c << ' ' << row.m.d);
    EXPECT_NEAR(row.m.unTransformWidth(6), row.width, 1e-9);
    EXPECT_NEAR(row.m.unTransformHeight(6), row.height, 1e-9);
  }
  // An axis that maps to a point gives 0; the singular matrix still answers a finite length
  // along its other axis.
  const AQuickMatrix noX = M(0, 0, 0, 2, 3, 3);
  // Here (a, b) is (0, 0), and the width comes back as 0.
  EXPECT_EQ(noX.unTransformWidth(6), 0);
  EXPECT_TRUE(std::isfinite(noX.unTransformHeight(6)));
  const AQuickMatrix noY = M(2, 0, 0, 0, 3, 3);
  EXPECT_EQ(noY.unTransformHeight(6), 0);
  EXPECT_TRUE(std::isfinite(noY.unTransformWidth(6)));
  EXPECT_EQ(M(0, 0, 0, 0, 1, 1).unTransformWidth(-2), 0);
  // The determinant is 0 but neither axis image is zero, so both lengths stay finite.
  const AQuickMatrix flat = M(1, 2, 2, 4, 0, 0);
  EXPECT_TRUE(std::isfinite(flat.unTransformWidth(3)));
  EXPECT_TRUE(std::isfinite(flat.unTransformHeight(3)));
}

TEST(AQuickMatrix, BoundingBoxOfTheMappedCorners) {
  AQuickMatrix m;
  // The corners of the 2x2 square go to (0,0), (sqrt2, sqrt2), (-sqrt2, sqrt2) and (0, 2*sqrt2),
  // and the box is their extent. The 9s show that the output is overwritten.
  m.makeRotation(pi / 4);
  AFRect box(9, 9, 9, 9);
  m.transformBoundingBox(AFRect(0, 0, 2, 2), box);
  const double h = std::sqrt(2.0);
  EXPECT_NEAR(box.left, -h, 1e-12);
  EXPECT_NEAR(box.top, 0, 1e-12);
  EXPECT_NEAR(box.right, h, 1e-12);
  EXPECT_NEAR(box.bottom, 2 * h, 1e-12);

  // A mirror in place: the result is normalised.
  AFRect inPlace(1, 2, 4, 3);
  // x 1..4 maps to -1..-4 and y 2..3 maps to -4..-6. The box comes back with left < right and top
  // < bottom, even with the same object as input and output.
  M(-1, 0, 0, -2, 0, 0).transformBoundingBox(inPlace, inPlace);
  EXPECT_EQ(inPlace.left, -4);
  EXPECT_EQ(inPlace.top, -6);
  EXPECT_EQ(inPlace.right, -1);
  EXPECT_EQ(inPlace.bottom, -4);
}

TEST(AQuickMatrix, InvertibilityLimit) {
  const struct {
    AQuickMatrix m;
    bool invertible;
  } rows[] = {
      {kDirty, true},
      {M(1e-80, 0, 0, 1, 0, 0), true},
      {M(-1e-80, 0, 0, 1, 0, 0), true},
      {M(0, 1e-80, -1, 0, 0, 0), true},
      {M(0.99e-80, 0, 0, 1, 0, 0), false},
      {M(1, 2, 2, 4, 5, 6), false},
  };
  // The limit is |det| >= 1e-80 in either sign: M(0, 1e-80, -1, 0) has det 0*0 - 1e-80*(-1) =
  // 1e-80.
  for (const auto& row : rows) EXPECT_EQ(row.m.isInvertible(), row.invertible) << row.m.d;
}

TEST(AQuickMatrix, InverseUndoesTheMatrix) {
  const AQuickMatrix rows[] = {kDirty, M(2, 1, -1, 3, 5, 7), M(0, 1, -1, 0, 4, 4),
                               M(1e-3, 0, 0, 1e3, -2, 2)};
  for (const auto& m : rows) {
    // Filled with 9s so that a field left unwritten by getInverse would show.
    AQuickMatrix inverse(M(9, 9, 9, 9, 9, 9));
    EXPECT_EQ(m.getInverse(inverse), 1);
    expectSame(m * inverse, kIdentity, 1e-9);
    expectSame(inverse * m, kIdentity, 1e-9);
    // The by-value getInverse must match the out-parameter form bit for bit.
    expectExactly(m.getInverse(), inverse);
    AQuickMatrix self = m;
    // The source and the destination are the same object, and the result must still equal the
    // separate computation.
    self.getInverse(self);  // in place
    expectExactly(self, inverse);
  }
}

TEST(AQuickMatrix, NearSingularAndSingularInverses) {
  // |det| below 1e-20 is inverted with a determinant of +-1e-5.
  AQuickMatrix out;
  // The determinant 1e-30 is replaced by 1e-5, so a' = 1e-15/1e-5 = 1e-10 and e' = -(1e-15*2)/1e-5
  // = -2e-10.
  EXPECT_EQ(M(1e-15, 0, 0, 1e-15, 2, 3).getInverse(out), 1);
  expectSame(out, M(1e-10, 0, 0, 1e-10, -2e-10, -3e-10), 1e-24);
  // A tiny negative determinant becomes -1e-5 and keeps its sign: a' = 1e-15/-1e-5 = -1e-10.
  EXPECT_EQ(M(-1e-15, 0, 0, 1e-15, 0, 0).getInverse(out), 1);
  expectSame(out, M(-1e-10, 0, 0, 1e-10, 0, 0), 1e-24);
  // Just above 1e-20 the determinant is used as it is.
  EXPECT_EQ(M(2e-10, 0, 0, 1e-10, 0, 0).getInverse(out), 1);
  // With det 2e-20, a' = 1e-10/2e-20 = 5e9 and d' = 2e-10/2e-20 = 1e10; the loose 1e-3 tolerance
  // suits values this large.
  expectSame(out, M(5e9, 0, 0, 1e10, 0, 0), 1e-3);

  // An exactly singular matrix has no inverse: the identity and 0.
  out = kDirty;
  // A zero determinant returns 0 and overwrites out with the identity rather than leaving kDirty.
  EXPECT_EQ(M(1, 2, 2, 4, 5, 6).getInverse(out), 0);
  expectExactly(out, kIdentity);
  expectExactly(AQuickMatrix(AQuickMatrix::eMatrixInverse, M(0, 0, 0, 0, 1, 1)), kIdentity);
}

TEST(AQuickMatrix, ArchiveRecordIsSixDoubles) {
  const Bytes identity = storeBytes([](AArchive& ar) { ar << AQuickMatrix(); });
  EXPECT_EQ(hex(identity),
            "00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 3F "
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");

  // 0.1 has no exact binary form, 1e300 lies near the top of the range and -0.0 differs from 0.0
  // only in its sign. The trailing 77 checks that the reader stops after exactly six doubles.
  const AQuickMatrix m = M(0.1, -2.5, 1e300, -0.0, 3, 4);
  const Bytes stored = storeBytes([&](AArchive& ar) { ar << m << 77; });
  // 48 bytes hold the six doubles and 4 more hold the int.
  ASSERT_EQ(stored.size(), 52u);
  // Bytes 8 to 16 hold the second field, b, so the fields are stored in a..f order at 8 bytes
  // each.
  EXPECT_EQ(hex(Bytes(stored.begin() + 8, stored.begin() + 16)), "00 00 00 00 00 00 04 C0");
  AQuickMatrix back;
  int after = 0;
  loadBytes(stored, [&](AArchive& ar) { ar >> back >> after; });
  expectExactly(back, m);
  // EXPECT_EQ cannot tell -0.0 from 0.0, so the sign of d is checked here.
  EXPECT_TRUE(std::signbit(back.d));
  EXPECT_EQ(after, 77);

  // A cut record raises end of file and leaves the matrix as it was.
  AQuickMatrix kept = kDirty;
  EXPECT_EQ(archiveCause([&] {
              // 40 bytes hold only five of the six doubles, so reading the sixth runs past the
              // end.
              loadBytes(Bytes(stored.begin(), stored.begin() + 40),
                        [&](AArchive& ar) { ar >> kept; });
            }),
            CArchiveException::endOfFile);
  expectExactly(kept, kDirty);
}

}  // namespace

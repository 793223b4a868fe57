// Tests of the implicit line: coefficients from points, axis-parallel answers at the tolerance,
// intersections and parallels, bisectors and normals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "zrutil/geometry/AFLine.h"

namespace {

// The answer Get_x and Get_y are expected to give when the line is too close to axis-parallel to
// solve for the asked coordinate.
constexpr double kHuge = std::numeric_limits<double>::max();

// Residual of p in a*x + b*y = c: it is zero when p is on the line. For the line through (1,2) and
// (4,6), a = 4 and b = -3, so c must be 4*1 - 3*2 = -2.
double onLine(const AFLine& l, const AFPoint& p) {
  return l.a * p.x + l.b * p.y - l.c;
}

TEST(AFLine, ThroughTwoPointsHoldsBoth) {
  const AFPoint rows[][2] = {
      {{1, 2}, {4, 6}}, {{-3, 0.5}, {-3, 7}}, {{0, 5}, {9, 5}}, {{2.5, -1}, {-4, 3.25}}};
  for (const auto& row : rows) {
    const AFLine l(row[0], row[1]);
    // a is the rise and b is minus the run. For (1,2) to (4,6) that gives a = 6 - 2 = 4 and b = 1
    // - 4 = -3.
    EXPECT_EQ(l.a, row[1].y - row[0].y);
    EXPECT_EQ(l.b, row[0].x - row[1].x);
    EXPECT_NEAR(onLine(l, row[0]), 0, 1e-12);
    EXPECT_NEAR(onLine(l, row[1]), 0, 1e-12);
  }
  const AFLine zero;
  EXPECT_EQ(zero.a, 0);
  EXPECT_EQ(zero.b, 0);
  EXPECT_EQ(zero.c, 0);
  AFLine copy;
  copy = AFLine(1, 2, 3);
  EXPECT_EQ(copy.a, 1);
  EXPECT_EQ(copy.b, 2);
  EXPECT_EQ(copy.c, 3);
}

// Get_x(y) solves x = (c - b*y)/a, and Get_y(x) solves y = (c - a*x)/b. For AFLine(2,4,8) these
// give (8 - 4)/2 = 2 and (8 - 2)/4 = 1.5. A coefficient whose magnitude is below 1e-5 gives kHuge
// instead, on either sign. 1.1e-5 is just above that limit and still divides.
TEST(AFLine, AxisParallelLinesAnswerTheLargestDouble) {
  const struct {
    AFLine line;
    double arg, x, y;  // Get_x(arg), Get_y(arg)
  } rows[] = {
      {AFLine(2, 4, 8), 1, 2, 1.5},
      {AFLine(0.9e-5, 1, 3), 2, kHuge, 3 - 2 * 0.9e-5},  // a below the tolerance
      {AFLine(-0.9e-5, 1, 3), 2, kHuge, 3 + 2 * 0.9e-5},
      {AFLine(1.1e-5, 1, 0), 0, 0, 0},  // just above it
      {AFLine(1, 0.9e-5, 3), 2, 3 - 2 * 0.9e-5, kHuge},
      {AFLine(1, -1.1e-5, 1), 1, 1 + 1.1e-5, 0},
  };
  for (const auto& row : rows) {
    EXPECT_DOUBLE_EQ(row.line.Get_x(row.arg), row.x) << row.line.a;
    EXPECT_DOUBLE_EQ(row.line.Get_y(row.arg), row.y) << row.line.b;
  }
}

// The expected angle is atan2(b, -a). For example, (1,1) gives atan2(1,-1) = 3*pi/4, and (1,0)
// gives pi.
TEST(AFLine, AngleIsThatOfMinusAAndB) {
  using std::numbers::pi;
  const struct {
    AFLine line;
    double angle;
  } rows[] = {
      {AFLine(-1, 0, 5), 0},
      {AFLine(0, 1, 5), pi / 2},
      {AFLine(1, 0, 5), pi},
      {AFLine(0, -1, 5), -pi / 2},
      {AFLine(1, 1, 0), 3 * pi / 4},
      {AFLine(AFPoint(0, 0), AFPoint(1, 0)), -pi / 2},  // a = 0, b = -1
  };
  for (const auto& row : rows) {
    EXPECT_NEAR(row.line.GetAngle(), row.angle, 1e-12) << row.line.a << ' ' << row.line.b;
  }
}

// Parallel lines are decided by the determinant a1*b2 - a2*b1 against 1e-5, not by the
// coefficients alone. For (1,0,1) and (0,1.1e-5,2) the determinant is 1.1e-5, so y = 2/1.1e-5,
// about 181818.
TEST(AFLine, IntersectionAndParallelsAtTheTolerance) {
  const struct {
    AFLine l1, l2;
    int result;
    double x, y;
  } rows[] = {
      {AFLine(AFPoint(0, 0), AFPoint(1, 1)), AFLine(1, 0, 2), 1, 2, 2},
      {AFLine(1, 1, 4), AFLine(1, -1, 0), 1, 2, 2},
      {AFLine(1, 2, 3), AFLine(2, 4, 7), 0, 0, 0},  // parallel
      {AFLine(1, 2, 3), AFLine(1, 2, 3), 0, 0, 0},  // the same line
      {AFLine(1, 0, 1), AFLine(0.9e-5, 1, 2), 1, 1, 2 - 0.9e-5},
      {AFLine(1, 0, 1), AFLine(0, 0.9e-5, 2), 0, 0, 0},  // determinant just below 1e-5
      {AFLine(1, 0, 1), AFLine(0, 1.1e-5, 2), 1, 1, 2 / 1.1e-5},
  };
  for (const auto& row : rows) {
    // A sentinel shows whether Intersect wrote to out. A result of 0 must leave out unchanged.
    AFPoint out(-99, -99);
    EXPECT_EQ(row.l1.Intersect(row.l2, out), row.result) << row.l2.a << ' ' << row.l2.b;
    if (row.result) {
      // The tolerance is relative, because y can reach about 1.8e5 in the near-parallel row.
      EXPECT_NEAR(out.x, row.x, 1e-9 * std::fabs(row.x) + 1e-12);
      EXPECT_NEAR(out.y, row.y, 1e-9 * std::fabs(row.y) + 1e-12);
    } else {
      EXPECT_EQ(out.x, -99);  // untouched
      EXPECT_EQ(out.y, -99);
    }
  }
}

TEST(AFLine, BisectorAndNormal) {
  const AFPoint pairs[][2] = {{{0, 0}, {4, 2}}, {{-1, 3}, {5, 3}}, {{2, -2}, {2, 6}}};
  for (const auto& pair : pairs) {
    // The non-zero start values show that MakeEquDistant replaces every coefficient rather than
    // adjusting them.
    AFLine bisector(7, 7, 7);
    bisector.MakeEquDistant(pair[0], pair[1]);
    const AFPoint mid((pair[0].x + pair[1].x) / 2, (pair[0].y + pair[1].y) / 2);
    EXPECT_NEAR(onLine(bisector, mid), 0, 1e-12);
    // Perpendicular to the segment: its normal (a, b) runs along the segment.
    const double dx = pair[1].x - pair[0].x;
    const double dy = pair[1].y - pair[0].y;
    // A zero cross product means the normal (a, b) is parallel to the segment (dx, dy), so the
    // line itself is perpendicular to the segment.
    EXPECT_NEAR(bisector.a * dy - bisector.b * dx, 0, 1e-12);
  }

  // The points give a = 4 and b = -2. After MakeNormal through (3,-1), c = 2*3 + 4*(-1) = 2.
  AFLine line(AFPoint(0, 1), AFPoint(2, 5));  // direction (2, 4)
  const AFPoint p(3, -1);
  line.MakeNormal(p);
  EXPECT_NEAR(onLine(line, p), 0, 1e-12);
  EXPECT_EQ(line.a, 2);  // minus the old b
  EXPECT_EQ(line.b, 4);  // the old a
  EXPECT_EQ(line.c, 2);
  AFPoint foot;
  ASSERT_EQ(line.Intersect(AFLine(AFPoint(0, 1), AFPoint(2, 5)), foot), 1);
  // p to its foot is perpendicular to the original direction.
  EXPECT_NEAR((foot.x - p.x) * 2 + (foot.y - p.y) * 4, 0, 1e-12);
}

}  // namespace

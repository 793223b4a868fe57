// Tests of the double rectangle: constructors and conversions, the half-open and tolerance
// rules of its predicates, intersection and union at shared edges and corners, and corners.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zrutil/geometry/AFRect.h"

namespace {

// Edges are listed as left, top, right, bottom, the same order as the four-value constructor, so
// each table row reads like constructor arguments.
struct Box {
  double l, t, r, b;
};

// Compares edges exactly. It takes the base template so that rectangles built from a RECT pointer
// can be checked too.
void expectRect(const ABaseRect<double>& rect, Box want) {
  EXPECT_EQ(rect.left, want.l);
  EXPECT_EQ(rect.top, want.t);
  EXPECT_EQ(rect.right, want.r);
  EXPECT_EQ(rect.bottom, want.b);
}

AFRect make(Box b) {
  return AFRect(b.l, b.t, b.r, b.b);
}

TEST(AFRect, ConstructorsKeepArgumentOrderWithoutNormalising) {
  expectRect(AFRect(), {0, 0, 0, 0});
  expectRect(AFRect(5, 6, 1, 2), {5, 6, 1, 2});
  expectRect(AFRect(AFPoint(3, 4), AFPoint(-1, -2)), {3, 4, -1, -2});
  // Width and height are added to the point: right = 1 + 3.5 = 4.5 and bottom = 2 - 4 = -2. A
  // negative height is kept as it is.
  expectRect(AFRect(AFPoint(1, 2), 3.5, -4), {1, 2, 4.5, -2});
  // Both int extremes are exactly representable as doubles.
  expectRect(AFRect(ARect(-7, 8, 2147483647, -2147483647 - 1)),
             {-7, 8, 2147483647.0, -2147483648.0});
  const RECT raw{1, 2, 3, 4};
  expectRect(AFRect(raw), {1, 2, 3, 4});
  RECT mutableRaw{-1, -2, -3, -4};
  expectRect(ABaseRect<double>(&mutableRaw), {-1, -2, -3, -4});
  // A null RECT pointer gives the all-zero rectangle.
  expectRect(ABaseRect<double>(static_cast<RECT*>(nullptr)), {0, 0, 0, 0});

  AFRect copy(AFRect(1, 2, 3, 4));
  AFRect assigned;
  assigned = copy;
  expectRect(assigned, {1, 2, 3, 4});
  AFRect copied;
  copied.CopyRect(AFRect(9, 8, 7, 6));
  expectRect(copied, {9, 8, 7, 6});
}

// Each edge truncates toward zero and clamps to the int range. For example, 2147483647.9 becomes
// 2147483647, 1e12 becomes INT_MAX, NaN becomes 0, and the infinities become the int limits.
TEST(AFRect, ConversionToRectTruncatesTowardZeroAndClamps) {
  const double big = 1e12;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    Box in;
    RECT want;
  } rows[] = {
      {{1.9, -1.9, 2.5, -2.5}, {1, -1, 2, -2}},
      {{-0.999, 0.999, 0, -0.0}, {0, 0, 0, 0}},
      {{2147483647.9, -2147483648.9, big, -big},
       {2147483647, -2147483647 - 1, 2147483647, -2147483647 - 1}},
      {{nan, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 3},
       {0, 2147483647, -2147483647 - 1, 3}},
  };
  for (const auto& row : rows) {
    const RECT got = make(row.in);
    EXPECT_EQ(got.left, row.want.left) << row.in.l;
    EXPECT_EQ(got.top, row.want.top) << row.in.t;
    EXPECT_EQ(got.right, row.want.right) << row.in.r;
    EXPECT_EQ(got.bottom, row.want.bottom) << row.in.b;
  }
}

TEST(AFRect, SettersSizesAndMoves) {
  AFRect r;
  // Four values are stored in the order given, so Width() = 2 - 4 = -2.
  r.SetRect(4, 3, 2, 1);
  expectRect(r, {4, 3, 2, 1});  // stored as given
  EXPECT_EQ(r.Width(), -2);
  EXPECT_EQ(r.Height(), -2);
  // Two points are sorted into minimum and maximum corners: (4,1) and (2,3) give left 2, top 1,
  // right 4, bottom 3.
  r.SetRect(AFPoint(4, 1), AFPoint(2, 3));
  expectRect(r, {2, 1, 4, 3});  // normalised from the points
  // Width(10) sets right to left + 10 = 12. Height(-1) sets bottom to top - 1 = 0.
  r.Width(10);
  r.Height(-1);
  expectRect(r, {2, 1, 12, 0});
  r.NormalizeRect();
  expectRect(r, {2, 0, 12, 1});
  // InflateRect moves each pair of edges apart by the amount given: left goes to 2 - 1 = 1 and
  // right to 13. A negative amount shrinks the rectangle: top goes to 0.25 and bottom to 0.75.
  r.InflateRect(1, -0.25);
  expectRect(r, {1, 0.25, 13, 0.75});
  r.OffsetRect(-1, 2);
  expectRect(r, {0, 2.25, 12, 2.75});
  r.OffsetRect(AFPoint(0.5, -2.25));
  expectRect(r, {0.5, 0, 12.5, 0.5});
  r.SetRectEmpty();
  expectRect(r, {0, 0, 0, 0});
}

// A rectangle is empty only when width and height are both zero or negative. {5,0,0,1} has width
// -5 but height 1, so it is not empty.
TEST(AFRect, EmptinessNeedsBothDirections) {
  const struct {
    Box r;
    bool empty;
  } rows[] = {
      {{0, 0, 0, 0}, true},  {{0, 0, 0, 5}, false}, {{0, 0, 5, 0}, false}, {{5, 5, 0, 0}, true},
      {{0, 0, 1, 1}, false}, {{5, 0, 0, 1}, false}, {{0, 1, 1, 0}, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(make(row.r).IsRectEmpty(), row.empty)
        << row.r.l << ' ' << row.r.t << ' ' << row.r.r << ' ' << row.r.b;
  }
}

// Left and top are inclusive, while right and bottom are exclusive, so (0,0) is inside but (10,2)
// and (5,5) are not.
TEST(AFRect, PointTestIsHalfOpen) {
  const AFRect r(0, 0, 10, 5);
  const struct {
    double x, y;
    bool inside;
  } rows[] = {
      {0, 0, true},  {5, 2, true},       {9.999, 4.999, true}, {10, 2, false},
      {5, 5, false}, {-1e-12, 2, false}, {0, 4.9, true},       {10, 5, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(r.PtInRect(AFPoint(row.x, row.y)), row.inside) << row.x << ',' << row.y;
  }
}

// Each inner edge may pass the outer edge by at most tol. {0,0,10,10.75} has its bottom past 10 +
// 0.5, so it is outside. An empty inner rectangle is outside even when tol is huge.
TEST(AFRect, RectInRectAllowsTheToleranceOnEachSide) {
  const AFRect outer(0, 0, 10, 10);
  const struct {
    Box inner;
    double tol;
    bool inside;
  } rows[] = {
      {{0, 0, 10, 10}, 0, true},        {{-0.5, 0, 10, 10}, 0.5, true},
      {{-0.5, 0, 10, 10}, 0.25, false}, {{0, 0, 10.5, 10}, 0.5, true},
      {{0, -0.5, 10, 10.5}, 0.5, true}, {{0, 0, 10, 10.75}, 0.5, false},
      {{2, 2, 2, 2}, 100, false},  // empty: never inside
      {{2, 2, 2, 3}, 0, true},     // zero width is not empty
      {{-20, -20, 20, 20}, 0, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(make(row.inner).RectInRect(outer, row.tol), row.inside)
        << row.inner.l << ' ' << row.inner.t << ' ' << row.inner.r << ' ' << row.inner.b << " tol "
        << row.tol;
  }
}

// Touching along an edge returns 1 and gives a result of zero width or zero height. Touching only
// at a corner returns 0 and zeroes the target, which is why the start values of 7 are not
// expected. The &= operator must give the same rectangle.
TEST(AFRect, IntersectionCountsSharedEdgesButNotCorners) {
  const struct {
    Box r1, r2;
    int result;
    Box want;
  } rows[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}, 1, {5, 5, 10, 10}},
      {{0, 0, 10, 10}, {2, 3, 4, 5}, 1, {2, 3, 4, 5}},
      {{0, 0, 10, 10}, {10, 2, 20, 8}, 1, {10, 2, 10, 8}},  // shared edge: zero width
      {{0, 0, 10, 10}, {3, 10, 7, 20}, 1, {3, 10, 7, 10}},  // shared edge: zero height
      {{0, 0, 10, 10}, {10, 10, 20, 20}, 0, {0, 0, 0, 0}},  // shared corner only
      {{0, 0, 10, 10}, {11, 0, 20, 10}, 0, {0, 0, 0, 0}},   // apart
      {{1, 1, 9, 9}, {1, 1, 9, 9}, 1, {1, 1, 9, 9}},
  };
  for (const auto& row : rows) {
    AFRect r(7, 7, 7, 7);
    EXPECT_EQ(r.IntersectRect(make(row.r1), make(row.r2)), row.result) << row.r2.l;
    expectRect(r, row.want);
    AFRect inPlace = make(row.r1);
    inPlace &= make(row.r2);
    expectRect(inPlace, row.want);
  }
}

// UnionRect returns 1 in every case. An empty operand is skipped. When both are empty, the second
// is copied unchanged, even though it is inverted.
TEST(AFRect, UnionLeavesOutEmptyRectangles) {
  const struct {
    Box r1, r2;
    Box want;
  } rows[] = {
      {{0, 0, 1, 1}, {5, -2, 6, 3}, {0, -2, 6, 3}},
      {{5, 5, 5, 5}, {1, 2, 3, 4}, {1, 2, 3, 4}},  // empty first: the second
      {{1, 2, 3, 4}, {9, 9, 0, 0}, {1, 2, 3, 4}},  // empty second: the first
      {{5, 5, 5, 5}, {9, 9, 0, 0}, {9, 9, 0, 0}},  // both empty: the second, as it is
      {{0, 0, 0, 5}, {3, 3, 4, 4}, {0, 0, 4, 5}},  // zero width still counts
  };
  for (const auto& row : rows) {
    AFRect r;
    EXPECT_EQ(r.UnionRect(make(row.r1), make(row.r2)), 1);
    expectRect(r, row.want);
    AFRect inPlace = make(row.r1);
    inPlace |= make(row.r2);
    expectRect(inPlace, row.want);
  }
}

// The default rectangle is empty, yet its origin is still part of the result, so the first point
// gives {0,0,3,4} rather than a single point.
TEST(AFRect, ExpandingByPointsIncludesTheOriginOfAnEmptyRectangle) {
  AFRect r;
  EXPECT_EQ(r.Expand(AFPoint(3, 4)), 1);
  expectRect(r, {0, 0, 3, 4});
  r |= AFPoint(-1, 2);
  expectRect(r, {-1, 0, 3, 4});
  r |= AFPoint(1, -6);
  expectRect(r, {-1, -6, 3, 4});
}

// Every edge must differ by strictly less than 1e-5. A gap of 0.9e-5 is equal and 1.1e-5 is not.
// Comparisons involving NaN fail, so a rectangle containing NaN never equals itself.
TEST(AFRect, EqualityToleranceIsStrict) {
  const AFRect base(1, 2, 3, 4);
  const struct {
    Box other;
    bool equal;
  } rows[] = {
      {{1, 2, 3, 4}, true},
      {{1 + 0.9e-5, 2, 3, 4}, true},
      {{1, 2 - 0.9e-5, 3 + 0.9e-5, 4 - 0.9e-5}, true},
      {{1 + 1.1e-5, 2, 3, 4}, false},
      {{1, 2, 3, 4 - 1.1e-5}, false},
      {{1, 2, 3 + 1e-3, 4}, false},
  };
  for (const auto& row : rows) {
    const AFRect other = make(row.other);
    EXPECT_EQ(base.EqualRect(other), row.equal) << row.other.l << ' ' << row.other.b;
    EXPECT_EQ(base == other, row.equal);
    EXPECT_EQ(base != other, !row.equal);
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(AFRect(nan, 0, 0, 0) == AFRect(nan, 0, 0, 0));
}

// Both rectangles grow by tol and are then tested like IntersectRect. With r.right at 10 and
// other.left at 10.5, a tol of 0.25 meets exactly at 10.25 (an edge, so close), while 0.2 leaves a
// gap. Corners meeting at a single point are not close.
TEST(AFRect, CloseToRectMeetsWithinTwiceTheTolerance) {
  const AFRect r(0, 0, 10, 10);
  const struct {
    Box other;
    double tol;
    int close;
  } rows[] = {
      {{10.5, 0, 20, 10}, 0.25, 1},  // grown edges meet: a shared edge counts
      {{10.5, 0, 20, 10}, 0.2, 0},
      {{10.5, 10.5, 20, 20}, 0.25, 0},  // grown corners meet in a single point
      {{10.5, 10.5, 20, 20}, 0.3, 1},
      {{2, 2, 3, 3}, 0, 1},
      {{10, 10, 20, 20}, 0, 0},
  };
  for (const auto& row : rows) {
    const AFRect other = make(row.other);
    EXPECT_EQ(r.CloseToRect(other, row.tol), row.close) << row.other.l << " tol " << row.tol;
    EXPECT_EQ(other.CloseToRect(r, row.tol), row.close);
  }
  // CloseToRect must not change the rectangle it is called on.
  AFRect unchanged(0, 0, 10, 10);
  unchanged.CloseToRect(AFRect(50, 50, 60, 60), 1);
  expectRect(unchanged, {0, 0, 10, 10});
}

// Corners run left-top, left-bottom, right-bottom, right-top. Any index outside 0 to 3 gives
// (0,0). The midpoint is the average of the edges: (3,5).
TEST(AFRect, NamedPointsAndCorners) {
  const AFRect r(1, 2, 5, 8);
  const struct {
    AFPoint got;
    double x, y;
  } rows[] = {
      {r.getMinPt(), 1, 2},     {r.getMaxPt(), 5, 8},     {r.getMidPt(), 3, 5},
      {r.getCornerPt(0), 1, 2}, {r.getCornerPt(1), 1, 8}, {r.getCornerPt(2), 5, 8},
      {r.getCornerPt(3), 5, 2}, {r.getCornerPt(4), 0, 0}, {r.getCornerPt(-1), 0, 0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.got.x, row.x);
    EXPECT_EQ(row.got.y, row.y);
  }
}

}  // namespace

// Tests of the polyline and the smoothed polyline: interpolation and its exact-point rule,
// clamping, the rounded corners (which points get one, their extent and shape), the smoothness
// handles and the shared handle length, copies keyed to their own points, and that no point set
// makes either curve give a NaN or infinite value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "zrutil/curves/KXSplineCubic.h"
#include "zrutil/curves/KXSplineLine.h"
#include "zrutil/curves/KXSplineLineSmooth.h"

namespace {

struct P {
  double x, y, s;
};

std::vector<KXSplinePoint> toPoints(const std::vector<P>& pts) {
  std::vector<KXSplinePoint> v;
  for (const P& p : pts) {
    v.emplace_back(p.x, p.y, true, true);
    v.back().SetSmoothness(p.s);
  }
  return v;
}

// Restores the shared handle length when a test ends.
class OffsetGuard {
 public:
  OffsetGuard() : saved_(KXSplineLineSmooth::offset) {}
  ~OffsetGuard() { KXSplineLineSmooth::offset = saved_; }

 private:
  double saved_;
};

double dist(const KXFPoint& a, const KXFPoint& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

TEST(KXSplineLine, InterpolatesClampsAndAnswersExactPointsUnclamped) {
  const std::vector<P> diagonal = {{0, 0, 0}, {1, 1, 0}};
  const std::vector<P> spike = {{0, 0, 0}, {0.5, 1.5, 0}, {1, 0, 0}};
  const std::vector<P> steep = {{0, -2, 0}, {1, 2, 0}};
  const struct {
    const std::vector<P>* set;
    double maxValue, minValue, x, expected;
  } rows[] = {
      {&diagonal, 1, 0, 0.25, 0.25},   {&diagonal, 1, 0, 1.0, 1.0},
      {&diagonal, 1, 0, 0.0, 0.0},     {&diagonal, 1, 0, -0.01, 0.0},  // outside the x range
      {&diagonal, 1, 0, 1.01, 0.0},                                    //
      {&diagonal, 0.5, 0.3, 0.9, 0.5},                                 // clamped above
      {&diagonal, 0.5, 0.3, 0.1, 0.3},                                 // clamped below
      {&spike, 1, 0, 0.4, 1.0},                                        // 1.2 clamped
      {&spike, 1, 0, 0.5, 1.5},    // exactly on a point: its y, unclamped
      {&spike, 1, 0, 0.1, 0.3},    //
      {&steep, 1, -1, 0.1, -1.0},  // -1.0 is a bound like any other
      {&steep, 1, -1, 0.6, 0.4},   //
      {&steep, -1, 0, 0.9, 0.0},   // max -1 below min 0: the minimum wins
  };
  for (const auto& r : rows) {
    KXSplineLine line;
    line.SetPoints(toPoints(*r.set));
    line.SetMaxValue(r.maxValue);
    line.SetMinValue(r.minValue);
    EXPECT_NEAR(line.GetValue(r.x), r.expected, 1e-15)
        << "x=" << r.x << " range " << r.minValue << ".." << r.maxValue;
    const float xf = static_cast<float>(r.x);
    EXPECT_EQ(line.GetValue(xf), static_cast<float>(line.GetValue(static_cast<double>(xf))));
  }

  KXSplineLine empty;
  EXPECT_EQ(empty.GetValue(0.0), 0.0);
  KXSplineLine one;
  one.AddPoint(KXSplinePoint(0.5, 0.7, true, true));
  EXPECT_EQ(one.GetValue(0.5), 0.7);
  EXPECT_EQ(one.GetValue(0.6), 0.0);
}

TEST(KXSplineLine, CopyKeepsDefaultRangeAssignmentTakesTheMaximum) {
  KXSplineLine src;
  src.SetPoints(toPoints({{0, 0, 0}, {1, 1, 0}}));
  src.SetMaxValue(0.6);
  src.SetMinValue(0.2);
  KXSplineLine copy(src);
  KXSplineLine assigned;
  assigned = src;
  EXPECT_EQ(copy.GetValue(0.9), 0.9);
  EXPECT_EQ(copy.GetValue(0.1), 0.1);
  EXPECT_EQ(assigned.GetValue(0.9), 0.6);
  EXPECT_EQ(assigned.GetValue(0.1), 0.1);
}

// A peak at (0.5, 1) between (0, 0) and (1, 0): the arc of smoothness s runs from
// x = 0.5 - s / 4 to 0.5 + s / 4 (a quarter of the leg, projected, at s = 1), starts and ends on
// the legs and has its top at y = 1 - s / 4.
TEST(KXSplineLineSmooth, RoundedCornerExtentAndShape) {
  const double rows[] = {0.2, 0.5, 1.0};
  for (double s : rows) {
    KXSplineLineSmooth curve;
    curve.SetPoints(toPoints({{0, 0, 0}, {0.5, 1, s}, {1, 0, 0}}));
    ASSERT_EQ(curve.GetBezierCurves().size(), 1u) << s;
    double lo = 0, hi = 0;
    ASSERT_TRUE(curve.CheckBezierSegment(0.5, lo, hi));
    EXPECT_NEAR(lo, 0.5 - s / 4, 1e-12) << s;
    EXPECT_NEAR(hi, 0.5 + s / 4, 1e-12) << s;
    EXPECT_FALSE(curve.CheckBezierSegment(lo - 0.01, lo, hi));
    EXPECT_EQ(curve.GetMin(), 0.0);
    EXPECT_EQ(curve.GetMax(), 1.0);

    // The control x is the middle of the arc, so x is linear in t and the arc is
    // y(t) = (1-t)^2 ya + 2 (1-t) t + t^2 ya with ya = 2 * (0.5 - s / 4).
    const double a = 0.5 - s / 4;
    const double ya = 2 * a;
    auto arcY = [&](double t) { return (1 - t) * (1 - t) * ya + 2 * (1 - t) * t + t * t * ya; };
    EXPECT_NEAR(curve.GetValue(0.5), 1 - s / 4, 1e-9) << s;
    for (int i = 0; i <= 100; ++i) {
      const double t = i / 100.0;
      // Between the 21 samples the polyline is within a chord's sag of the arc.
      EXPECT_NEAR(curve.GetValue(a + t * s / 2), arcY(t), 2e-3) << s << " t=" << t;
    }
    // Outside the arc the plain polyline answers.
    EXPECT_NEAR(curve.GetValue(a / 2), a, 1e-15);
    EXPECT_NEAR(curve.GetValue(1 - a / 2), a, 1e-15);
  }
}

TEST(KXSplineLineSmooth, WhichPointsGetAnArc) {
  const struct {
    const char* what;
    std::vector<P> points;
    size_t arcs;
    double domainMin, domainMax;
  } rows[] = {
      {"smoothness 0 keeps the corner", {{0, 0, 0}, {0.5, 1, 0}, {1, 0, 0}}, 0, 0.0, 1.0},
      {"end points on the borders", {{0, 0, 1}, {0.5, 1, 0}, {1, 0, 1}}, 0, 0.0, 1.0},
      {"a single point", {{0.5, 0.5, 1}}, 0, 0.5, 0.5},
      // An end point inside the square is rounded toward the border: half its distance to it.
      {"first point inside", {{0.2, 0.5, 1}, {1, 1, 0}}, 1, 0.1, 1.0},
      {"last point inside", {{0, 0, 0}, {0.8, 0.5, 1}}, 1, 0.0, 0.9},
      {"every corner", {{0, 0, 1}, {0.3, 0.6, 1}, {0.6, 0.2, 0.5}, {1, 1, 1}}, 2, 0.0, 1.0},
  };
  for (const auto& r : rows) {
    KXSplineLineSmooth curve;
    curve.SetPoints(toPoints(r.points));
    EXPECT_EQ(curve.GetBezierCurves().size(), r.arcs) << r.what;
    EXPECT_NEAR(curve.GetMin(), r.domainMin, 1e-12) << r.what;
    EXPECT_NEAR(curve.GetMax(), r.domainMax, 1e-12) << r.what;
  }

  // With smoothness 0 everywhere the curve is the polyline.
  KXSplineLineSmooth sharp;
  sharp.SetPoints(toPoints({{0, 0, 0}, {0.5, 1, 0}, {1, 0, 0}}));
  KXSplineLine line;
  line.SetPoints(toPoints({{0, 0, 0}, {0.5, 1, 0}, {1, 0, 0}}));
  for (int i = 0; i <= 100; ++i) EXPECT_EQ(sharp.GetValue(i / 100.0), line.GetValue(i / 100.0));
  EXPECT_EQ(sharp.GetValue(0.5), 1.0);

  // Beyond an end point the arc starts from y = 0 at the widened domain's edge.
  KXSplineLineSmooth inside;
  inside.SetPoints(toPoints({{0.2, 0.5, 1}, {1, 1, 0}}));
  EXPECT_NEAR(inside.GetValue(0.1), 0.0, 1e-12);
  EXPECT_GT(inside.GetValue(0.15), 0.0);
  EXPECT_EQ(inside.GetValue(0.05), 0.0);  // outside the domain
}

TEST(KXSplineLineSmooth, ArcsKeepTheInnerRangeTheRestTheCurvesOwn) {
  KXSplineLineSmooth curve;
  curve.SetMaxValue(0.3);
  curve.SetPoints(toPoints({{0, 0, 0}, {0.5, 1, 1}, {1, 0, 0}}));
  // The arc runs from (0.25, 0.3) over (0.5, 1) to (0.75, 0.3): its ends are clamped polyline
  // values, its top is not clamped by the curve's maximum.
  EXPECT_NEAR(curve.GetValue(0.5), 0.25 * 0.3 + 0.5 * 1 + 0.25 * 0.3, 1e-9);
  EXPECT_EQ(curve.GetValue(0.2), 0.3);
  EXPECT_NEAR(curve.GetValue(0.1), 0.2, 1e-15);
}

// The handle points from the corner along the bisector of its two legs, or, for a point on the
// line of its neighbours, a quarter turn counter-clockwise from the leg toward the right.
KXFPoint expectedDirection(const KXFPoint& a, const KXFPoint& p, const KXFPoint& b) {
  const double la = dist(a, p), lb = dist(b, p);
  const double sx = (a.x - p.x) / la + (b.x - p.x) / lb;
  const double sy = (a.y - p.y) / la + (b.y - p.y) / lb;
  const double n = std::hypot(sx, sy);
  if (n < 1e-9) return KXFPoint((p.y - b.y) / lb, (b.x - p.x) / lb);
  return KXFPoint(sx / n, sy / n);
}

TEST(KXSplineLineSmooth, HandlesFollowTheCornerAndTheOffset) {
  OffsetGuard guard;
  const struct {
    const char* what;
    KXFPoint a, p, b;
  } rows[] = {
      {"peak", {0, 0}, {0.5, 1}, {1, 0}},
      {"valley", {0, 1}, {0.5, 0}, {1, 1}},
      {"on a line", {0, 0}, {0.5, 0.5}, {1, 1}},
      {"level line", {0, 0.4}, {0.5, 0.4}, {1, 0.4}},
      {"leaning peak", {0, 0}, {0.3, 0.6}, {1, 0}},
      {"leaning valley", {0.1, 0.9}, {0.7, 0.2}, {0.9, 0.5}},
      {"rising step", {0, 0}, {0.4, 0.7}, {1, 0.9}},
  };
  for (const auto& r : rows) {
    const double s = 0.25;
    KXSplineLineSmooth curve;
    curve.SetPoints(toPoints({{r.a.x, r.a.y, 0}, {r.p.x, r.p.y, s}, {r.b.x, r.b.y, 0}}));
    ControlPoint cp;
    ASSERT_TRUE(curve.GetControlPointPosition(curve.GetPoint(1), cp)) << r.what;
    const KXFPoint u = expectedDirection(r.a, r.p, r.b);
    const double o = KXSplineLineSmooth::offset;
    EXPECT_NEAR(cp.inner.x, r.p.x + o * u.x, 1e-9) << r.what;
    EXPECT_NEAR(cp.inner.y, r.p.y + o * u.y, 1e-9) << r.what;
    EXPECT_NEAR(cp.outer.x, r.p.x + 2 * o * u.x, 1e-9) << r.what;
    EXPECT_NEAR(cp.outer.y, r.p.y + 2 * o * u.y, 1e-9) << r.what;
    EXPECT_NEAR(cp.handle.x, r.p.x + (1 + s) * o * u.x, 1e-9) << r.what;
    EXPECT_NEAR(cp.handle.y, r.p.y + (1 + s) * o * u.y, 1e-9) << r.what;
  }

  // A changed offset applies to the handles computed afterwards.
  KXSplineLineSmooth curve;
  curve.SetPoints(toPoints({{0, 0, 0}, {0.5, 1, 0.5}, {1, 0, 0}}));
  KXSplineLineSmooth::offset = 0.2;
  ControlPoint cp;
  ASSERT_TRUE(curve.GetControlPointPosition(curve.GetPoint(1), cp));
  EXPECT_NEAR(cp.inner.y, 1 - 0.08, 1e-12);
  curve.RecalcSpline();
  ASSERT_TRUE(curve.GetControlPointPosition(curve.GetPoint(1), cp));
  EXPECT_NEAR(cp.inner.y, 1 - 0.2, 1e-12);
  EXPECT_NEAR(cp.outer.y, 1 - 0.4, 1e-12);
  EXPECT_NEAR(cp.handle.y, 1 - 0.3, 1e-12);
}

TEST(KXSplineLineSmooth, WhichPointsGetAHandle) {
  const struct {
    const char* what;
    std::vector<P> points;
    std::vector<bool> has;
  } rows[] = {
      {"ends at the borders", {{0, 0, 0}, {0.5, 1, 0}, {1, 0, 0}}, {false, true, false}},
      {"ends 0.1 inside", {{0.1, 0, 0}, {0.5, 1, 0}, {0.9, 0, 0}}, {true, true, true}},
      {"ends just short of 0.1", {{0.09, 0, 0}, {0.5, 1, 0}, {0.91, 0, 0}}, {false, true, false}},
      {"a single point", {{0.5, 0.5, 1}}, {false}},
  };
  for (const auto& r : rows) {
    KXSplineLineSmooth curve;
    curve.SetPoints(toPoints(r.points));
    for (size_t i = 0; i < r.has.size(); ++i) {
      ControlPoint cp;
      EXPECT_EQ(curve.GetControlPointPosition(curve.GetPoint(static_cast<int>(i)), cp), r.has[i])
          << r.what << " point " << i;
    }
  }
  KXSplineLineSmooth curve;
  ControlPoint cp;
  EXPECT_FALSE(curve.GetControlPointPosition(nullptr, cp));
}

TEST(KXSplineLineSmooth, CopiesDeriveTheirDataFromTheirOwnPoints) {
  const std::vector<P> pts = {{0, 0, 0}, {0.3, 0.6, 0.8}, {0.6, 0.2, 0.5}, {1, 1, 0}};
  auto src = std::make_unique<KXSplineLineSmooth>();
  src->SetMaxValue(0.5);
  src->SetPoints(toPoints(pts));
  std::vector<double> expected;
  for (int i = 0; i <= 100; ++i) expected.push_back(src->GetValue(i / 100.0));
  ControlPoint srcHandle;
  ASSERT_TRUE(src->GetControlPointPosition(src->GetPoint(1), srcHandle));

  KXSplineLineSmooth assigned;
  assigned.SetPoints(toPoints({{0, 1, 0}, {1, 0, 0}}));
  assigned = *src;
  KXSplineLineSmooth copied(*src);
  ControlPoint cp;
  EXPECT_FALSE(assigned.GetControlPointPosition(src->GetPoint(1), cp));  // not its points
  KXSplinePoint* srcPoint = src->GetPoint(1);
  src.reset();

  EXPECT_EQ(assigned.GetMaxValue(), 0.5);
  EXPECT_EQ(copied.GetMaxValue(), 1.0);
  for (KXSplineLineSmooth* c : {&assigned, &copied}) {
    ASSERT_TRUE(c->GetControlPointPosition(c->GetPoint(1), cp));
    EXPECT_EQ(cp.handle.x, srcHandle.handle.x);
    EXPECT_EQ(cp.handle.y, srcHandle.handle.y);
    EXPECT_FALSE(c->GetControlPointPosition(srcPoint, cp));
    EXPECT_EQ(c->GetBezierCurves().size(), 2u);
  }
  for (int i = 0; i <= 100; ++i) EXPECT_EQ(assigned.GetValue(i / 100.0), expected[i]) << i;

  const KXSplineLineSmooth& self = assigned;
  assigned = self;
  ASSERT_TRUE(assigned.GetControlPointPosition(assigned.GetPoint(1), cp));
}

// Any point set, duplicates and points beyond the unit square included, gives finite values.
TEST(KXSplineLineSmooth, NoPointSetGivesNaNOrInfinity) {
  unsigned state = 2024;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return ((state >> 8) & 0xffff) / 65535.0;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<P> pts;
    const int n = 1 + static_cast<int>(next() * 7);
    for (int i = 0; i < n; ++i) {
      double x = next() * 1.4 - 0.2;
      if (i > 0 && next() < 0.3) x = pts.back().x;  // shared x
      if (next() < 0.1) x = next() < 0.5 ? 0.0 : 1.0;
      pts.push_back({x, next() * 1.4 - 0.2, next() < 0.3 ? 0.0 : next()});
    }
    KXSplineLineSmooth smooth;
    smooth.SetPoints(toPoints(pts));
    KXSplineLine line;
    line.SetPoints(toPoints(pts));
    KXSplineCubic cubic(toPoints(pts));
    cubic.SetMaxValue(-1.0);
    cubic.SetMinValue(-1.0);
    for (int i = -50; i <= 150; ++i) {
      const double x = i / 100.0;
      ASSERT_TRUE(std::isfinite(smooth.GetValue(x))) << "round " << round << " x=" << x;
      ASSERT_TRUE(std::isfinite(line.GetValue(x))) << "round " << round << " x=" << x;
      ASSERT_TRUE(std::isfinite(cubic.GetValue(x))) << "round " << round << " x=" << x;
    }
    for (int i = 0; i < smooth.GetPointsCount(); ++i) {
      ControlPoint cp;
      if (!smooth.GetControlPointPosition(smooth.GetPoint(i), cp)) continue;
      EXPECT_TRUE(std::isfinite(cp.handle.x) && std::isfinite(cp.handle.y)) << round;
      EXPECT_NEAR(dist(cp.inner, *smooth.GetPoint(i)), KXSplineLineSmooth::offset, 1e-9);
    }
  }
}

}  // namespace

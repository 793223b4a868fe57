// Tests of the spline model: control points, sorting and searching the point list, edits and
// the recomputation they trigger, comparisons, copy and assignment rules, snapping a point onto
// the curve, and the one-level undo record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "zrutil/curves/KXSpline.h"
#include "zrutil/curves/KXSplineCubic.h"
#include "zrutil/curves/UndoSpline.h"

namespace {

// A concrete curve y = slope * x + intercept that counts its recomputations.
class CountingSpline : public KXSpline {
 public:
  using KXSpline::KXSpline;
  CountingSpline() = default;
  CountingSpline(const CountingSpline& other) = default;
  CountingSpline& operator=(const CountingSpline& other) {
    KXSpline::operator=(other);  // the counters stay this curve's own
    return *this;
  }

  void RecalcSpline() override { ++recalcs; }
  float GetValue(const float& x) override {
    return static_cast<float>(GetValue(static_cast<double>(x)));
  }
  double GetValue(const double& x) override { return slope * x + intercept; }

  int recalcs = 0;
  double slope = 0.0;
  double intercept = 0.0;
};

KXSplinePoint pt(double x, double y) {
  return KXSplinePoint(x, y, true, true);
}

std::vector<double> xsOf(KXSpline& s) {
  std::vector<double> xs;
  for (int i = 0; i < s.GetPointsCount(); ++i) xs.push_back(s.GetPoint(i)->x);
  return xs;
}

TEST(KXSplinePoint, ConstructionFlagsSmoothnessAndComparisons) {
  const KXSplinePoint d;
  EXPECT_EQ(d.x, 0.0);
  EXPECT_EQ(d.y, 0.0);
  EXPECT_EQ(d.GetSmoothness(), 0.0);
  EXPECT_TRUE(d.CanMove());

  // Floats are widened; the horizontal flag comes first.
  const KXSplinePoint f(0.1f, 0.2f, true, false);
  EXPECT_EQ(f.x, static_cast<double>(0.1f));
  EXPECT_EQ(f.y, static_cast<double>(0.2f));
  EXPECT_TRUE(f.CanMoveHorz());
  EXPECT_FALSE(f.CanMoveVert());
  EXPECT_FALSE(f.CanMove());
  const KXSplinePoint k(KXFPoint(0.3, 0.4), false, true);
  EXPECT_FALSE(k.CanMoveHorz());
  EXPECT_TRUE(k.CanMoveVert());

  // Equality looks at the position only; ordering at x only.
  KXSplinePoint a(0.5, 0.5, true, true);
  KXSplinePoint b(0.5, 0.5, false, false);
  b.SetSmoothness(0.7);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == pt(0.5, 0.50000001));
  EXPECT_FALSE(a < pt(0.5, 9.0));
  EXPECT_FALSE(a > pt(0.5, -9.0));
  EXPECT_TRUE(a < pt(0.6, 0.0));
  EXPECT_TRUE(a > pt(0.4, 1.0));

  // A copy keeps smoothness and flags.
  KXSplinePoint c(b);
  EXPECT_EQ(c.GetSmoothness(), 0.7);
  EXPECT_FALSE(c.CanMoveHorz());
  c = f;
  EXPECT_EQ(c.GetSmoothness(), 0.0);
  EXPECT_FALSE(c.CanMoveVert());
}

TEST(KXSplinePoint, SmoothnessIsClampedToTheUnitRange) {
  const struct {
    double in, stored;
  } rows[] = {{1.5, 1.0},
              {-0.2, 0.0},
              {0.3, 0.3},
              {1.0, 1.0},
              {0.0, 0.0},
              {std::numeric_limits<double>::infinity(), 1.0},
              {std::numeric_limits<double>::quiet_NaN(), 0.0}};
  for (const auto& r : rows) {
    KXSplinePoint p;
    p.SetSmoothness(r.in);
    EXPECT_EQ(p.GetSmoothness(), r.stored) << r.in;
  }
}

TEST(KXSpline, EditsKeepPointsSortedAndRecomputeOnlyOnChange) {
  CountingSpline s;
  s.SetPoints({pt(1.0, 1.0), pt(0.0, 0.0), pt(0.5, 0.3)});
  EXPECT_EQ(s.recalcs, 1);
  EXPECT_EQ(xsOf(s), (std::vector<double>{0.0, 0.5, 1.0}));

  s.AddPoint(pt(0.25, 0.1));  // between two points
  s.AddPoint(pt(0.5, 0.9));   // same x as an existing point: both kept
  EXPECT_EQ(s.recalcs, 3);
  EXPECT_EQ(xsOf(s), (std::vector<double>{0.0, 0.25, 0.5, 0.5, 1.0}));

  EXPECT_FALSE(s.RemovePoint(pt(0.5, 0.31)));  // exact match needed
  EXPECT_EQ(s.recalcs, 3);
  EXPECT_EQ(s.GetPointsCount(), 5);
  EXPECT_TRUE(s.RemovePoint(pt(0.5, 0.3)));
  EXPECT_EQ(s.recalcs, 4);
  EXPECT_EQ(s.GetPointsCount(), 4);
  EXPECT_EQ(s.GetPoint(2)->y, 0.9);
  EXPECT_TRUE(s.RemovePoint(pt(0.0, 0.0)));  // end points are not protected here
  EXPECT_EQ(xsOf(s), (std::vector<double>{0.25, 0.5, 1.0}));

  std::vector<KXSplinePoint> out;
  s.GetPoints(out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1], pt(0.5, 0.9));

  EXPECT_EQ(s.GetPoint(3), nullptr);
  EXPECT_EQ(s.GetPoint(-1), nullptr);

  s.RemoveAllPoints();
  EXPECT_EQ(s.GetPointsCount(), 0);
  EXPECT_EQ(s.recalcs, 5);  // RemoveAllPoints does not recompute
}

TEST(KXSpline, ArrayConstructorsSortAndRefuseNullArrays) {
  const double xs[] = {0.9, 0.1, 0.5};
  const double ys[] = {0.8, 0.2, 0.4};
  CountingSpline d(xs, ys, 3);
  EXPECT_EQ(xsOf(d), (std::vector<double>{0.1, 0.5, 0.9}));
  EXPECT_EQ(d.GetPoint(2)->y, 0.8);
  EXPECT_EQ(d.recalcs, 0);  // the base runs no RecalcSpline of the concrete curve

  const float fx[] = {0.75f, 0.25f};
  const float fy[] = {1.0f, 0.5f};
  CountingSpline f(fx, fy, 2);
  EXPECT_EQ(f.GetPoint(0)->x, 0.25);
  EXPECT_EQ(f.GetPoint(0)->y, 0.5);

  CountingSpline none(static_cast<const double*>(nullptr), ys, 3);
  EXPECT_EQ(none.GetPointsCount(), 0);
}

TEST(KXSpline, SortPutsNaNPositionsLastWithoutFailing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<KXSplinePoint> v;
  for (int i = 0; i < 40; ++i) v.push_back(pt(i % 3 == 0 ? nan : (i * 37 % 41) / 41.0, 0.0));
  CountingSpline s;
  s.SetPoints(v);
  ASSERT_EQ(s.GetPointsCount(), 40);
  int firstNan = 40;
  for (int i = 0; i < 40; ++i) {
    if (std::isnan(s.GetPoint(i)->x)) {
      firstNan = std::min(firstNan, i);
    } else {
      EXPECT_LT(i, firstNan);
      if (i > 0) {
        EXPECT_LE(s.GetPoint(i - 1)->x, s.GetPoint(i)->x);
      }
    }
  }
  EXPECT_EQ(firstNan, 26);
}

TEST(KXSpline, FindNearestLeftRightAndNearest) {
  CountingSpline s;
  s.SetPoints({pt(0.25, 0.0), pt(0.75, 1.0)});
  const struct {
    double x;
    bool inclusive;
    double left, right, nearest;  // -1: none
  } rows[] = {
      {0.5, false, 0.25, 0.75, 0.25},  // a tie goes left
      {0.5, true, 0.25, 0.75, 0.25},   //
      {0.25, false, -1, 0.75, 0.75},   // strict: the point itself is not on the left
      {0.25, true, 0.25, 0.25, 0.25},  // inclusive: it is on both sides
      {0.75, false, 0.25, -1, 0.25},   //
      {0.6, false, 0.25, 0.75, 0.75},  //
      {0.1, true, -1, 0.25, 0.25},     //
      {0.9, true, 0.75, -1, 0.75},     //
  };
  auto xOf = [](const KXSplinePoint* p) { return p == nullptr ? -1.0 : p->x; };
  for (const auto& r : rows) {
    EXPECT_EQ(xOf(s.FindNearestLeft(r.x, r.inclusive)), r.left) << r.x << " " << r.inclusive;
    EXPECT_EQ(xOf(s.FindNearestRight(r.x, r.inclusive)), r.right) << r.x << " " << r.inclusive;
    EXPECT_EQ(xOf(s.FindNearest(r.x, r.inclusive)), r.nearest) << r.x << " " << r.inclusive;
  }
  // The pointers are the points inside the array.
  EXPECT_EQ(s.FindNearestLeft(0.5, false), s.GetPoint(0));

  CountingSpline empty;
  EXPECT_EQ(empty.FindNearestLeft(0.5, true), nullptr);
  EXPECT_EQ(empty.FindNearestRight(0.5, true), nullptr);
  EXPECT_EQ(empty.FindNearest(0.5, true), nullptr);
}

TEST(KXSpline, RangeBoundsAndEmptyCurve) {
  CountingSpline s;
  s.SetPoints({pt(0.2, 0.1), pt(0.5, 0.6), pt(0.8, 0.3)});
  EXPECT_EQ(s.GetMin(), 0.2);
  EXPECT_EQ(s.GetMax(), 0.8);
  EXPECT_TRUE(s.IsBoundPoint(pt(0.2, 0.1)));
  EXPECT_TRUE(s.IsBoundPoint(pt(0.8, 0.3)));
  EXPECT_FALSE(s.IsBoundPoint(pt(0.5, 0.6)));
  EXPECT_FALSE(s.IsBoundPoint(pt(0.8, 0.30001)));
  EXPECT_TRUE(s.IsPointInside(0.2));
  EXPECT_TRUE(s.IsPointInside(0.8));
  EXPECT_FALSE(s.IsPointInside(0.19));
  EXPECT_FALSE(s.IsPointInside(0.81));

  CountingSpline empty;
  EXPECT_EQ(empty.GetMin(), 0.0);
  EXPECT_EQ(empty.GetMax(), 0.0);
  EXPECT_FALSE(empty.IsBoundPoint(pt(0, 0)));
  EXPECT_FALSE(empty.IsPointInside(0.0));
  EXPECT_FALSE(empty < s);
  EXPECT_FALSE(s < empty);

  EXPECT_EQ(s.GetUserData(), 0ul);
  s.SetUserData(0x1234000000050003ul);  // 32 bits are kept: set 3, channel 5
  EXPECT_EQ(s.GetUserData(), 0x00050003ul);
}

TEST(KXSpline, EqualityToleranceAndOrdering) {
  CountingSpline a;
  a.SetPoints({pt(0.0, 0.0), pt(0.5, 0.5), pt(1.0, 1.0)});
  CountingSpline b;
  b.SetPoints({pt(0.000009, -0.000009), pt(0.500009, 0.5), pt(1.0, 1.000009)});
  EXPECT_TRUE(a == b);
  b.SetPoints({pt(0.0, 0.0), pt(0.5, 0.50002), pt(1.0, 1.0)});
  EXPECT_FALSE(a == b);
  b.SetPoints({pt(0.0, 0.0), pt(1.0, 1.0)});
  EXPECT_FALSE(a == b);

  const struct {
    double otherFirst, otherLast;
    bool less;
  } rows[] = {{0.0, 1.0, true}, {0.1, 1.2, true}, {-0.1, 1.0, false}, {0.0, 0.9, false}};
  for (const auto& r : rows) {
    CountingSpline o;
    o.SetPoints({pt(r.otherFirst, 0.0), pt(r.otherLast, 1.0)});
    EXPECT_EQ(a < o, r.less) << r.otherFirst << " " << r.otherLast;
    EXPECT_EQ(a > o, !r.less) << r.otherFirst << " " << r.otherLast;
  }
}

TEST(KXSpline, CopyKeepsDefaultRangeAssignmentTakesOnlyTheMaximum) {
  CountingSpline src;
  src.SetPoints({pt(0.0, 0.2), pt(1.0, 0.9)});
  src.SetMaxValue(0.7);
  src.SetMinValue(0.3);
  src.SetUserData(42);

  CountingSpline copy(src);
  EXPECT_TRUE(copy == src);
  EXPECT_EQ(copy.GetMaxValue(), 1.0);
  EXPECT_EQ(copy.GetMinValue(), 0.0);
  EXPECT_EQ(copy.GetUserData(), 0ul);

  CountingSpline target;
  target.SetMinValue(0.1);
  target.SetUserData(7);
  target.recalcs = 0;
  target = src;
  EXPECT_TRUE(target == src);
  EXPECT_EQ(target.recalcs, 1);  // assignment goes through SetPoints
  EXPECT_EQ(target.GetMaxValue(), 0.7);
  EXPECT_EQ(target.GetMinValue(), 0.1);
  EXPECT_EQ(target.GetUserData(), 7ul);

  const CountingSpline& self = target;
  target = self;  // self-assignment keeps the points
  EXPECT_EQ(target.GetPointsCount(), 2);
}

TEST(KXSpline, AdjustPointSnapsToTheNearestSampledColumn) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    double slope, intercept;  // the curve y = slope * x + intercept
    double px, py, radius, scale;
    double ex, ey;  // expected position afterwards
  } rows[] = {
      // On y = x the nearest column to (0.5, 0.52) of 0.45 .. 0.55 is 0.51.
      {"nearest column", 1, 0, 0.5, 0.52, 5, 100, 0.51, 0.51},
      // The best point lies beyond the radius: the outermost column wins.
      {"range edge", 1, 0, 0.5, 0.3, 5, 100, 0.45, 0.45},
      // Columns 0 and 1 are equally far from (0.5, 0): the first one sampled wins.
      {"tie goes to the first", 0, 0, 0.5, 0.0, 0.5, 1, 0.0, 0.0},
      // trunc(-0.55) = trunc(-0.35) = 0: truncation toward zero, not floor.
      {"truncation toward zero", 0, 0, -0.45, 0.0, 0.1, 1, 0.0, 0.0},
      // An empty range (lo > hi) and unusable arguments leave the point alone.
      {"negative radius", 0, 0, 0.0, 0.3, -1.5, 1, 0.0, 0.3},
      {"zero scale", 0, 0, 0.2, 0.3, 5, 0, 0.2, 0.3},
      {"NaN radius", 0, 0, 0.2, 0.3, nan, 100, 0.2, 0.3},
      {"infinite scale", 0, 0, 0.2, 0.3, 5, inf, 0.2, 0.3},
      {"huge radius", 0, 0, 0.2, 0.3, 1e30, 100, 0.2, 0.3},
      {"NaN position", 0, 0, nan, 0.3, 5, 100, nan, 0.3},
  };
  for (const auto& r : rows) {
    CountingSpline s;
    s.slope = r.slope;
    s.intercept = r.intercept;
    KXSplinePoint p(r.px, r.py, false, true);
    p.SetSmoothness(0.4);
    s.AdjustPoint(p, r.radius, r.scale);
    if (std::isnan(r.ex)) {
      EXPECT_TRUE(std::isnan(p.x)) << r.what;
    } else {
      EXPECT_NEAR(p.x, r.ex, 1e-12) << r.what;
    }
    EXPECT_NEAR(p.y, r.ey, 1e-12) << r.what;
    EXPECT_EQ(p.GetSmoothness(), 0.4) << r.what;
    EXPECT_FALSE(p.CanMoveHorz()) << r.what;
  }
}

TEST(KXSpline, AdjustPointSamplesTheConcreteCurve) {
  // Outside its x range the cubic spline is 0, so a point left of the curve snaps to y = 0.
  KXSplineCubic cubic({pt(0.2, 0.2), pt(1.0, 1.0)});
  KXSplinePoint p = pt(0.5, 0.52);
  cubic.AdjustPoint(p, 5, 100);
  EXPECT_NEAR(p.x, 0.51, 1e-12);
  EXPECT_NEAR(p.y, 0.51, 1e-12);
  KXSplinePoint q = pt(0.16, 0.05);
  cubic.AdjustPoint(q, 5, 100);
  EXPECT_NEAR(q.x, 0.16, 1e-12);
  EXPECT_EQ(q.y, 0.0);
}

TEST(UndoSpline, SaveRestoreAndClear) {
  CountingSpline s;
  s.SetPoints({pt(0.0, 0.0), pt(1.0, 1.0)});
  UndoSpline undo;
  EXPECT_FALSE(undo.CanUndo());
  EXPECT_FALSE(undo.Restore());

  undo.Save(&s);
  EXPECT_TRUE(undo.CanUndo());
  EXPECT_EQ(undo.GetSpline(), &s);
  s.AddPoint(pt(0.5, 0.8));
  s.GetPoint(0)->y = 0.3;
  EXPECT_EQ(undo.GetSavedPoints().size(), 2u);
  EXPECT_EQ(undo.GetSavedPoints()[0].y, 0.0);

  const int before = s.recalcs;
  EXPECT_TRUE(undo.Restore());
  EXPECT_EQ(s.recalcs, before + 1);  // restored through SetPoints
  EXPECT_EQ(xsOf(s), (std::vector<double>{0.0, 1.0}));
  EXPECT_EQ(s.GetPoint(0)->y, 0.0);
  EXPECT_FALSE(undo.CanUndo());
  EXPECT_EQ(undo.GetSpline(), nullptr);

  // A curve without points gives no step; Clear forgets a saved one.
  CountingSpline empty;
  undo.Save(&empty);
  EXPECT_FALSE(undo.CanUndo());
  undo.Save(&s);
  undo.Clear();
  EXPECT_FALSE(undo.CanUndo());
  EXPECT_TRUE(undo.GetSavedPoints().empty());
  undo.Save(nullptr);
  EXPECT_FALSE(undo.CanUndo());
}

}  // namespace

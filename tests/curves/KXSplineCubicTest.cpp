// Tests of the natural cubic spline against an independent solution of the same spline (the
// full linear system solved by Gaussian elimination in the test), its range and clamping rules,
// copies that outlive their source, and curves whose points share an x.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "zrutil/curves/KXSplineCubic.h"
#include "zrutil/curves/KXSplineLine.h"

namespace {

using Points = std::vector<std::pair<double, double>>;

std::vector<KXSplinePoint> toPoints(const Points& pts) {
  std::vector<KXSplinePoint> v;
  for (const auto& [x, y] : pts) v.emplace_back(x, y, true, true);
  return v;
}

// The natural cubic spline written out independently: the n x n system for the second
// derivatives M (M[0] = M[n-1] = 0; h[i-1] M[i-1] + 2 (h[i-1] + h[i]) M[i] + h[i] M[i+1] =
// 6 (slope[i] - slope[i-1])) solved densely with partial pivoting, evaluated in the A/B form.
class ReferenceSpline {
 public:
  explicit ReferenceSpline(Points pts) : p_(std::move(pts)) {
    std::sort(p_.begin(), p_.end());
    const size_t n = p_.size();
    // A spline needs two points; the dense system is for the small sets of these tests only. The
    // bound also tells the compiler the sizes below cannot wrap.
    if (n < 2 || n > 64) throw std::invalid_argument("ReferenceSpline: 2 to 64 points");
    std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
    a[0][0] = 1.0;
    a[n - 1][n - 1] = 1.0;
    for (size_t i = 1; i + 1 < n; ++i) {
      const double h0 = p_[i].first - p_[i - 1].first;
      const double h1 = p_[i + 1].first - p_[i].first;
      a[i][i - 1] = h0;
      a[i][i] = 2.0 * (h0 + h1);
      a[i][i + 1] = h1;
      a[i][n] =
          6.0 * ((p_[i + 1].second - p_[i].second) / h1 - (p_[i].second - p_[i - 1].second) / h0);
    }
    for (size_t c = 0; c < n; ++c) {
      size_t pivot = c;
      for (size_t r = c + 1; r < n; ++r) {
        if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
      }
      std::swap(a[c], a[pivot]);
      for (size_t r = 0; r < n; ++r) {
        if (r == c || a[r][c] == 0.0) continue;
        const double f = a[r][c] / a[c][c];
        for (size_t k = c; k <= n; ++k) a[r][k] -= f * a[c][k];
      }
    }
    m_.resize(n);
    for (size_t i = 0; i < n; ++i) m_[i] = a[i][n] / a[i][i];
  }

  double operator()(double x) const {
    size_t k = 0;
    while (k + 2 < p_.size() && p_[k + 1].first <= x) ++k;
    const double xa = p_[k].first, xb = p_[k + 1].first;
    const double h = xb - xa;
    const double A = (xb - x) / h, B = (x - xa) / h;
    return A * p_[k].second + B * p_[k + 1].second +
           ((A * A * A - A) * m_[k] + (B * B * B - B) * m_[k + 1]) * h * h / 6.0;
  }
  const std::vector<double>& second() const { return m_; }

 private:
  Points p_;
  std::vector<double> m_;
};

const Points kSets[] = {
    {{0, 0}, {0.5, 0.8}, {1, 1}},
    {{0, 0.1}, {0.13, 0.35}, {0.4, 0.42}, {0.41, 0.5}, {0.77, 0.9}, {1, 0.95}},
    {{0.77, 0.9}, {0.13, 0.35}, {1, 0.95}, {0, 0.1}, {0.41, 0.5}, {0.4, 0.42}},  // unsorted
    {{-2, 3}, {-0.5, -1}, {1, 4}, {3, 10}},
    {{0, 0},
     {0.1, 0.3},
     {0.2, 0.1},
     {0.3, 0.7},
     {0.4, 0.2},
     {0.5, 0.9},
     {0.6, 0.4},
     {0.7, 0.8},
     {0.8, 0.5},
     {0.9, 1.0},
     {1.0, 0.6}},
    {{0.25, 0.6}, {0.75, 0.2}},
};

TEST(KXSplineCubic, MatchesAnIndependentNaturalSplineSolution) {
  for (const Points& set : kSets) {
    const ReferenceSpline ref(set);
    KXSplineCubic curve(toPoints(set));
    curve.SetMaxValue(-1.0);  // clamps off: compare the spline itself
    curve.SetMinValue(-1.0);
    const std::vector<double>& m = curve.GetSecondDerivatives();
    ASSERT_EQ(m.size(), set.size());
    for (size_t i = 0; i < m.size(); ++i) EXPECT_NEAR(m[i], ref.second()[i], 1e-9) << i;
    EXPECT_EQ(m.front(), 0.0);
    EXPECT_EQ(m.back(), 0.0);

    const double lo = curve.GetMin(), hi = curve.GetMax();
    for (int i = 0; i <= 400; ++i) {
      const double x = lo + (hi - lo) * i / 400.0;
      EXPECT_NEAR(curve.GetValue(x), ref(x), 1e-12) << "x=" << x << " of a set of " << set.size();
    }
    // Exactly through every point.
    for (const auto& [x, y] : set) EXPECT_NEAR(curve.GetValue(x), y, 1e-14) << x;
  }
}

TEST(KXSplineCubic, ConstructorsAndEditsLeaveTheCurveReady) {
  const double xs[] = {1.0, 0.0, 0.5};
  const double ys[] = {1.0, 0.0, 0.8};
  const float fxs[] = {1.0f, 0.0f, 0.5f};
  const float fys[] = {1.0f, 0.0f, 0.75f};
  const ReferenceSpline ref({{0, 0}, {0.5, 0.8}, {1, 1}});
  const ReferenceSpline refF({{0, 0}, {0.5, 0.75}, {1, 1}});

  KXSplineCubic fromDoubles(xs, ys, 3);
  KXSplineCubic fromFloats(fxs, fys, 3);
  KXSplineLine line;
  line.SetPoints(toPoints({{0, 0}, {0.5, 0.8}, {1, 1}}));
  line.SetMaxValue(0.5);
  KXSplineCubic fromOther(line);  // points only
  KXSplineCubic edited;
  edited.AddPoint(KXSplinePoint(1.0, 1.0, true, true));
  edited.AddPoint(KXSplinePoint(0.0, 0.0, true, true));
  EXPECT_NEAR(edited.GetValue(0.5), 0.5, 1e-15);  // two points: a straight line
  edited.AddPoint(KXSplinePoint(0.5, 0.8, true, true));

  for (double x : {0.1, 0.3, 0.62, 0.9}) {
    EXPECT_NEAR(fromDoubles.GetValue(x), ref(x), 1e-12) << x;
    EXPECT_NEAR(fromFloats.GetValue(x), refF(x), 1e-12) << x;
    EXPECT_NEAR(fromOther.GetValue(x), ref(x), 1e-12) << x;
    EXPECT_NEAR(edited.GetValue(x), ref(x), 1e-12) << x;
    // The float form is the double form rounded.
    const float xf = static_cast<float>(x);
    EXPECT_EQ(edited.GetValue(xf), static_cast<float>(edited.GetValue(static_cast<double>(xf))));
  }
  EXPECT_EQ(fromOther.GetMaxValue(), 1.0);

  // Removing the middle point gives the straight line back.
  EXPECT_TRUE(edited.RemovePoint(KXSplinePoint(0.5, 0.8, false, false)));
  EXPECT_NEAR(edited.GetValue(0.3), 0.3, 1e-15);
}

TEST(KXSplineCubic, ZeroOutsideTheRangeAndWithFewerThanTwoPoints) {
  KXSplineCubic curve(toPoints({{0.2, 0.3}, {0.5, 0.8}, {0.9, 0.6}}));
  const struct {
    double x, expected;
  } rows[] = {{0.2, 0.3},
              {0.9, 0.6},
              {std::nextafter(0.2, 0.0), 0.0},
              {std::nextafter(0.9, 1.0), 0.0},
              {-5.0, 0.0},
              {std::nan(""), 0.0}};
  for (const auto& r : rows) EXPECT_NEAR(curve.GetValue(r.x), r.expected, 1e-15) << r.x;

  KXSplineCubic one(toPoints({{0.5, 0.7}}));
  KXSplineCubic none;
  for (double x : {0.0, 0.5, 1.0}) {
    EXPECT_EQ(one.GetValue(x), 0.0);
    EXPECT_EQ(none.GetValue(x), 0.0);
  }
}

TEST(KXSplineCubic, ClampsWithMinusOneSwitchingASideOff) {
  // Between the two 1s the spline overshoots to about 1.054; the mirrored curve undershoots 0.
  const Points over = {{0, 0}, {0.4, 1}, {0.6, 1}, {1, 0}};
  const Points under = {{0, 1}, {0.4, 0}, {0.6, 0}, {1, 1}};
  const double peak = ReferenceSpline(over)(0.5);
  const double dip = ReferenceSpline(under)(0.5);
  ASSERT_GT(peak, 1.05);
  ASSERT_LT(dip, -0.05);
  const struct {
    const Points* set;
    double maxValue, minValue, expected;
  } rows[] = {
      {&over, 1.0, 0.0, 1.0},    // default range
      {&over, -1.0, 0.0, peak},  // upper clamp off
      {&over, 0.5, 0.0, 0.5},    //
      {&over, -1.0, 1.2, 1.2},   // the lower clamp still applies
      {&under, 1.0, 0.0, 0.0},   //
      {&under, 1.0, -1.0, dip},  // lower clamp off
      {&under, -1.0, 0.0, 0.0},  // switching the upper side off keeps the lower
      {&under, -0.5, -1.0, -0.5},
  };
  for (const auto& r : rows) {
    KXSplineCubic curve(toPoints(*r.set));
    curve.SetMaxValue(r.maxValue);
    curve.SetMinValue(r.minValue);
    EXPECT_NEAR(curve.GetValue(0.5), r.expected, 1e-12) << r.maxValue << " " << r.minValue;
  }
}

TEST(KXSplineCubic, CopiesOwnTheirDataAndOutliveTheSource) {
  const Points set = {{0, 0.1}, {0.3, 0.6}, {0.5, 0.4}, {0.8, 0.9}, {1, 1}};
  const ReferenceSpline ref(set);
  auto source = std::make_unique<KXSplineCubic>(toPoints(set));
  source->SetMaxValue(0.85);
  source->SetMinValue(0.2);

  KXSplineCubic assigned(toPoints({{0, 1}, {1, 0}}));  // fewer points than the source
  assigned = *source;
  KXSplineCubic copied(*source);
  source.reset();

  // Assignment and the copy constructor both take the maximum, not the minimum.
  for (KXSplineCubic* curve : {&assigned, &copied}) {
    EXPECT_EQ(curve->GetMaxValue(), 0.85);
    EXPECT_EQ(curve->GetMinValue(), 0.0);
    for (int i = 0; i <= 50; ++i) {
      const double x = i / 50.0;
      EXPECT_NEAR(curve->GetValue(x), std::clamp(ref(x), 0.0, 0.85), 1e-12) << x;
    }
  }
  // The target keeps working after further edits of its own.
  assigned.AddPoint(KXSplinePoint(0.9, 0.2, true, true));
  EXPECT_NEAR(assigned.GetValue(0.9), 0.2, 1e-14);
}

TEST(KXSplineCubic, PointsSharingAnXNeverGiveNaNOrInfinity) {
  const Points rows[] = {
      {{0.5, 0.2}, {0.5, 0.8}},                  // all at one x
      {{0, 0}, {0.5, 0.2}, {0.5, 0.8}, {1, 1}},  // a jump inside
      {{0, 0}, {0.5, 0.5}, {1, 0.2}, {1, 0.9}},  // a jump at the end
      {{0, 0.3}, {0, 0.6}, {0.5, 0.5}, {1, 1}},  // a jump at the start
      {{0, 0}, {0.4, 0.1}, {0.4, 0.5}, {0.4, 0.9}, {1, 1}},
      {{0, 0}, {0.5, 0}, {0.5 + 1e-300, 1}, {1, 1}},  // too narrow for its slope
      {{0, 0}, {1e-310, 1}, {2e-310, 0}, {1, 1}},     // subnormal spacing
  };
  for (const Points& set : rows) {
    KXSplineCubic curve(toPoints(set));
    curve.SetMaxValue(-1.0);
    curve.SetMinValue(-1.0);
    for (double m : curve.GetSecondDerivatives()) EXPECT_TRUE(std::isfinite(m));
    for (int i = -10; i <= 1010; ++i) {
      const double x = i / 1000.0;
      const double v = curve.GetValue(x);
      ASSERT_TRUE(std::isfinite(v)) << "x=" << x << " of a set of " << set.size();
    }
    // At a shared x the value is one of the points' y.
    for (const auto& [x, y] : set) {
      const double v = curve.GetValue(x);
      bool isAPointY = false;
      for (const auto& q : set)
        isAPointY = isAPointY || (q.first == x && std::fabs(q.second - v) < 1e-12);
      EXPECT_TRUE(isAPointY) << "x=" << x << " gave " << v;
    }
  }

  // Each side of a jump is a natural spline of its own: here two straight lines.
  KXSplineCubic jump(toPoints({{0, 0}, {0.5, 0.2}, {0.5, 0.8}, {1, 1}}));
  const double y1 = jump.GetPoint(1)->y;
  const double y2 = jump.GetPoint(2)->y;
  EXPECT_NEAR(jump.GetValue(0.25), y1 / 2, 1e-15);
  EXPECT_NEAR(jump.GetValue(0.75), (y2 + 1) / 2, 1e-15);
  EXPECT_NEAR(jump.GetValue(0.5), y2, 1e-15);
  // At the right end, a zero-width last interval answers with its left point's y.
  KXSplineCubic end(toPoints({{0, 0}, {1, 0.2}, {1, 0.9}}));
  EXPECT_EQ(end.GetValue(1.0), end.GetPoint(1)->y);
}

// The protected search and evaluation steps, for comparing GetValue with them.
class CubicSteps : public KXSplineCubic {
 public:
  using KXSplineCubic::KXSplineCubic;
  double bisected(double x) {
    int k = -1;
    BSearch(x, &k);
    return Interpolation(x, k);
  }
};

// GetValue finds its interval through buckets of the x range: the value must be the one of the
// interval bisection finds (BSearch, then Interpolation), and never depend on which x came
// before, whatever the order and however the points lie.
TEST(KXSplineCubic, EvaluationOrderNeverChangesAValue) {
  std::vector<Points> sets(std::begin(kSets), std::end(kSets));
  sets.push_back({{0, 0}, {0.5, 0.2}, {0.5, 0.8}, {1, 1}});
  sets.push_back({{0, 0}, {0.4, 0.1}, {0.4, 0.5}, {0.4, 0.9}, {1, 1}});
  sets.push_back({{0, 0}, {0.5, 0.5}, {1, 0.2}, {1, 0.9}});
  sets.push_back({{0.5, 0.2}, {0.5, 0.8}});
  sets.push_back({{0, 0},
                  {0.1, 0.1},
                  {0.2, 0.3},
                  {0.3, 0.3},
                  {0.3, 0.7},
                  {0.5, 0.6},
                  {0.6, 0.6},
                  {0.6, 0.2},
                  {0.8, 0.9},
                  {1, 1},
                  {1, 0.5}});
  Points uneven;
  for (int i = 0; i <= 40; ++i) uneven.push_back({(i * i) / 1600.0, (i % 7) / 7.0});
  sets.push_back(uneven);
  for (const Points& set : sets) {
    std::vector<double> xs;
    for (int i = -2; i <= 102; ++i) xs.push_back(i / 100.0);
    for (const auto& [x, y] : set) xs.push_back(x);
    std::vector<double> fresh;
    for (double x : xs) {
      KXSplineCubic c(toPoints(set));
      fresh.push_back(c.GetValue(x));
    }
    CubicSteps curve(toPoints(set));
    const size_t n = xs.size();
    for (size_t i = 0; i < n; ++i) {
      const double x = xs[i];
      if (x < curve.GetMin() || x > curve.GetMax()) continue;
      double want = curve.bisected(x);
      if (curve.GetMaxValue() != -1.0) want = std::min(want, curve.GetMaxValue());
      if (curve.GetMinValue() != -1.0) want = std::max(want, curve.GetMinValue());
      EXPECT_EQ(curve.GetValue(x), want) << x;
    }
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(curve.GetValue(xs[i]), fresh[i]) << xs[i];
    for (size_t i = n; i-- > 0;) EXPECT_EQ(curve.GetValue(xs[i]), fresh[i]) << xs[i];
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i * 37) % n;
      EXPECT_EQ(curve.GetValue(xs[j]), fresh[j]) << xs[j];
    }
  }
}

TEST(KXSplineCubicThreadTest, ThreadsEvaluatingOneCurveAgree) {
  std::vector<KXSplinePoint> pts;
  for (int i = 0; i < 20; ++i)
    pts.emplace_back(i / 19.0, 0.5 + 0.4 * std::sin(i * 0.7), true, true);
  KXSplineCubic curve(pts);
  std::vector<double> xs;
  std::vector<double> expected;
  for (int i = 0; i <= 2000; ++i) {
    xs.push_back(i / 2000.0);
    expected.push_back(curve.GetValue(xs.back()));
  }
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      const size_t stride = 1 + 2 * t;  // each thread its own order: sweeps and jumps
      for (int round = 0; round < 20; ++round) {
        for (size_t i = 0; i < xs.size(); ++i) {
          const size_t j = (i * stride) % xs.size();
          if (curve.GetValue(xs[j]) != expected[j]) ++mismatches;
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace

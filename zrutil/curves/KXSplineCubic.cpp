// KXSplineCubic: natural cubic spline: second derivatives solved once per edit, evaluation by
// bisection and the closed-form cubic of one interval.
#include "zrutil/curves/KXSplineCubic.h"

#include <algorithm>
#include <cmath>

KXSplineCubic::KXSplineCubic() = default;

KXSplineCubic::KXSplineCubic(const std::vector<KXSplinePoint>& points) : KXSpline(points) {
  Prepare();
}

KXSplineCubic::KXSplineCubic(const KXSpline& other) : KXSpline(other) {
  Prepare();
}

KXSplineCubic::KXSplineCubic(const float* xs, const float* ys, unsigned int n)
    : KXSpline(xs, ys, n) {
  Prepare();
}

KXSplineCubic::KXSplineCubic(const double* xs, const double* ys, unsigned int n)
    : KXSpline(xs, ys, n) {
  Prepare();
}

KXSplineCubic::KXSplineCubic(const KXSplineCubic& other) : KXSpline(other) {
  SetMaxValue(other.GetMaxValue());
  Prepare();
}

KXSplineCubic& KXSplineCubic::operator=(const KXSplineCubic& other) {
  KXSpline::operator=(other);
  return *this;
}

KXSplineCubic::~KXSplineCubic() = default;

void KXSplineCubic::RecalcSpline() {
  Prepare();
}

void KXSplineCubic::Prepare() {
  const std::vector<KXSplinePoint>& p = points();
  const size_t n = p.size();
  if (n < 2) return;
  std::vector<double> second(n, 0.0);
  std::vector<double> a(n, 0.0);
  std::vector<double> u(n, 0.0);
  for (size_t i = 1; i + 1 < n; ++i) {
    const double h0 = p[i].x - p[i - 1].x;
    const double h1 = p[i + 1].x - p[i].x;
    const double s0 = (p[i].y - p[i - 1].y) / h0;
    const double s1 = (p[i + 1].y - p[i].y) / h1;
    const double sig = h0 / (h0 + h1);
    const double q = sig * a[i - 1] + 2.0;
    a[i] = (sig - 1.0) / q;
    u[i] = (6.0 * (s1 - s0) / (h0 + h1) - sig * u[i - 1]) / q;
    if (!std::isfinite(a[i]) || !std::isfinite(u[i])) {
      // A zero-width neighbour interval (two points at one x) has no slope: end the spline here
      // with zero curvature, so the points on either side form natural splines of their own.
      a[i] = 0.0;
      u[i] = 0.0;
    }
  }
  for (size_t k = n - 2; k >= 1; --k) {
    const double d = a[k] * second[k + 1] + u[k];
    second[k] = std::isfinite(d) ? d : 0.0;
  }
  m_second.swap(second);
  prepareBuckets();
}

namespace {

// Up to this many points the bisection takes at most three steps and is cheaper than the bucket
// lookup.
constexpr size_t kShortCurve = 8;

// The bisection of BSearch: the largest k in [0, n - 2] with p[k].x <= x (0 if none), for
// points sorted by x. Each step halves the candidates [k, k + len) with a masked add instead of
// a branch: the loop's length depends only on n, so there is nothing to mispredict.
size_t intervalOf(const KXSplinePoint* p, size_t n, double x) {
  size_t k = 0;
  size_t len = n - 1;
  while (len > 1) {
    const size_t half = len / 2;
    const size_t take = static_cast<size_t>(0) - static_cast<size_t>(p[k + half].x <= x);
    k += half & take;
    len -= half;
  }
  return k;
}

// The cubic of interval [i, i + 1] at x, from the end values and the second derivatives m.
// With d = xa - xb, ta = x - xb and tb = xa - x it is
//   ((ya - da d^2/6) ta + (yb - db d^2/6) tb) / d + (da ta^3 + db tb^3) / 6 / d,
// gathered over one division by 6 and one by d. A zero-width interval gives the left y; so does
// an interval too narrow for its slope to be represented.
inline double cubicAt(const KXSplinePoint* p, const double* m, size_t i, double x) {
  const double xa = p[i].x;
  const double xb = p[i + 1].x;
  const double ya = p[i].y;
  const double d = xa - xb;
  if (d == 0.0) return ya;
  const double yb = p[i + 1].y;
  const double ta = x - xb;
  const double tb = xa - x;
  const double dd = d * d;
  const double curvature = (m[i] * ta * (ta * ta - dd) + m[i + 1] * tb * (tb * tb - dd)) / 6.0;
  const double v = (ya * ta + yb * tb + curvature) / d;
  return std::isfinite(v) ? v : ya;
}

}  // namespace

void KXSplineCubic::prepareBuckets() {
  const std::vector<KXSplinePoint>& p = points();
  const size_t n = p.size();
  m_bucketInterval.clear();
  m_bucketScale = 0.0;
  if (n <= kShortCurve) return;
  const double lo = p.front().x;
  const double hi = p.back().x;
  const double width = hi - lo;
  if (!(width > 0.0) || !std::isfinite(width)) return;
  // About four buckets per interval: x mostly lands in its interval or the one before.
  const size_t buckets = std::min<size_t>(4 * (n - 1), 4096);
  m_bucketOrigin = lo;
  m_bucketScale = static_cast<double>(buckets) / width;
  if (!std::isfinite(m_bucketScale)) {
    m_bucketScale = 0.0;
    return;
  }
  m_bucketInterval.resize(buckets);
  for (size_t b = 0; b < buckets; ++b) {
    const double start = lo + static_cast<double>(b) / m_bucketScale;
    m_bucketInterval[b] = static_cast<uint32_t>(intervalOf(p.data(), n, start));
  }
}

void KXSplineCubic::BSearch(double x, int* k) {
  if (k == nullptr) return;
  const std::vector<KXSplinePoint>& p = points();
  *k = p.size() < 3 ? 0 : static_cast<int>(intervalOf(p.data(), p.size(), x));
}

double KXSplineCubic::Interpolation(double x, int k) const {
  const std::vector<KXSplinePoint>& p = points();
  const size_t i = static_cast<size_t>(k);
  if (k < 0 || i + 1 >= p.size() || i + 1 >= m_second.size()) return 0.0;
  return cubicAt(p.data(), m_second.data(), i, x);
}

float KXSplineCubic::GetValue(const float& x) {
  return static_cast<float>(GetValue(static_cast<double>(x)));
}

double KXSplineCubic::GetValue(const double& x) {
  if (!(GetMin() <= x && x <= GetMax())) return 0.0;
  const std::vector<KXSplinePoint>& p = points();
  const size_t n = p.size();
  if (n < 2) return 0.0;
  if (m_second.size() != n) Prepare();  // a subclass skipped RecalcSpline after a change
  // BSearch and Interpolation, without their argument checks (n >= 2 and k <= n - 2 here). The
  // bucket lookup finds the interval bisection would find.
  size_t k = 0;
  if (n <= kShortCurve || m_bucketInterval.empty()) {
    k = intervalOf(p.data(), n, x);
  } else {
    // x's bucket (about four per interval) names the interval at the bucket's start; x lies in
    // it or, mostly, at most one further on. That one step is taken without a branch, so x
    // values in any order cost the same.
    const double at = (x - m_bucketOrigin) * m_bucketScale;
    const size_t last = m_bucketInterval.size() - 1;
    const size_t b = at <= 0.0 ? 0 : std::min(static_cast<size_t>(at), last);
    k = m_bucketInterval[b];
    if (p[k].x > x) {
      k = intervalOf(p.data(), n, x);  // rounding put x before its bucket's start
    } else {
      k += static_cast<size_t>(k + 2 < n) & static_cast<size_t>(p[k + 1].x <= x);
      while (k + 2 < n && p[k + 1].x <= x) ++k;
    }
  }
  double v = cubicAt(p.data(), m_second.data(), k, x);
  const double maxValue = GetMaxValue();
  const double minValue = GetMinValue();
  if (maxValue != -1.0 && v > maxValue) v = maxValue;
  if (minValue != -1.0 && v < minValue) v = minValue;
  return v;
}

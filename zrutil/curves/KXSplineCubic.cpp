// KXSplineCubic: natural cubic spline: second derivatives solved once per edit, evaluation by
// bisection and the closed-form cubic of one interval.
#include "zrutil/curves/KXSplineCubic.h"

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
}

void KXSplineCubic::BSearch(double x, int* k) {
  if (k == nullptr) return;
  *k = 0;
  const std::vector<KXSplinePoint>& p = points();
  int hi = static_cast<int>(p.size()) - 1;
  if (hi < 2) return;
  int lo = 0;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (p[static_cast<size_t>(mid)].x <= x) {
      *k = mid;
      lo = mid;
    } else {
      hi = mid;
    }
  }
}

double KXSplineCubic::Interpolation(double x, int k) const {
  const std::vector<KXSplinePoint>& p = points();
  const size_t i = static_cast<size_t>(k);
  if (k < 0 || i + 1 >= p.size() || i + 1 >= m_second.size()) return 0.0;
  const double xa = p[i].x;
  const double xb = p[i + 1].x;
  const double ya = p[i].y;
  const double yb = p[i + 1].y;
  const double d = xa - xb;
  if (d == 0.0) return ya;
  const double da = m_second[i];
  const double db = m_second[i + 1];
  const double dd6 = d * d / 6.0;
  const double ta = x - xb;
  const double tb = xa - x;
  const double v = ((ya - da * dd6) * ta + (yb - db * dd6) * tb) / d +
                   (da * ta * ta * ta + db * tb * tb * tb) / 6.0 / d;
  return std::isfinite(v) ? v : ya;  // an interval too narrow for its slope to be represented
}

float KXSplineCubic::GetValue(const float& x) {
  return static_cast<float>(GetValue(static_cast<double>(x)));
}

double KXSplineCubic::GetValue(const double& x) {
  if (!(GetMin() <= x && x <= GetMax())) return 0.0;
  const size_t n = points().size();
  if (n < 2) return 0.0;
  if (m_second.size() != n) Prepare();  // a subclass skipped RecalcSpline after a change
  int k = 0;
  BSearch(x, &k);
  double v = Interpolation(x, k);
  const double maxValue = GetMaxValue();
  const double minValue = GetMinValue();
  if (maxValue != -1.0 && v > maxValue) v = maxValue;
  if (minValue != -1.0 && v < minValue) v = minValue;
  return v;
}

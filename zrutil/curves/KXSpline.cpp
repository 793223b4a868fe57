// KXSpline: the sorted control points of a transfer curve, their searches and edits, and the
// snapping of a point onto the curve.
#include "zrutil/curves/KXSpline.h"

#include <algorithm>
#include <cmath>

namespace {

// Ascending x. NaN positions form one class placed after all others, so that the ordering stays
// a strict weak ordering whatever the points hold (std::sort may run out of bounds otherwise).
bool lessByX(const KXSplinePoint& a, const KXSplinePoint& b) {
  // With a NaN position: lessByX(0.5, NaN) is true and lessByX(NaN, 0.5) is false, while two NaNs
  // are neither less than the other, so they stay equivalent.
  const bool aNan = std::isnan(a.x);
  const bool bNan = std::isnan(b.x);
  if (aNan || bNan) return !aNan && bNan;
  return a.x < b.x;
}

template <class T>
std::vector<KXSplinePoint> pointsFrom(const T* xs, const T* ys, unsigned int n) {
  std::vector<KXSplinePoint> points;
  // A null array yields no points whatever n says; otherwise both arrays are read for n entries.
  if (xs == nullptr || ys == nullptr) return points;
  points.reserve(n);
  for (unsigned int i = 0; i < n; ++i) points.emplace_back(xs[i], ys[i], true, true);
  return points;
}

}  // namespace

KXSpline::KXSpline() = default;

KXSpline::KXSpline(const float* xs, const float* ys, unsigned int n)
    : m_points(pointsFrom(xs, ys, n)) {
  Sort();
}

KXSpline::KXSpline(const double* xs, const double* ys, unsigned int n)
    : m_points(pointsFrom(xs, ys, n)) {
  Sort();
}

KXSpline::KXSpline(const std::vector<KXSplinePoint>& points) {
  SetPoints(points);
}

KXSpline::KXSpline(const KXSpline& other) : m_points(other.m_points) {
  Sort();
}

KXSpline& KXSpline::operator=(const KXSpline& other) {
  // SetPoints copies, sorts and recalculates; m_maxValue is carried over after it.
  SetPoints(other.m_points);  // vector self-assignment is safe
  m_maxValue = other.m_maxValue;
  return *this;
}

KXSpline::~KXSpline() = default;

void KXSpline::SetPoints(const std::vector<KXSplinePoint>& points) {
  m_points = points;
  Sort();
  RecalcSpline();
}

void KXSpline::AddPoint(const KXSplinePoint& p) {
  m_points.push_back(p);
  Sort();
  RecalcSpline();
}

bool KXSpline::RemovePoint(const KXSplinePoint& p) {
  // Only the first match is removed; erasing keeps the rest in order, so no sort is needed.
  auto it = std::find(m_points.begin(), m_points.end(), p);
  if (it == m_points.end()) return false;
  m_points.erase(it);
  RecalcSpline();
  return true;
}

void KXSpline::RecalcSpline() {}

double KXSpline::GetMin() const {
  return m_points.empty() ? 0.0 : m_points.front().x;
}

// With NaN positions sorted last, this is NaN once any point has one.
double KXSpline::GetMax() const {
  return m_points.empty() ? 0.0 : m_points.back().x;
}

bool KXSpline::operator==(const KXSpline& other) const {
  if (m_points.size() != other.m_points.size()) return false;
  for (size_t i = 0; i < m_points.size(); ++i) {
    const KXSplinePoint& a = m_points[i];
    const KXSplinePoint& b = other.m_points[i];
    // The test is written as not-less-than so that a NaN in either coordinate makes the splines
    // unequal.
    if (!(std::fabs(a.x - b.x) < 1e-5) || !(std::fabs(a.y - b.y) < 1e-5)) return false;
  }
  return true;
}

bool KXSpline::operator<(const KXSpline& other) const {
  // True when `other` starts and ends at or after this one: [0.1, 0.8] < [0.2, 0.9]. Equal ranges
  // compare less both ways.
  if (m_points.empty() || other.m_points.empty()) return false;
  return other.m_points.front().x >= m_points.front().x &&
         other.m_points.back().x >= m_points.back().x;
}

void KXSpline::RemoveAllPoints() {
  m_points.clear();
}

void KXSpline::Sort() {
  if (m_points.size() >= 2) std::sort(m_points.begin(), m_points.end(), lessByX);
}

void KXSpline::GetPoints(std::vector<KXSplinePoint>& out) const {
  out = m_points;
}

KXSplinePoint* KXSpline::GetPoint(const int& i) {
  if (i < 0 || static_cast<size_t>(i) >= m_points.size()) return nullptr;
  return &m_points[static_cast<size_t>(i)];
}

KXSplinePoint* KXSpline::FindNearestLeft(const double& x, bool inclusive) {
  KXSplinePoint* found = nullptr;
  for (KXSplinePoint& p : m_points) {
    // The walk relies on sorted order and stops at the first point past x. With points at 0.2, 0.5
    // and 0.8 and x = 0.5, it gives 0.5 when inclusive and 0.2 when not.
    if (!(inclusive ? p.x <= x : p.x < x)) break;
    found = &p;
  }
  return found;
}

KXSplinePoint* KXSpline::FindNearestRight(const double& x, bool inclusive) {
  for (KXSplinePoint& p : m_points) {
    if (inclusive ? p.x >= x : p.x > x) return &p;
  }
  return nullptr;
}

KXSplinePoint* KXSpline::FindNearest(const double& x, bool inclusive) {
  KXSplinePoint* left = FindNearestLeft(x, inclusive);
  KXSplinePoint* right = FindNearestRight(x, inclusive);
  // A tie goes to the left: for x = 0.5 between 0.4 and 0.6, 0.1 > 0.1 is false.
  if (left != nullptr && right != nullptr) return (x - left->x > right->x - x) ? right : left;
  return left != nullptr ? left : right;
}

bool KXSpline::IsBoundPoint(const KXSplinePoint& p) const {
  if (m_points.empty()) return false;
  return p == m_points.back() || p == m_points.front();
}

bool KXSpline::IsPointInside(const double& x) const {
  if (m_points.empty()) return false;
  return m_points.front().x <= x && x <= m_points.back().x;
}

// Snaps p onto the curve at the multiple of 1/scale nearest to it in the plane, within radius
// steps. For p.x = 0.5, scale 255 and radius 2, the centre is 127.5, so the samples run from i =
// 125 to 129 at x = i / 255.
void KXSpline::AdjustPoint(KXSplinePoint& p, const double& radius, const double& scale) {
  if (!std::isfinite(radius) || !std::isfinite(scale) || scale == 0.0) return;
  const double centre = p.x * scale;
  const double loEdge = std::trunc(centre - radius);
  const double hiEdge = std::trunc(centre + radius);
  // Beyond these bounds the step numbers are not integers we can count through (or not numbers).
  const double limit = 9.0e15;
  // Written negated so that a NaN edge also returns.
  if (!(loEdge >= -limit && loEdge <= limit && hiEdge >= -limit && hiEdge <= limit)) return;
  const long long lo = static_cast<long long>(loEdge);
  const long long hi = static_cast<long long>(hiEdge);
  // A negative radius gives lo > hi. The kMaxAdjustSamples bound caps the number of GetValue
  // calls.
  if (lo > hi || hi - lo >= kMaxAdjustSamples) return;

  // When no distance falls below this, for instance because all of them are NaN, p keeps its
  // position.
  double best = 1e12;
  double bestX = p.x;
  double bestY = p.y;
  for (long long i = lo; i <= hi; ++i) {
    const double sx = static_cast<double>(i) / scale;
    const double sy = GetValue(sx);
    const double dx = p.x - sx;
    const double dy = p.y - sy;
    const double d = std::sqrt(dx * dx + dy * dy);
    // The strict comparison lets the lowest x win among equally near samples.
    if (d < best) {
      best = d;
      bestX = sx;
      bestY = sy;
    }
  }
  p.x = bestX;
  p.y = bestY;
}

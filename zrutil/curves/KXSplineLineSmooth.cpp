// KXSplineLineSmooth: rounded corners of the polyline (the arcs), the domain they cover, and
// the smoothness handles of the control points.
#include "zrutil/curves/KXSplineLineSmooth.h"

#include <algorithm>
#include <cmath>

double KXSplineLineSmooth::offset = 0.08;

namespace {

double distance(const KXFPoint& a, const KXFPoint& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

bool isFinite(const KXFPoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

KXSplineLineSmooth::KXSplineLineSmooth() = default;

KXSplineLineSmooth::KXSplineLineSmooth(const KXSplineLineSmooth& other) : KXSplineLine(other) {
  KXSplineLineSmooth::RecalcSpline();
}

KXSplineLineSmooth& KXSplineLineSmooth::operator=(const KXSplineLineSmooth& other) {
  KXSplineLine::operator=(other);  // SetPoints runs this class's RecalcSpline on our points
  return *this;
}

KXSplineLineSmooth::~KXSplineLineSmooth() = default;

void KXSplineLineSmooth::RecalcSpline() {
  m_controls.clear();
  const int count = GetPointsCount();
  if (count == 0) {
    m_arcs.clear();
    m_domainMin = 0.0;
    m_domainMax = 0.0;
    return;
  }
  m_domainMin = GetPoint(0)->x;
  m_domainMax = GetPoint(count - 1)->x;
  for (int i = 0; i < count; ++i) {
    KXSplinePoint* p = GetPoint(i);
    ControlPoint cp;
    if (CalcControlPointPosition(p, cp)) m_controls[p] = cp;
  }
  ComputeBezierCurves();
}

void KXSplineLineSmooth::ComputeBezierCurves() {
  m_arcs.clear();
  const int count = GetPointsCount();
  for (int i = 0; i < count; ++i) {
    KXSplinePoint* p = GetPoint(i);
    double a = 0.0;
    double b = 0.0;
    if (!CalcBezierSegment(p, a, b)) continue;
    // The ends of the arc sit on the plain polyline; beyond the domain (past an end point) the
    // arc starts or ends at y = 0. The domain seen here includes the arcs made so far.
    const double ya = GetMin() > a ? 0.0 : KXSplineLine::GetValue(a);
    const double yb = b > GetMax() ? 0.0 : KXSplineLine::GetValue(b);
    m_domainMin = std::min(m_domainMin, a);
    m_domainMax = std::max(m_domainMax, b);
    m_arcs.emplace_back(KXFPoint(a, ya), KXFPoint(p->x, p->y), KXFPoint(b, yb));
  }
}

bool KXSplineLineSmooth::CalcBezierSegment(KXSplinePoint* const& p, double& a, double& b) {
  if (p == nullptr) return false;
  const double s = p->GetSmoothness();
  if (s <= 0.0) return false;
  const KXSplinePoint* left = FindNearestLeft(p->x, false);
  const KXSplinePoint* right = FindNearestRight(p->x, false);
  if (left == nullptr && right == nullptr) return false;

  // Without a neighbour on one side, the border (x = 0 or x = 1) bounds the corner there.
  const double dL =
      left != nullptr ? distance(*p, *left) : std::min(distance(*p, *right), std::fabs(p->x));
  const double dR = right != nullptr ? distance(*right, *p)
                                     : std::min(distance(*p, *left), std::fabs(p->x - 1.0));
  const double d = std::min(dL / 2, dR / 2) * s;

  KXFPoint l = left != nullptr ? KXFPoint(left->x, left->y) : KXFPoint(p->x - d, p->y);
  KXFPoint r = right != nullptr ? KXFPoint(right->x, right->y) : KXFPoint(p->x + d, p->y);
  l.x = std::max(l.x, 0.0);
  r.x = std::min(r.x, 1.0);
  const double nL = distance(*p, l);
  const double nR = distance(*p, r);
  if (!(nL > 0.0) || !(nR > 0.0)) return false;  // also refuses NaN positions

  // d along each leg, projected onto x.
  const double lo = p->x - d * std::fabs(p->x - l.x) / nL;
  const double hi = p->x + d * std::fabs(r.x - p->x) / nR;
  if (!std::isfinite(lo) || !std::isfinite(hi)) return false;
  a = lo;
  b = hi;
  return true;
}

bool KXSplineLineSmooth::CalcControlPointPosition(KXSplinePoint* const& p, ControlPoint& out) {
  if (p == nullptr) return false;
  const KXSplinePoint* left = FindNearestLeft(p->x, false);
  const KXSplinePoint* right = FindNearestRight(p->x, false);
  const KXFPoint P(p->x, p->y);
  KXFPoint A;
  KXFPoint B;
  if (left != nullptr && right != nullptr) {
    A = KXFPoint(left->x, left->y);
    B = KXFPoint(right->x, right->y);
  } else if (left != nullptr) {
    if (P.x > 0.9) return false;
    A = KXFPoint(left->x, left->y);
    B = KXFPoint(P.x + 0.1, P.y);
  } else if (right != nullptr) {
    if (P.x < 0.1) return false;
    A = KXFPoint(P.x - 0.1, P.y);
    B = KXFPoint(right->x, right->y);
  } else {
    return false;
  }

  // F: foot of the perpendicular from P onto the line AB; h: P's distance from that line.
  const double abx = B.x - A.x;
  const double aby = B.y - A.y;
  const double ab2 = abx * abx + aby * aby;
  KXFPoint F = A;
  if (ab2 > 0.0) {
    const double t = ((P.x - A.x) * abx + (P.y - A.y) * aby) / ab2;
    F = KXFPoint(A.x + t * abx, A.y + t * aby);
  }
  const double h = distance(P, F);
  // h never exceeds either distance; the clamp only absorbs rounding, which would make acos NaN.
  const double alpha = std::acos(std::clamp(h / distance(P, A), -1.0, 1.0));
  const double beta = std::acos(std::clamp(h / distance(P, B), -1.0, 1.0));

  double m = 0.0;
  double k = 0.0;
  const bool beforeBoth = F.x < A.x && F.x < B.x;
  if (beforeBoth) {
    m = std::tan((beta - alpha) / 2 + alpha);
    k = std::fabs(F.x - A.x) / std::fabs(F.y - A.y);
  } else if (F.x > A.x && F.x > B.x) {
    m = std::tan((alpha - beta) / 2 + beta);
    k = std::fabs(F.x - B.x) / std::fabs(F.y - B.y);
  } else {
    m = std::tan(std::max(alpha, beta) - (alpha + beta) / 2);
    k = std::fabs(A.x - B.x) / std::fabs(A.y - B.y);  // a level AB gives k = inf, theta = pi/2
  }
  const double len = m * h;
  const double theta = std::atan(k);

  KXFPoint Q;
  Q.y = F.y > P.y ? F.y + std::cos(theta) * len : F.y - std::cos(theta) * len;
  Q.x = ((F.y > P.y || !beforeBoth) && alpha > beta) ? F.x - std::sin(theta) * len
                                                     : F.x + std::sin(theta) * len;

  // The handle direction: toward Q, or a quarter turn counter-clockwise from the leg P->B when
  // Q (nearly) coincides with P, as it does for a point lying on the line of its neighbours.
  const double bp = distance(B, P);
  const KXFPoint turned((P.y - B.y) / bp, (B.x - P.x) / bp);
  KXFPoint u = turned;
  if (!(std::fabs(P.x - Q.x) < 0.001 && std::fabs(P.y - Q.y) < 0.001)) {
    const double qp = distance(Q, P);
    u = KXFPoint((Q.x - P.x) / qp, (Q.y - P.y) / qp);
    if (!isFinite(u)) u = turned;  // Q too far off to give a direction
  }
  if (!isFinite(u)) return false;

  const double s = p->GetSmoothness();
  out.inner = KXFPoint(P.x + offset * u.x, P.y + offset * u.y);
  out.outer = KXFPoint(P.x + 2 * offset * u.x, P.y + 2 * offset * u.y);
  out.handle = KXFPoint(P.x + offset * (1 + s) * u.x, P.y + offset * (1 + s) * u.y);
  return true;
}

double KXSplineLineSmooth::GetValue(const double& x) {
  for (BezierCurve& arc : m_arcs) {
    if (arc.GetLowX() <= x && x <= arc.GetHighX()) return arc.GetLine().GetValue(x);
  }
  return KXSplineLine::GetValue(x);
}

double KXSplineLineSmooth::GetMin() const {
  return m_domainMin;
}

double KXSplineLineSmooth::GetMax() const {
  return m_domainMax;
}

bool KXSplineLineSmooth::GetControlPointPosition(KXSplinePoint* const& p, ControlPoint& out) {
  auto it = m_controls.find(p);
  if (it == m_controls.end()) return false;
  out = it->second;
  return true;
}

bool KXSplineLineSmooth::CheckBezierSegment(const double& x, double& lo, double& hi) {
  for (const BezierCurve& arc : m_arcs) {
    if (arc.GetLowX() <= x && x <= arc.GetHighX()) {
      lo = arc.GetLowX();
      hi = arc.GetHighX();
      return true;
    }
  }
  return false;
}

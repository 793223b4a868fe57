// KXSplinePoint: construction and the clamped smoothness of a curve's control point.
#include "zrutil/curves/KXSplinePoint.h"

KXSplinePoint::KXSplinePoint(const float& px, const float& py, bool horz, bool vert)
    : KXFPoint(static_cast<double>(px), static_cast<double>(py)), m_horz(horz), m_vert(vert) {}

KXSplinePoint::KXSplinePoint(const double& px, const double& py, bool horz, bool vert)
    : KXFPoint(px, py), m_horz(horz), m_vert(vert) {}

KXSplinePoint::KXSplinePoint(const KXFPoint& p, bool horz, bool vert)
    : KXFPoint(p), m_horz(horz), m_vert(vert) {}

KXSplinePoint::~KXSplinePoint() = default;

void KXSplinePoint::SetSmoothness(const double& s) {
  if (s > 1.0) {
    m_smoothness = 1.0;
  } else if (s > 0.0) {
    m_smoothness = s;
  } else {
    m_smoothness = 0.0;  // below 0, and NaN, which would poison every arc built from it
  }
}

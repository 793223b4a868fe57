// KXSplineLine: linear interpolation between the control points.
#include "zrutil/curves/KXSplineLine.h"

#include <algorithm>

KXSplineLine::KXSplineLine() = default;

KXSplineLine::KXSplineLine(const KXSplineLine& other) : KXSpline(other) {}

KXSplineLine& KXSplineLine::operator=(const KXSplineLine& other) {
  KXSpline::operator=(other);
  return *this;
}

KXSplineLine::~KXSplineLine() = default;

float KXSplineLine::GetValue(const float& x) {
  return static_cast<float>(GetValue(static_cast<double>(x)));
}

double KXSplineLine::GetValue(const double& x) {
  if (!(GetMin() <= x && x <= GetMax())) return 0.0;
  const KXSplinePoint* left = FindNearestLeft(x, true);
  const KXSplinePoint* right = FindNearestRight(x, true);
  // A subclass's wider range (the smoothed curve's arcs) can hold x beyond the end points.
  if (left == nullptr || right == nullptr) return 0.0;
  if (left->x == right->x) return right->y;
  const double v = (x - left->x) * (right->y - left->y) / (right->x - left->x) + left->y;
  return std::max(GetMinValue(), std::min(GetMaxValue(), v));
}

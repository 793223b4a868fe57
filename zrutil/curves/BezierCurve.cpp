// BezierCurve: sampling of a quadratic Bezier arc into a sorted polyline.
#include "zrutil/curves/BezierCurve.h"

#include <vector>

BezierCurve::BezierCurve() = default;

BezierCurve::BezierCurve(const KXFPoint& p0, const KXFPoint& c, const KXFPoint& p2) {
  const double width = p2.x - p0.x;
  const double step = width / 20;
  std::vector<KXSplinePoint> samples;
  samples.reserve(23);
  samples.emplace_back(p0, true, true);
  if (step > 0) {
    // x is accumulated as the steps are taken, so rounding decides whether t = 1 is reached.
    // At most 21 steps: with x far from 0 and a tiny width, x + step may not move at all.
    double x = p0.x;
    for (int i = 0; i <= 20 && x <= p2.x; ++i, x += step) {
      const double t = (x - p0.x) / width;
      const double s = 1.0 - t;
      samples.emplace_back(s * s * p0.x + 2.0 * s * t * c.x + t * t * p2.x,
                           s * s * p0.y + 2.0 * s * t * c.y + t * t * p2.y, true, true);
    }
  }
  samples.emplace_back(p2, true, true);
  m_line.SetPoints(samples);  // one sort: the same polyline as adding the points one by one
}

BezierCurve::BezierCurve(const BezierCurve& other) : m_line(other.m_line) {}

BezierCurve& BezierCurve::operator=(const BezierCurve& other) {
  m_line = other.m_line;
  return *this;
}

BezierCurve::~BezierCurve() = default;

// AFLine: the implicit line a*x + b*y = c with its constructions and intersection.
#include "zrutil/geometry/AFLine.h"

#include <cmath>
#include <limits>

namespace {
// Coefficients and determinants below this count as zero: the line is axis-parallel, or two
// lines are parallel.
constexpr double kParallelTolerance = 1e-5;
}  // namespace

AFLine::AFLine(const AFPoint& p1, const AFPoint& p2)
    : a(p2.y - p1.y), b(p1.x - p2.x), c(p1.x * p2.y - p1.y * p2.x) {}

double AFLine::Get_x(double y) const {
  if (std::fabs(a) < kParallelTolerance) return std::numeric_limits<double>::max();
  return (c - y * b) / a;
}

double AFLine::Get_y(double x) const {
  if (std::fabs(b) < kParallelTolerance) return std::numeric_limits<double>::max();
  return (c - x * a) / b;
}

double AFLine::GetAngle() const {
  return std::atan2(b, -a);
}

int AFLine::Intersect(const AFLine& other, AFPoint& out) const {
  const double det = other.b * a - b * other.a;
  if (std::fabs(det) < kParallelTolerance) return 0;
  out.x = (other.b * c - b * other.c) / det;
  out.y = (other.c * a - other.a * c) / det;
  return 1;
}

void AFLine::MakeEquDistant(const AFPoint& p1, const AFPoint& p2) {
  a = 2 * (p2.x - p1.x);
  b = 2 * (p2.y - p1.y);
  c = p2.x * p2.x - p1.x * p1.x + p2.y * p2.y - p1.y * p1.y;
}

void AFLine::MakeNormal(const AFPoint& p) {
  const double oldA = a;
  const double oldB = b;
  a = -oldB;
  b = oldA;
  c = oldA * p.y - oldB * p.x;
}

// KXBasePoint: the plain two-coordinate point template of the curves (x then y).
//
// A value type without heap storage; the spline points derive from its double form.
//   KXBasePoint<double> p(0.25, 0.5);
//   p.x += 0.1;
#pragma once

template <class T>
class KXBasePoint {
 public:
  constexpr KXBasePoint() = default;
  constexpr KXBasePoint(const T& px, const T& py) : x(px), y(py) {}

  T x{};
  T y{};
};

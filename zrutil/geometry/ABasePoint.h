// ABasePoint: the plain two-coordinate point template of the geometry types (x then y).
//
// The rectangle template takes its points in this form; AFPoint is its double form.
//   ABasePoint<double> p(1.5, -2.0);
//   p.x += 1.0;
#pragma once

template <class T>
class ABasePoint {
 public:
  constexpr ABasePoint() = default;
  constexpr ABasePoint(const T& px, const T& py) : x(px), y(py) {}

  T x{};
  T y{};
};

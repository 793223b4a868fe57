// ABasePoint: the plain two-coordinate point template of the geometry types (x then y).
//
// The rectangle template takes its points in this form; AFPoint is its double form.
//   ABasePoint<double> p(1.5, -2.0);
//   p.x += 1.0;
#pragma once
/// \file
/// \ingroup layer_geometry

/// A point of any coordinate type `T`: two public fields and nothing else, so copies and
/// comparisons are the caller's. A plain value: no heap storage, no virtual members.
/// \ingroup layer_geometry
template <class T>
class ABasePoint {
 public:
  /// Both coordinates value-initialised: (0, 0) for numbers.
  constexpr ABasePoint() = default;
  /// (px, py).
  constexpr ABasePoint(const T& px, const T& py) : x(px), y(py) {}

  /// Horizontal coordinate, in the caller's unit.
  T x{};
  /// Vertical coordinate, in the caller's unit; rectangles take it growing downwards.
  T y{};
};

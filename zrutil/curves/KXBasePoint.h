// KXBasePoint: the plain two-coordinate point template of the curves (x then y): the same
// template as the geometry's ABasePoint, under the name the curves use.
//
//   KXBasePoint<double> p(0.25, 0.5);
//   p.x += 0.1;
#pragma once
/// \file
/// \ingroup layer_curves

#include "zrutil/geometry/ABasePoint.h"

/// ABasePoint under the curves' name: the same type, so the two mix freely.
/// \ingroup layer_curves
template <class T>
using KXBasePoint = ABasePoint<T>;

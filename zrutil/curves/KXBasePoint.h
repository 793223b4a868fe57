// KXBasePoint: the plain two-coordinate point template of the curves (x then y): the same
// template as the geometry's ABasePoint, under the name the curves use.
//
//   KXBasePoint<double> p(0.25, 0.5);
//   p.x += 0.1;
#pragma once

#include "zrutil/geometry/ABasePoint.h"

template <class T>
using KXBasePoint = ABasePoint<T>;

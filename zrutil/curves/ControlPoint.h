// ControlPoint: where the curve editor draws the smoothness handle of one control point of a
// smoothed polyline (KXSplineLineSmooth::GetControlPointPosition fills it).
//
//   ControlPoint cp;
//   if (curve.GetControlPointPosition(curve.GetPoint(1), cp)) drawLine(cp.inner, cp.outer);
#pragma once
/// \file
/// \ingroup layer_curves

#include "zrutil/curves/KXFPoint.h"

/// Three points on the handle's line, all in the curve's unit-square coordinates; a plain value
/// that KXSplineLineSmooth fills and the editor only reads.
/// \ingroup layer_curves
struct ControlPoint {
  /// The handle line's near end: the point moved by `offset` along the handle direction.
  KXFPoint inner;
  /// The handle line's far end: moved by 2 * `offset`.
  KXFPoint outer;
  /// The draggable knob: moved by `offset` * (1 + smoothness), from `inner` at smoothness 0 to
  /// `outer` at smoothness 1.
  KXFPoint handle;
};

// RECT: the platform's integer rectangle, four signed 32-bit coordinates in the order left, top,
// right, bottom, as code ported from Windows expects it (aggregate initialisation), with its
// pointer names LPRECT and LPCRECT. CRect (CRect.h) adds the framework's members.
//
//   RECT r{0, 0, 640, 480};
#pragma once
/// \file
/// \ingroup layer_platform

#include <cstdint>

/// An integer rectangle given by its four edges; an aggregate without constructors or
/// invariants, so `RECT r{};` is all zero, a bare `RECT r;` is uninitialised and nothing keeps
/// left <= right or top <= bottom. Units are the caller's (usually pixels or device units).
/// \ingroup layer_platform
struct RECT {
  /// \name Edges
  /// The four edges, in the order of aggregate initialisation.
  ///@{
  int32_t left;    ///< x of the left edge
  int32_t top;     ///< y of the top edge
  int32_t right;   ///< x of the right edge
  int32_t bottom;  ///< y of the bottom edge
  ///@}
};

/// A pointer to a rectangle, as the Windows interfaces take one to fill in.
using LPRECT = RECT*;
/// A pointer to a rectangle that is only read.
using LPCRECT = const RECT*;

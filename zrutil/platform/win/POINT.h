// POINT: the platform's integer point, two signed 32-bit coordinates, as code ported from
// Windows expects it (fields x and y, aggregate initialisation).
//
//   POINT p{10, -4};
#pragma once
/// \file
/// \ingroup layer_platform

#include <cstdint>

/// An integer point; an aggregate without constructors, so `POINT p{};` is (0, 0) and a
/// bare `POINT p;` is uninitialised. Units are the caller's (usually pixels or device units).
/// \ingroup layer_platform
struct POINT {
  int32_t x;  ///< horizontal coordinate, growing to the right
  int32_t y;  ///< vertical coordinate
};

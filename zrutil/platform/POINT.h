// POINT: the platform's integer point, two signed 32-bit coordinates, as code ported from
// Windows expects it (fields x and y, aggregate initialisation).
//
//   POINT p{10, -4};
#pragma once

#include <cstdint>

struct POINT {
  int32_t x;
  int32_t y;
};

// RECT: the platform's integer rectangle, four signed 32-bit coordinates in the order left, top,
// right, bottom, as code ported from Windows expects it (aggregate initialisation).
//
//   RECT r{0, 0, 640, 480};
#pragma once

#include <cstdint>

struct RECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

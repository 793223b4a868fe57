// Random: bytes from the kernel's random number generator (getrandom), for identifiers that
// must not repeat or be guessed.
//
//   unsigned char id[16];
//   if (zr::platform::Random::fill(id, sizeof id)) ...
#pragma once
/// \file
/// \ingroup layer_platform

#include <cstddef>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::platform {

/// Unpredictable bytes from the kernel, safe from any thread.
/// \ingroup layer_platform
class ZR_API Random {
 public:
  /// Fills `size` bytes at `buffer`, waiting for the generator to be seeded at boot if it is
  /// not yet. False when the kernel refuses (buffer contents then unspecified).
  [[nodiscard]] static bool fill(void* buffer, size_t size);
};

}  // namespace zr::platform

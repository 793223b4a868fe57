// Random bytes through getrandom, retried when a signal interrupts it or it returns fewer.
#include "zrutil/platform/os/Random.h"

#include <sys/random.h>

#include <cerrno>

namespace zr::platform {

bool Random::fill(void* buffer, size_t size) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    const ssize_t n = ::getrandom(bytes, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace zr::platform

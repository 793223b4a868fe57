// SingleThreaded: whether the process has ever started a second thread, as the C library keeps
// it. Until it has, no other thread can see a value, and counts may change with plain loads and
// stores instead of atomic read-modify-writes (locked instructions that cost several times more).
// The C library clears the flag before the first thread starts, so every change made before is
// seen by that thread.
//
//   if (zr::platform::processIsSingleThreaded()) count.store(count.load() + 1); else count++;
#pragma once
/// \file
/// \ingroup layer_platform

#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#endif

namespace zr::platform {

/// True while the process has never started a second thread (glibc 2.32 and later say so);
/// always false where the C library does not tell.
/// \ingroup layer_platform
inline bool processIsSingleThreaded() noexcept {
#if __has_include(<sys/single_threaded.h>)
  return __libc_single_threaded != 0;
#else
  return false;
#endif
}

}  // namespace zr::platform

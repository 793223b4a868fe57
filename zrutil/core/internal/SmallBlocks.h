// SmallBlocks: where AString takes its short buffers from. Blocks of up to 256 bytes are cut
// from 64 KiB slabs, each slab belonging to the thread that cuts it; a block comes from the
// thread's slab of its size (a free block of that slab, or the next unused bytes), so that
// making and freeing a short string costs a few instructions instead of a general allocator's
// work. A block may be freed on any thread. A slab whose blocks are all free goes back to the
// system, and a thread's slabs are given up when it ends, so what is kept stays bounded.
//
//   void* p = zr::detail::SmallBlocks::allocate(48);
//   ...
//   zr::detail::SmallBlocks::release(p);      // on this thread or another
#pragma once

#include <cstddef>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::detail {

/// Thread-safe: each thread cuts from its own slabs; frees from other threads are handed to the
/// slab's owner through a lock-free list.
class ZR_API SmallBlocks {
 public:
  /// The largest block size served.
  static constexpr size_t kLargest = 256;

  /// A block of at least `bytes` (1 to kLargest), aligned to 16 bytes. Throws std::bad_alloc.
  static void* allocate(size_t bytes);
  /// Gives back a block that allocate returned, on any thread.
  static void release(void* block) noexcept;
  /// Slabs held from the system now, by every thread (for tests and diagnostics).
  static size_t slabsHeld() noexcept;
};

}  // namespace zr::detail

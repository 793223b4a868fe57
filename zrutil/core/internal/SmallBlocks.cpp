// SmallBlocks: slabs, the per-thread heap that cuts blocks from them, frees from other threads,
// and the hand-over of a thread's slabs when it ends.
#include "zrutil/core/internal/SmallBlocks.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "zrutil/platform/base/SingleThreaded.h"

namespace zr::detail {

namespace {

constexpr size_t kSlabSize = 64 * 1024;  // also the slabs' alignment: a block finds its slab
constexpr size_t kGranule = 16;
constexpr int kClasses = static_cast<int>(SmallBlocks::kLargest / kGranule);
// When a thread's slab of a size is used up, its other slabs of that size are looked at for
// blocks freed since (and for slabs with none out, which are given back), a few at a time, in
// turn round all of them: at every kLookEvery-th refill, kLooksPerRefill of them. Looking every
// time would cost a cache miss per slab while a long run of strings is made.
constexpr int kLooksPerRefill = 4;
constexpr unsigned kLookEvery = 4;
// Set in a slab's state once its thread has ended: whoever then frees its last block frees it.
constexpr uint64_t kOrphan = uint64_t{1} << 63;

struct FreeBlock {
  FreeBlock* next;
};

struct ThreadHeap;

// The header at the start of each slab; the blocks follow it.
struct alignas(64) Slab {
  std::atomic<ThreadHeap*> owner;  // null once the owning thread has ended
  std::atomic<uint64_t> state;     // blocks handed out and not yet freed, | kOrphan
  std::atomic<FreeBlock*> remote;  // blocks freed by other threads, for the owner to take
  FreeBlock* local = nullptr;      // blocks freed by the owner (the owner's alone)
  char* bump = nullptr;            // the next block never handed out
  char* end = nullptr;
  uint32_t blockSize = 0;
  Slab* prev = nullptr;  // the owner's ring of slabs of this size
  Slab* next = nullptr;
};
static_assert(sizeof(Slab) % kGranule == 0);

Slab* slabOf(void* block) {
  return reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~(kSlabSize - 1));
}

std::atomic<size_t> g_slabsHeld{0};

Slab* newSlab(ThreadHeap* owner, uint32_t blockSize, uint64_t state) {
  void* memory = std::aligned_alloc(kSlabSize, kSlabSize);
  if (!memory) throw std::bad_alloc();
  g_slabsHeld.fetch_add(1, std::memory_order_relaxed);
  Slab* s = new (memory) Slab;
  s->owner.store(owner, std::memory_order_relaxed);
  s->state.store(state, std::memory_order_relaxed);
  s->remote.store(nullptr, std::memory_order_relaxed);
  s->blockSize = blockSize;
  s->bump = reinterpret_cast<char*>(s) + sizeof(Slab);
  s->end = reinterpret_cast<char*>(s) + kSlabSize;
  return s;
}

void freeSlab(Slab* s) {
  s->~Slab();
  std::free(s);
  g_slabsHeld.fetch_sub(1, std::memory_order_relaxed);
}

// A block of `s` that is free, or null.
void* take(Slab* s) {
  if (FreeBlock* b = s->local) {
    s->local = b->next;
    return b;
  }
  if (s->end - s->bump >= static_cast<ptrdiff_t>(s->blockSize)) {
    void* b = s->bump;
    s->bump += s->blockSize;
    return b;
  }
  if (s->remote.load(std::memory_order_relaxed)) {
    FreeBlock* b = s->remote.exchange(nullptr, std::memory_order_acquire);
    s->local = b->next;
    return b;
  }
  return nullptr;
}

uint64_t blocksOut(const Slab* s) {
  return s->state.load(std::memory_order_acquire) & ~kOrphan;
}

// The slabs of one thread, by block size: a ring each, and the one blocks are cut from.
struct ThreadHeap {
  struct Ring {
    Slab* active = nullptr;
    Slab* cursor = nullptr;  // where the next look for free blocks starts
    unsigned refills = 0;
  };
  Ring rings[kClasses];
  // Slabs of this heap that other threads have emptied since the owner last looked: a hint
  // that a look round the rings would find slabs to use again or give back.
  std::atomic<unsigned> emptiedElsewhere{0};

  void link(Ring& r, Slab* s) {
    if (!r.active) {
      s->prev = s->next = s;
    } else {
      s->next = r.active->next;
      s->prev = r.active;
      r.active->next->prev = s;
      r.active->next = s;
    }
  }
  void unlink(Ring& r, Slab* s) {
    s->prev->next = s->next;
    s->next->prev = s->prev;
    if (r.cursor == s) r.cursor = s->next != s ? s->next : nullptr;
  }

  // A slab of ring `cls` with a free block: one of the next few in the ring, or a new one.
  // Slabs found with no block out are given back on the way.
  Slab* refill(int cls) {
    Ring& r = rings[cls];
    // Told that slabs were emptied elsewhere: look round the whole ring (emptied slabs are
    // given back, and the first with free blocks is used); else a few now and then.
    const bool told = emptiedElsewhere.load(std::memory_order_relaxed) != 0 &&
                      emptiedElsewhere.exchange(0, std::memory_order_relaxed) != 0;
    const int looks = told ? INT_MAX : kLooksPerRefill;
    Slab* s = told || r.refills++ % kLookEvery == 0 ? (r.cursor ? r.cursor : r.active) : nullptr;
    for (int look = 0; s && look < looks; ++look) {
      Slab* next = s->next;
      if (s != r.active) {
        if (blocksOut(s) == 0) {
          unlink(r, s);
          freeSlab(s);
        } else if (s->local || s->remote.load(std::memory_order_relaxed)) {
          r.active = s;
          r.cursor = next != s ? next : nullptr;
          return s;
        }
      }
      if (next == s) break;
      s = next;
    }
    if (s) r.cursor = s;
    Slab* fresh = newSlab(this, static_cast<uint32_t>((cls + 1) * kGranule), 0);
    link(r, fresh);
    r.active = fresh;
    return fresh;
  }

  // The thread ends: every slab is left to the threads that still hold its blocks, and those
  // with none out are freed now. The heap itself is kept for a later thread (other threads
  // may still read it through a slab they saw it own), see retiredHeaps.
  void retire() {
    for (Ring& r : rings) {
      Slab* s = r.active;
      if (!s) continue;
      Slab* stop = s;
      do {
        Slab* next = s->next;
        s->owner.store(nullptr, std::memory_order_relaxed);
        const uint64_t before = s->state.fetch_or(kOrphan, std::memory_order_acq_rel);
        if ((before & ~kOrphan) == 0) freeSlab(s);
        s = next;
      } while (s != stop);
      r = Ring();
    }
    emptiedElsewhere.store(0, std::memory_order_relaxed);
  }
};

// Heaps of threads that have ended, for threads to come. A heap is never freed: a thread that
// frees a block reads the owner of the block's slab, which may be a heap whose thread has just
// ended; at worst it gives a new owner a needless look round its rings.
std::mutex g_retiredMutex;
std::vector<ThreadHeap*>& retiredHeaps() {
  static auto* heaps = new std::vector<ThreadHeap*>;
  return *heaps;
}

// The calling thread's heap, made on first use, and whether it has ended. Plain values, so that
// a destructor that runs after the heap's end (another thread-exit destructor freeing a
// string) may still read them.
// Initial-exec: read at a fixed offset from the thread pointer instead of through a call (the
// library's general TLS model); two words fit the C library's reserve for libraries loaded
// later.
#if defined(__GNUC__)
#define ZR_SMALL_BLOCKS_TLS __attribute__((tls_model("initial-exec")))
#else
#define ZR_SMALL_BLOCKS_TLS
#endif
thread_local ThreadHeap* t_heap ZR_SMALL_BLOCKS_TLS = nullptr;
thread_local bool t_heapEnded ZR_SMALL_BLOCKS_TLS = false;

// Ends the thread's heap when the thread ends.
struct HeapEnd {
  bool armed = false;
  ~HeapEnd() {
    ThreadHeap* heap = t_heap;
    t_heap = nullptr;
    t_heapEnded = true;
    if (!heap) return;
    heap->retire();
    std::lock_guard lock(g_retiredMutex);
    try {
      retiredHeaps().push_back(heap);
    } catch (const std::bad_alloc&) {
      // Not kept for reuse: it stays allocated, as readers may still look at it.
    }
  }
};
thread_local HeapEnd t_heapEnd;

ThreadHeap* threadHeap() {
  if (t_heap) return t_heap;
  if (t_heapEnded) return nullptr;
  t_heapEnd.armed = true;  // its destructor now runs at the thread's end
  {
    std::lock_guard lock(g_retiredMutex);
    std::vector<ThreadHeap*>& heaps = retiredHeaps();
    if (!heaps.empty()) {
      t_heap = heaps.back();
      heaps.pop_back();
    }
  }
  if (!t_heap) t_heap = new ThreadHeap;
  return t_heap;
}

void countOut(Slab* s) {
  if (zr::platform::processIsSingleThreaded()) {
    s->state.store(s->state.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  } else {
    s->state.fetch_add(1, std::memory_order_relaxed);
  }
}

}  // namespace

void* SmallBlocks::allocate(size_t bytes) {
  const int cls = static_cast<int>((bytes + kGranule - 1) / kGranule) - 1;
  ThreadHeap* heap = threadHeap();
  if (!heap) {
    // The thread's heap has ended (a string made by a later thread-exit destructor): the block
    // gets a slab of its own, left to whoever frees it.
    Slab* s = newSlab(nullptr, static_cast<uint32_t>((cls + 1) * kGranule), kOrphan | 1);
    return take(s);
  }
  ThreadHeap::Ring& r = heap->rings[cls];
  void* block = r.active ? take(r.active) : nullptr;
  if (!block) block = take(heap->refill(cls));
  countOut(r.active);
  return block;
}

void SmallBlocks::release(void* block) noexcept {
  if (!block) return;
  Slab* s = slabOf(block);
  auto* b = static_cast<FreeBlock*>(block);
  ThreadHeap* heap = t_heap;
  if (heap && s->owner.load(std::memory_order_relaxed) == heap) {
    b->next = s->local;
    s->local = b;
    uint64_t left;
    if (zr::platform::processIsSingleThreaded()) {
      left = s->state.load(std::memory_order_relaxed) - 1;
      s->state.store(left, std::memory_order_relaxed);
    } else {
      left = s->state.fetch_sub(1, std::memory_order_acq_rel) - 1;
    }
    // A slab with no block out is given back at once, unless blocks are being cut from it.
    const int cls = static_cast<int>(s->blockSize / kGranule) - 1;
    ThreadHeap::Ring& r = heap->rings[cls];
    if (left == 0 && s != r.active) {
      heap->unlink(r, s);
      freeSlab(s);
    }
    return;
  }
  // Another thread's slab: the block goes to its owner's list first, and only then is it
  // counted back, so that a slab freed on the count never has a block on its way in. The owner
  // is read before: once the count is back, the slab may be gone.
  ThreadHeap* owner = s->owner.load(std::memory_order_acquire);
  FreeBlock* head = s->remote.load(std::memory_order_relaxed);
  do {
    b->next = head;
  } while (!s->remote.compare_exchange_weak(head, b, std::memory_order_release,
                                            std::memory_order_relaxed));
  const uint64_t left = s->state.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == kOrphan) {
    freeSlab(s);  // its thread has ended and this was its last block
  } else if (left == 0 && owner) {
    owner->emptiedElsewhere.fetch_add(1, std::memory_order_relaxed);
  }
}

size_t SmallBlocks::slabsHeld() noexcept {
  return g_slabsHeld.load(std::memory_order_relaxed);
}

}  // namespace zr::detail

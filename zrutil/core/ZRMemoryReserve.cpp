// The emergency memory reserve and the out-of-memory handler.
#include "zrutil/core/ZRMemoryReserve.h"

#include <atomic>
#include <cstdlib>

#include "zrutil/platform/win/CMemoryException.h"

namespace {
std::atomic<void*> g_reserve{nullptr};
}  // namespace

void AllocateReservedMemory() {
  if (g_reserve.load() != nullptr) return;
  void* block = std::malloc(kZRReservedMemorySize);
  void* expected = nullptr;
  // When two threads race, only the block that wins the exchange is kept and the other is freed; a
  // failed malloc leaves the reserve empty.
  if (block && !g_reserve.compare_exchange_strong(expected, block)) std::free(block);
}

void ReleaseReservedMemory() {
  std::free(g_reserve.exchange(nullptr));
}

bool HasReservedMemory() {
  return g_reserve.load() != nullptr;
}

int NewMemoryHandler(size_t) {
  // The reserve is given back before the throw, so the code that catches the exception has memory
  // to report with.
  ReleaseReservedMemory();
  AfxThrowMemoryException();
}

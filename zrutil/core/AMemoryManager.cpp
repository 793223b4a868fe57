// The fixed-size block pool: chunk layout, free-unit search and chunk release.
#include "zrutil/core/AMemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Chunk layout (byte offsets). The fields are read and written through memcpy because the
// owner words of units after the 36-byte header need not be 8-byte aligned.
constexpr size_t kPrev = 0;
constexpr size_t kNext = 8;
constexpr size_t kPrevFree = 16;
constexpr size_t kNextFree = 24;
constexpr size_t kFreeCount = 32;
constexpr size_t kHeader = 36;
constexpr size_t kOwnerWord = 8;

unsigned char* getLink(const unsigned char* chunk, size_t offset) {
  unsigned char* p;
  std::memcpy(&p, chunk + offset, sizeof p);
  return p;
}

void setLink(unsigned char* chunk, size_t offset, unsigned char* value) {
  std::memcpy(chunk + offset, &value, sizeof value);
}

int32_t getCount(const unsigned char* chunk) {
  int32_t n;
  std::memcpy(&n, chunk + kFreeCount, sizeof n);
  return n;
}

void setCount(unsigned char* chunk, int32_t n) {
  std::memcpy(chunk + kFreeCount, &n, sizeof n);
}

// Takes `chunk` out of the doubly linked list whose links sit at `prevAt`/`nextAt` and whose
// head is `head`; the chunk's own links are cleared.
void unlink(unsigned char* chunk, size_t prevAt, size_t nextAt, unsigned char*& head) {
  unsigned char* prev = getLink(chunk, prevAt);
  unsigned char* next = getLink(chunk, nextAt);
  if (prev) {
    setLink(prev, nextAt, next);
  } else {
    head = next;
  }
  if (next) setLink(next, prevAt, prev);
  setLink(chunk, prevAt, nullptr);
  setLink(chunk, nextAt, nullptr);
}

}  // namespace

AMemoryManager::AMemoryManager(unsigned int unitSize, int unitsPerBlock)
    : m_unitsPerBlock(unitsPerBlock < 1 ? 1 : unitsPerBlock),
      m_stride(static_cast<unsigned int>((static_cast<uint64_t>(unitSize) + 3) & ~uint64_t{3})),
      m_unitSize(unitSize) {
  const size_t unitBytes = static_cast<size_t>(m_stride) + kOwnerWord;
  const size_t maxUnits = (std::numeric_limits<size_t>::max() - kHeader) / unitBytes;
  if (unitSize > std::numeric_limits<unsigned int>::max() - 3 ||
      static_cast<size_t>(m_unitsPerBlock) > maxUnits) {
    m_chunkSize = 0;  // no chunk of this shape fits in memory: NewPtr throws bad_alloc
  } else {
    m_chunkSize = kHeader + static_cast<size_t>(m_unitsPerBlock) * unitBytes;
  }
}

AMemoryManager::~AMemoryManager() {
  unsigned char* c = m_chunks;
  while (c) {
    unsigned char* next = getLink(c, kNext);
    std::free(c);
    c = next;
  }
}

int AMemoryManager::GetChunkCount() const {
  int n = 0;
  for (const unsigned char* c = m_chunks; c; c = getLink(c, kNext)) ++n;
  return n;
}

unsigned char* AMemoryManager::newChunk() {
  if (m_chunkSize == 0) throw std::bad_alloc();
  auto* chunk = static_cast<unsigned char*>(std::malloc(m_chunkSize));
  if (!chunk) throw std::bad_alloc();
  try {
    m_held.insert(chunk);
  } catch (...) {
    std::free(chunk);
    throw;
  }
  // All links null, every owner word null (a free unit).
  std::memset(chunk, 0, kHeader);
  setCount(chunk, m_unitsPerBlock);
  const size_t unitBytes = static_cast<size_t>(m_stride) + kOwnerWord;
  for (int i = 0; i < m_unitsPerBlock; ++i) {
    std::memset(chunk + kHeader + i * unitBytes, 0, kOwnerWord);
  }
  setLink(chunk, kNext, m_chunks);
  if (m_chunks) setLink(m_chunks, kPrev, chunk);
  m_chunks = chunk;
  m_freeChunks = chunk;
  return chunk;
}

void* AMemoryManager::NewPtr(size_t size) {
  if (size > m_unitSize) return nullptr;
  unsigned char* chunk = m_freeChunks ? m_freeChunks : newChunk();
  const size_t unitBytes = static_cast<size_t>(m_stride) + kOwnerWord;
  unsigned char* unit = chunk + kHeader;
  for (int i = 0; i < m_unitsPerBlock; ++i, unit += unitBytes) {
    if (getLink(unit, 0) == nullptr) break;
  }
  setLink(unit, 0, chunk);
  const int32_t left = getCount(chunk) - 1;
  setCount(chunk, left);
  if (left == 0) {
    // The chunk is full: it leaves the head of the free list.
    unlink(chunk, kPrevFree, kNextFree, m_freeChunks);
  }
  return unit + kOwnerWord;
}

void AMemoryManager::FreePtr(void* p) {
  if (m_chunks == nullptr || p == nullptr) return;
  // Only the owner word of a unit of a chunk the pool still holds is read: freeing a pointer
  // again after its chunk was released must not touch the released memory.
  const uintptr_t at = reinterpret_cast<uintptr_t>(p) - kOwnerWord;
  auto it = m_held.upper_bound(reinterpret_cast<unsigned char*>(at));
  if (it == m_held.begin()) return;
  unsigned char* chunk = *--it;
  const uintptr_t offset = at - reinterpret_cast<uintptr_t>(chunk);
  const size_t unitBytes = static_cast<size_t>(m_stride) + kOwnerWord;
  if (offset < kHeader || offset >= m_chunkSize || (offset - kHeader) % unitBytes != 0) return;
  unsigned char* ownerWord = chunk + offset;
  if (getLink(ownerWord, 0) != chunk) return;  // already free
  setLink(ownerWord, 0, nullptr);
  const int32_t count = getCount(chunk);
  if (count + 1 == m_unitsPerBlock) {
    // Every unit is free again: the chunk goes back to the system.
    if (count > 0) unlink(chunk, kPrevFree, kNextFree, m_freeChunks);
    unlink(chunk, kPrev, kNext, m_chunks);
    m_held.erase(chunk);
    std::free(chunk);
    return;
  }
  if (count == 0) {
    setLink(chunk, kPrevFree, nullptr);
    setLink(chunk, kNextFree, m_freeChunks);
    if (m_freeChunks) setLink(m_freeChunks, kPrevFree, chunk);
    m_freeChunks = chunk;
  }
  setCount(chunk, count + 1);
}

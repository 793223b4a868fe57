// AMemoryManager: a pool handing out blocks of one fixed size, many per allocation.
//
// Units live in chunks of `unitsPerBlock`. A chunk is one allocation: four chunk links (all
// chunks, chunks with free units), a free-unit count, then the units, each an 8-byte owner word
// (null when free, the chunk when used) followed by the payload. A chunk whose units are all
// free again is released. FreePtr first looks the pointer up among the chunks the pool still
// holds (ordered by address), so that a pointer whose chunk is gone is never read.
// Payloads are aligned to 4 bytes. A pool belongs to one thread at a time.
//
//   AMemoryManager pool(sizeof(Node), 64);
//   void* p = pool.NewPtr(sizeof(Node));  ...  pool.FreePtr(p);
#pragma once
/// \file
/// \ingroup layer_core

#include <cstddef>
#include <cstdint>
#include <set>

#include "zrutil/platform/base/ZRExport.h"

/// A pool of fixed-size blocks ("units") handed out many per allocation; chunks whose units are
/// all free again are released. Neither copyable nor thread-safe: one thread at a time.
/// \ingroup layer_core
class ZR_API AMemoryManager {
 public:
  /// `unitSize` bytes per unit (the stride rounds it up to a multiple of 4); `unitsPerBlock`
  /// units per chunk (values below 1 count as 1).
  AMemoryManager(unsigned int unitSize, int unitsPerBlock);
  /// Releases every chunk, whether or not units are still in use.
  ~AMemoryManager();
  AMemoryManager(const AMemoryManager&) = delete;
  AMemoryManager& operator=(const AMemoryManager&) = delete;

  /// A unit's payload, or null when `size` exceeds the unit size. A failed chunk allocation
  /// throws std::bad_alloc.
  void* NewPtr(size_t size);
  /// Returns a unit to its chunk. Only for pointers from NewPtr of this pool; freeing the same
  /// pointer twice is ignored, also after its chunk was released, as long as no later NewPtr
  /// handed the unit out again.
  void FreePtr(void* p);
  /// The unit size in bytes given to the constructor (before rounding).
  unsigned int GetUnitSize() const { return m_unitSize; }

  /// Bytes between the payloads of two neighbouring units' owner words: the unit size rounded
  /// up to a multiple of 4.
  unsigned int GetStride() const { return m_stride; }
  /// Units per chunk (at least 1).
  int GetUnitsPerBlock() const { return m_unitsPerBlock; }
  /// Number of chunks currently allocated.
  int GetChunkCount() const;
  /// Size in bytes of one chunk: 36 + units x (stride + 8).
  size_t GetChunkSize() const { return m_chunkSize; }

 private:
  unsigned char* newChunk();

  int m_unitsPerBlock;
  unsigned int m_stride;
  unsigned int m_unitSize;
  size_t m_chunkSize;
  unsigned char* m_chunks = nullptr;      // head of the list of all chunks
  unsigned char* m_freeChunks = nullptr;  // head of the list of chunks with free units
  std::set<unsigned char*> m_held;        // every chunk, for checking pointers before use
};

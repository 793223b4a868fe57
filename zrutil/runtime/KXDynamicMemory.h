// KXDynamicMemory: a growable byte buffer whose capacity grows in fixed steps, so that repeated
// appends reallocate only when a step is used up.
//
//   KXDynamicMemory buf(0, 4096);
//   buf.AppendData(header, 16);  buf.AppendData(body, n);
//   send(buf.GetData(0), buf.GetSize());
#pragma once
/// \file
/// \ingroup layer_runtime

#include "zrutil/platform/base/ZRExport.h"

/// Capacities are multiples of the grow size. Nothing throws: a buffer that cannot grow
/// reports -1 and keeps its contents. Copies get their own buffer with the same contents.
/// One object is for one thread at a time.
/// \ingroup layer_runtime
class ZR_API KXDynamicMemory {
 public:
  /// Size 0, grow size `growSize` (0 is taken as 1), and capacity SetAllocSize(allocSize)
  /// when `allocSize` is not 0.
  KXDynamicMemory(unsigned int allocSize, unsigned int growSize);
  /// A buffer of its own with `other`'s capacity, grow size and bytes in use; when the memory
  /// cannot be had, an empty buffer (capacity 0) with `other`'s grow size.
  KXDynamicMemory(const KXDynamicMemory& other);
  /// Replaces the contents by a copy of `other`'s, as the copy constructor (empty when the
  /// memory cannot be had); the old buffer is freed.
  KXDynamicMemory& operator=(const KXDynamicMemory& other);
  virtual ~KXDynamicMemory();

  /// Appends `count` bytes, growing to (size + count) rounded up to the grow size when
  /// needed. 0, or -1 when the buffer cannot grow (no memory, or past 4 GiB) or `data` is
  /// null with a non-zero count.
  int AppendData(const void* data, unsigned int count);
  /// Sets the capacity to `n` rounded up to the grow size. 0; -1 when that is below the size
  /// in use, past 4 GiB, or the memory cannot be had (the old buffer then stays).
  int SetAllocSize(unsigned int n);
  /// Sets the step. 0 is refused with -1 (the old step stays); otherwise, when memory is
  /// allocated, the capacity is recomputed (SetAllocSize's result), else 0.
  int SetGrowSize(unsigned int n);
  /// The capacity in bytes: 0 or a multiple of the grow size.
  unsigned int GetAllocSize() const { return m_allocSize; }
  /// The step in bytes by which the capacity grows; at least 1.
  unsigned int GetGrowSize() const { return m_growSize; }
  /// The bytes in use.
  unsigned int GetSize() const { return m_size; }
  /// The address `offset` bytes into the buffer; null when nothing is allocated or `offset`
  /// is past the capacity.
  unsigned char* GetData(unsigned int offset);
  /// Sets the size in use (after writing through GetData), at most the capacity: a larger
  /// `n` is taken as the capacity, so that later appends never copy past the buffer.
  void SetSize(unsigned int n);
  /// Size 0; the memory is kept.
  void Erase() { m_size = 0; }

 private:
  unsigned int m_size = 0;
  unsigned int m_allocSize = 0;
  unsigned int m_growSize = 1;
  unsigned char* m_data = nullptr;
};

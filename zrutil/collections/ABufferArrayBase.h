// ABufferArrayBase: the untyped buffer behind the byte, word, pointer and object arrays. One
// contiguous buffer of trivially copyable elements with a size, a capacity and a grow step; it
// grows by the family's policy (one element on the first allocation, then an eighth of the
// size, at least 4 and at most 1024, or the grow step when one is set) and never shrinks except
// through FreeExtra and SetSize(0). The typed members come from ABufferArray<Derived, T>.
//
//   class AByteArray : public ABufferArray<AByteArray, unsigned char> { ... };
#pragma once
/// \file
/// \ingroup layer_collections

#include <cstddef>

#include "zrutil/core/ARoot.h"
#include "zrutil/platform/base/ZRExport.h"

/// The untyped, growable buffer of trivially copyable elements behind the byte, word, pointer
/// and object arrays: size, capacity and grow step, element moves as bytes. Not copyable (use
/// the typed Copy); not synchronised. Allocation failures throw CMemoryException*.
/// \ingroup layer_collections
class ZR_API ABufferArrayBase : public ARoot {
 public:
  ABufferArrayBase(const ABufferArrayBase&) = delete;
  ABufferArrayBase& operator=(const ABufferArrayBase&) = delete;
  ~ABufferArrayBase() override;

  /// The number of elements.
  int GetSize() const noexcept { return static_cast<int>(m_nSize); }
  /// The number of elements (same as GetSize).
  int GetCount() const noexcept { return static_cast<int>(m_nSize); }
  /// The index of the last element: size - 1, so -1 for an empty array.
  int GetUpperBound() const noexcept { return static_cast<int>(m_nSize) - 1; }

  /// Sets the number of elements. `growBy` -1 keeps the grow step, any other value replaces it
  /// (0 chooses the step automatically). 0 frees the buffer; the first allocation is exact;
  /// within the capacity only the size changes; beyond it the capacity grows by the step, or
  /// to `newSize` when that is larger. Elements that join the array are 0. A negative size
  /// leaves the array unchanged. Throws CMemoryException* when memory runs out.
  void SetSize(int newSize, int growBy = -1);
  /// SetSize(0): frees the buffer.
  void RemoveAll() { SetSize(0, -1); }
  /// Shrinks the buffer to exactly the size (no buffer for an empty array).
  void FreeExtra();
  /// Removes `count` elements from `index` on, moving the later ones down; the capacity is
  /// kept. A run that is not inside the array (negative index or count, or past the end)
  /// leaves the array unchanged.
  void RemoveAt(int index, int count = 1);

  /// Allocated elements (the capacity).
  int getAllocatedSize() const noexcept { return static_cast<int>(m_nMaxSize); }
  /// The grow step: 0 when it is chosen automatically.
  int getGrowBy() const noexcept { return m_nGrowBy; }

 protected:
  /// An empty array (no buffer) of elements of `elementSize` bytes.
  explicit ABufferArrayBase(size_t elementSize) noexcept : m_elementSize(elementSize) {}

  /// Grows to `index + 1` elements when `index` is at or beyond the size; false for a negative
  /// index (nothing to store into).
  bool growToHold(int index);
  /// Opens `count` elements at `index` (zeroed), or grows to `index + count` when `index` is at
  /// or beyond the size, then stores `*value` into each of them. False (array unchanged) for a
  /// negative index or count.
  bool insertValue(int index, const void* value, int count);
  /// Inserts all of `other`'s elements at `start` (the other array may be this one).
  void insertArray(int start, const ABufferArrayBase* other);
  /// Grows by `other`'s size and copies its elements after the old ones; returns the old size.
  /// `other` may be this array (its elements are then repeated).
  int appendArray(const ABufferArrayBase& other);
  /// SetSize(other's size), then copies its elements; nothing happens when `other` is this.
  void copyArray(const ABufferArrayBase& other);

  /// The elements; null while nothing is allocated.
  void* m_pData = nullptr;
  // Size and capacity never exceed INT_MAX. They are held as ptrdiff_t rather than int so that
  // a store of a 32-bit element cannot alias them: Add then keeps them in registers in a loop
  // instead of reloading them from memory after every element.
  /// The number of elements.
  std::ptrdiff_t m_nSize = 0;
  /// The number of allocated elements (the capacity).
  std::ptrdiff_t m_nMaxSize = 0;
  /// The grow step in elements; 0 chooses it automatically.
  int m_nGrowBy = 0;

 private:
  unsigned char* bytes() const noexcept { return static_cast<unsigned char*>(m_pData); }
  size_t byteCount(long long elements) const noexcept {
    return static_cast<size_t>(elements) * m_elementSize;
  }
  void reallocate(long long capacity);

  size_t m_elementSize;
};

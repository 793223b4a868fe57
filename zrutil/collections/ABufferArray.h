// ABufferArray<Derived, T>: the typed members of the byte, word, pointer and object arrays over
// the shared buffer of ABufferArrayBase. Element access is unchecked, as in every buffer array;
// Append, Copy and InsertAt take the concrete array type.
//
//   class ADWordArray : public ABufferArray<ADWordArray, uint32_t> { ... };
//   ADWordArray a; a.Add(7); a.InsertAt(0, 5, 2);   // 5 5 7
#pragma once
/// \file
/// \ingroup layer_collections

#include <type_traits>

#include "zrutil/collections/ABufferArrayBase.h"
#include "zrutil/platform/base/ZRExport.h"

/// The typed members of a buffer array of `T` (trivially copyable) over ABufferArrayBase;
/// `Derived` is the concrete array class, which Append, Copy and InsertAt take. Element access
/// is not bounds-checked.
/// \ingroup layer_collections
template <class Derived, class T>
class ZR_API ABufferArray : public ABufferArrayBase {
  static_assert(std::is_trivially_copyable_v<T>, "buffer arrays move elements as bytes");

 public:
  /// The elements, contiguous; null while nothing is allocated. Invalidated by any growth.
  const T* GetData() const noexcept { return static_cast<const T*>(m_pData); }
  /// The elements, writable; null while nothing is allocated. Invalidated by any growth.
  T* GetData() noexcept { return static_cast<T*>(m_pData); }

  /// The element at `index` (0 <= index < size; unchecked).
  T GetAt(int index) const { return GetData()[index]; }
  /// The element at `index` (unchecked), as GetAt.
  T operator[](int index) const { return GetData()[index]; }
  /// A reference to the element at `index` (unchecked); invalidated by any growth.
  T& ElementAt(int index) { return GetData()[index]; }
  /// A reference to the element at `index` (unchecked), as ElementAt.
  T& operator[](int index) { return GetData()[index]; }
  /// Stores into an existing element (unchecked).
  void SetAt(int index, T value) { GetData()[index] = value; }

  /// Grows to index + 1 elements when needed (new elements 0), then stores. A negative index
  /// stores nothing.
  void SetAtGrow(int index, T value) {
    if (growToHold(index)) GetData()[index] = value;
  }
  /// Appends `value`; returns its index.
  int Add(T value) {
    std::ptrdiff_t index = m_nSize;
    if (index < m_nMaxSize) {  // room left: no growth, no zeroing needed
      GetData()[index] = value;
      m_nSize = index + 1;
    } else {
      SetAtGrow(static_cast<int>(index), value);
    }
    return static_cast<int>(index);
  }
  /// Appends the elements of `other` (which may be this array); returns the old size.
  int Append(const Derived& other) { return appendArray(other); }
  /// Makes this array an element-by-element copy of `other`.
  void Copy(const Derived& other) { copyArray(other); }
  /// Inserts `count` copies of `value` at `index`. An index at or beyond the size first grows
  /// the array to `index` (new elements 0). A negative index or count changes nothing.
  void InsertAt(int index, T value, int count = 1) { insertValue(index, &value, count); }
  /// Inserts all elements of `other` at `start`; nothing for a null or empty `other`.
  void InsertAt(int start, Derived* other) { insertArray(start, other); }

 protected:
  ABufferArray() noexcept : ABufferArrayBase(sizeof(T)) {}
};

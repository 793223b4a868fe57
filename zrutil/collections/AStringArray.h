// AStringArray: a growable array of AString, registered under the name "AStringArray" and used
// as the string list of many interfaces (directory listings, skin and port lists). Reading with
// GetAt and writing with SetAt are checked; ElementAt grows the array to reach its index.
//
//   AStringArray names;
//   names.Add(u"abc");
//   int at = findIgnoreCase(names, u"ABC");   // 0
//   AString none = names.GetAt(5);            // "" (array unchanged)
#pragma once
/// \file
/// \ingroup layer_collections

#include <vector>

#include "zrutil/core/ARoot.h"
#include "zrutil/core/AString.h"
#include "zrutil/platform/base/ZRExport.h"

/// A growable array of AString, persistent under the name "AStringArray": the string list of
/// many interfaces. GetAt and SetAt check the index; ElementAt grows the array to reach it.
/// Running out of memory throws CMemoryException*.
/// \ingroup layer_collections
class ZR_API AStringArray : public ARoot {
  ZR_DECLARE_PERSISTENT(AStringArray)
 public:
  /// The archive form: tag 1 the count, tag 2 the strings. Without tag 1 a reader keeps
  /// the array's size and reads that many strings.
  int torviSerialize(AArchive& ar) override;
  /// An empty array.
  AStringArray();
  /// A copy of `other`'s strings (which share their buffers until written).
  AStringArray(const AStringArray& other);
  /// Same as Copy(other).
  AStringArray& operator=(const AStringArray& other);
  ~AStringArray() override;

  /// The number of strings.
  int GetSize() const noexcept { return static_cast<int>(m_strings.size()); }
  /// The number of strings (same as GetSize).
  int GetCount() const noexcept { return GetSize(); }
  /// The index of the last string: size - 1, so -1 for an empty array.
  int GetUpperBound() const noexcept { return GetSize() - 1; }
  /// True when the array holds no string.
  bool IsEmpty() const noexcept { return m_strings.empty(); }

  /// A copy of the string at `index`; an empty string for an index outside 0..size-1.
  AString GetAt(int index) const;
  /// GetAt(index): a copy, empty for an index outside the array.
  AString operator[](int index) const { return GetAt(index); }
  /// The string at `index`, appending empty strings first until the index exists. A negative
  /// index has no element: it yields a scratch string (emptied on each such call) whose changes
  /// are not kept.
  AString& ElementAt(int index);
  /// ElementAt(index): grows the array to reach the index.
  AString& operator[](int index) { return ElementAt(index); }
  /// Replaces the string at `index`; does nothing for an index outside 0..size-1.
  void SetAt(int index, const char16_t* text);
  /// Grows to index + 1 strings when needed, then replaces; nothing for a negative index.
  void SetAtGrow(int index, const char16_t* text);

  /// Appends a string; returns its index.
  int Add(const AString& text);
  /// Appends a copy of the 0-terminated `text` (null is ""); returns its index.
  int Add(const char16_t* text);
  /// Appends UTF-8 text, converted as AString converts it; returns its index.
  int Add(const char* text);

  /// Inserts `count` copies of `text` at `index` (0 <= index <= size); nothing for an index
  /// outside that range or a negative count.
  void InsertAt(int index, const char16_t* text, int count = 1);
  /// Inserts all of `other`'s strings at `index` (0 <= index <= size); nothing for a null or
  /// empty `other`. `other` may be this array.
  void InsertAt(int index, AStringArray* other);
  /// Removes the strings [index, index + count); nothing when that run is not inside the array.
  void RemoveAt(int index, int count = 1);
  /// Appends empty strings or removes strings from the end; a negative size changes nothing.
  /// The grow step is ignored (growth is the standard vector's).
  void SetSize(int newSize, int growBy = -1);
  /// Removes every string.
  void RemoveAll() noexcept { m_strings.clear(); }
  /// Appends all of `other`'s strings (`other` may be this array); returns the old size.
  int Append(const AStringArray& other);
  /// Makes this array a copy of `other`; nothing happens when `other` is this array.
  void Copy(const AStringArray& other);

 private:
  std::vector<AString> m_strings;
};

/// The index of the first string equal to `text` (exact comparison of the UTF-16 code units),
/// or -1.
ZR_API int find(const AStringArray& array, const AString& text);
/// The index of the first string equal to `text` without regard to case (towlower of each
/// unit), or -1.
ZR_API int findIgnoreCase(const AStringArray& array, const AString& text);

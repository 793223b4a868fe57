// AMapStringToPtr: a persistent-class ordered map from strings to untyped pointers.
//
// Keys are kept ascending in ordinal order of their 16-bit code units (case-sensitive: "B"
// before "a", "z" before "é"); entries can also be read by ordinal number. The map never
// deletes what its values point to and does not write itself into archives.
//
//   AMapStringToPtr map;  map[u"b"] = p;  map[u"A"] = q;  // map.GetNKey(0) == u"A"
#pragma once
/// \file
/// \ingroup layer_collections

#include <cstddef>
#include <map>

#include "zrutil/core/ARoot.h"
#include "zrutil/core/AString.h"

/// An ordered map from strings to untyped pointers (case-sensitive, ordinal order of the code
/// units), registered under the name "AMapStringToPtr". It never deletes what its values point
/// to and archives keep none of it. Allocation failures throw CMemoryException*.
/// \ingroup layer_collections
class ZR_API AMapStringToPtr : public ARoot {
  ZR_DECLARE_PERSISTENT(AMapStringToPtr)

 public:
  /// The standard ordered map: std::less<AString> orders by code units and looks up
  /// `const char16_t*` keys without making a string.
  using Data = std::map<AString, void*>;

  /// The argument is accepted for compatibility and not used.
  explicit AMapStringToPtr(int blockSize = 10);
  ~AMapStringToPtr() override;

  /// The number of keys.
  int GetCount() const { return static_cast<int>(m_data.size()); }
  /// True when the map holds no key.
  bool IsEmpty() const { return m_data.empty(); }

  /// The key's value, inserting the key with a null value when it is absent. A null key is the
  /// empty string. The reference stays valid until the key is removed.
  void*& operator[](const char16_t* key);
  /// Sets the key's value, inserting the key when it is absent; a null key is the empty string.
  void SetAt(const char16_t* key, void* value);
  /// 1 and the key's value in `value` when the key is present, else 0 (`value` untouched).
  int Lookup(const char16_t* key, void*& value) const;
  /// 1 and, in `storedKey`, the map's own copy of the key text when the key is present, else 0
  /// (`storedKey` untouched). The pointer stays valid until the key is removed.
  int LookupKey(const char16_t* key, const char16_t*& storedKey) const;
  /// 1 when the key was present and is removed, else 0.
  int RemoveKey(const char16_t* key);
  /// Removes every key; the values' targets are left alone.
  void RemoveAll();

  /// The key with ordinal number `n` in ascending order, or an empty string when `n` is
  /// negative or not less than the count. Costs time proportional to `n`.
  AString GetNKey(int n) const;
  /// The value with ordinal number `n`, or null when there is none. Costs time proportional to
  /// `n`.
  void* GetNPointer(int n) const;

  /// The underlying ordered map, for iteration in key order and direct use.
  Data& getData() { return m_data; }
  /// The underlying ordered map, read-only.
  const Data& getData() const { return m_data; }

 private:
  Data::const_iterator nth(int n) const;

  Data m_data;
};

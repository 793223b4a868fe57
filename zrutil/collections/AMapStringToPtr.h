// AMapStringToPtr: a persistent-class ordered map from strings to untyped pointers.
//
// Keys are kept ascending in ordinal order of their 16-bit code units (case-sensitive: "B"
// before "a", "z" before "é"); entries can also be read by ordinal number. The map never
// deletes what its values point to and does not write itself into archives.
//
//   AMapStringToPtr map;  map[u"b"] = p;  map[u"A"] = q;  // map.GetNKey(0) == u"A"
#pragma once

#include <cstddef>
#include <map>
#include <string_view>

#include "zrutil/core/ARoot.h"
#include "zrutil/core/AString.h"

class ZR_API AMapStringToPtr : public ARoot {
  ZR_DECLARE_PERSISTENT(AMapStringToPtr)

 public:
  /// A null-terminated key text used as a lookup probe; null stands for the empty string.
  struct KeyText {
    const char16_t* text;
  };

  /// Orders keys by their 16-bit code units. Also compares a key with a KeyText probe unit by
  /// unit, so that lookups need neither a temporary string nor a separate length count.
  struct KeyLess {
    using is_transparent = void;
    bool operator()(const AString& a, const AString& b) const noexcept { return view(a) < view(b); }
    bool operator()(const AString& a, KeyText b) const noexcept { return compare(a, b.text) < 0; }
    bool operator()(KeyText a, const AString& b) const noexcept { return compare(b, a.text) > 0; }
    static std::u16string_view view(const AString& s) noexcept {
      return {s.GetString(), static_cast<size_t>(s.GetLength())};
    }
    /// <0, 0 or >0 as `key` sorts before, with or after the null-terminated `text`.
    static int compare(const AString& key, const char16_t* text) noexcept {
      const char16_t* k = key.GetString();
      const size_t n = static_cast<size_t>(key.GetLength());
      if (text == nullptr) return n == 0 ? 0 : 1;
      size_t i = 0;
      for (; i < n && text[i] != 0; ++i) {
        if (k[i] != text[i]) return k[i] < text[i] ? -1 : 1;
      }
      if (i == n) return text[i] == 0 ? 0 : -1;
      return 1;  // the text ended first
    }
  };
  using Data = std::map<AString, void*, KeyLess>;

  /// The argument is accepted for compatibility and not used.
  explicit AMapStringToPtr(int blockSize = 10);
  ~AMapStringToPtr() override;

  int GetCount() const { return static_cast<int>(m_data.size()); }
  bool IsEmpty() const { return m_data.empty(); }

  /// The key's value, inserting the key with a null value when it is absent. A null key is the
  /// empty string. The reference stays valid until the key is removed.
  void*& operator[](const char16_t* key);
  void SetAt(const char16_t* key, void* value);
  /// 1 and the key's value in `value` when the key is present, else 0 (`value` untouched).
  int Lookup(const char16_t* key, void*& value) const;
  /// 1 and, in `storedKey`, the map's own copy of the key text when the key is present, else 0
  /// (`storedKey` untouched). The pointer stays valid until the key is removed.
  int LookupKey(const char16_t* key, const char16_t*& storedKey) const;
  /// 1 when the key was present and is removed, else 0.
  int RemoveKey(const char16_t* key);
  void RemoveAll();

  /// The key with ordinal number `n` in ascending order, or an empty string when `n` is
  /// negative or not less than the count. Costs time proportional to `n`.
  AString GetNKey(int n) const;
  /// The value with ordinal number `n`, or null when there is none. Costs time proportional to
  /// `n`.
  void* GetNPointer(int n) const;

  /// The underlying ordered map, for iteration in key order and direct use.
  Data& getData() { return m_data; }
  const Data& getData() const { return m_data; }

 private:
  Data::const_iterator nth(int n) const;

  Data m_data;
};

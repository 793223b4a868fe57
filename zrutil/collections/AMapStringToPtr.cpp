// AMapStringToPtr: the ordered string map over std::map with code-unit ordering; allocation
// failures become the library's memory exception.
#include "zrutil/collections/AMapStringToPtr.h"

#include <functional>
#include <iterator>
#include <new>

#include "zrutil/platform/win/CMemoryException.h"

ZR_IMPLEMENT_PERSISTENT(AMapStringToPtr)

AMapStringToPtr::AMapStringToPtr(int) {}

AMapStringToPtr::~AMapStringToPtr() = default;

void*& AMapStringToPtr::operator[](const char16_t* key) {
  // lower_bound gives the first key not ordered before `key`. When that key compares equal, the
  // entry already exists; otherwise the same iterator is the exact insertion point, so
  // emplace_hint adds the key without a second search.
  auto it = m_data.lower_bound(key);
  if (it != m_data.end() && std::less<AString>::compare(it->first, key) == 0) return it->second;
  try {
    return m_data.emplace_hint(it, AString(key), nullptr)->second;
  } catch (const std::bad_alloc&) {
    // A failed allocation of the string or the node arrives as std::bad_alloc and is rethrown as
    // the library's memory exception; a failed single insertion leaves the map unchanged.
    AfxThrowMemoryException();
  }
}

void AMapStringToPtr::SetAt(const char16_t* key, void* value) {
  (*this)[key] = value;
}

int AMapStringToPtr::Lookup(const char16_t* key, void*& value) const {
  // find takes the raw text through the ordering's compare, so a lookup builds no AString.
  const auto it = m_data.find(key);
  if (it == m_data.end()) return 0;
  value = it->second;
  return 1;
}

int AMapStringToPtr::LookupKey(const char16_t* key, const char16_t*& storedKey) const {
  const auto it = m_data.find(key);
  if (it == m_data.end()) return 0;
  storedKey = it->first.GetString();
  return 1;
}

int AMapStringToPtr::RemoveKey(const char16_t* key) {
  const auto it = m_data.find(key);
  if (it == m_data.end()) return 0;
  m_data.erase(it);
  return 1;
}

void AMapStringToPtr::RemoveAll() {
  m_data.clear();
}

AMapStringToPtr::Data::const_iterator AMapStringToPtr::nth(int n) const {
  // The range check comes first because advancing std::next past the end is undefined. With 3
  // keys, n = 3 or n = -1 gives end(), which the callers turn into an empty string or null.
  if (n < 0 || n >= GetCount()) return m_data.end();
  return std::next(m_data.begin(), n);
}

AString AMapStringToPtr::GetNKey(int n) const {
  const auto it = nth(n);
  return it == m_data.end() ? AString() : it->first;
}

void* AMapStringToPtr::GetNPointer(int n) const {
  const auto it = nth(n);
  return it == m_data.end() ? nullptr : it->second;
}

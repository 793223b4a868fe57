// AHashMap<Key>: the chained hash table behind AMapPtrToPtr (pointer keys) and AMapWordToPtr
// (16-bit keys). A fixed bucket table (17 buckets unless InitHashTable says otherwise) holds
// singly linked chains of entries carved from ABlockPool blocks; new entries go to the front of
// their chain. Bucket = (key >> 4) % table size. The map never owns what its values point to.
//
//   AHashMap<unsigned short> m;  m[0x10] = p;  void* v;  if (m.Lookup(0x10, v)) use(v);
//   for (POSITION pos = m.GetStartPosition(); pos;) { m.GetNextAssoc(pos, key, v); ... }
#pragma once
/// \file
/// \ingroup layer_collections

#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>

#include "zrutil/collections/APosition.h"
#include "zrutil/collections/internal/ABlockPool.h"
#include "zrutil/platform/win/CMemoryException.h"

/// A chained hash table from `Key` (a pointer or a 16-bit word) to untyped pointers, with a
/// fixed number of buckets set by InitHashTable and entries allocated in blocks. It never owns
/// what its values point to; not synchronised. Allocation failures throw CMemoryException*.
/// \ingroup layer_collections
template <class Key>
class AHashMap {
  static_assert(std::is_pointer_v<Key> || std::is_same_v<Key, unsigned short>,
                "keys are pointers or 16-bit words");

 public:
  /// HashKey's result: the pointer's low 32 bits shifted right by 4, or for 16-bit keys the key
  /// shifted right by 4 as a 64-bit value.
  using HashValue = std::conditional_t<std::is_pointer_v<Key>, unsigned int, uint64_t>;

  /// Table size of a new map.
  static constexpr unsigned kDefaultHashTableSize = 17;

  /// `blockSize` entries are allocated at a time; values below 1 count as 1.
  explicit AHashMap(int blockSize = 10) : m_pool(blockSize) {}
  AHashMap(const AHashMap&) = delete;
  AHashMap& operator=(const AHashMap&) = delete;

  /// The number of keys.
  int GetCount() const { return m_nCount; }
  /// True when the map holds no key.
  bool IsEmpty() const { return m_nCount == 0; }
  /// The number of buckets (kept while the map is empty, even without a table).
  unsigned GetHashTableSize() const { return m_nHashTableSize; }

  /// The hash of `key`; its bucket is the hash modulo the table size.
  static HashValue HashKey(Key key) {
    if constexpr (std::is_pointer_v<Key>) {
      return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(key)) >> 4;
    } else {
      return static_cast<uint64_t>(key >> 4);
    }
  }

  /// 1 and the key's value in `value` when the key is present, else 0 (`value` untouched).
  int Lookup(Key key, void*& value) const {
    const Entry* entry = find(key);
    if (entry == nullptr) return 0;
    value = entry->value;
    return 1;
  }

  /// The key's value, inserting the key with a null value when it is absent. The reference
  /// stays valid until the key is removed.
  void*& operator[](Key key) {
    if (m_pHashTable == nullptr) {
      InitHashTable(m_nHashTableSize, 1);
    } else {
      for (Entry* e = m_pHashTable[bucketOf(key)]; e != nullptr; e = e->next) {
        if (e->key == key) return e->value;
      }
    }
    Entry* entry = newEntry();
    entry->key = key;
    entry->value = nullptr;
    Entry*& head = m_pHashTable[bucketOf(key)];
    entry->next = head;
    head = entry;
    ++m_nCount;
    return entry->value;
  }

  /// Sets the key's value, inserting the key when it is absent.
  void SetAt(Key key, void* value) { (*this)[key] = value; }

  /// 1 when the key was present and is removed, else 0. Removing the last key frees the table
  /// and every entry block.
  int RemoveKey(Key key) {
    if (m_pHashTable == nullptr) return 0;
    Entry** link = &m_pHashTable[bucketOf(key)];
    for (Entry* e = *link; e != nullptr; link = &e->next, e = *link) {
      if (e->key != key) continue;
      *link = e->next;
      m_pool.give(e);
      if (--m_nCount == 0) RemoveAll();
      return 1;
    }
    return 0;
  }

  /// Removes every entry, frees the bucket table and the entry blocks; keeps the table size.
  void RemoveAll() {
    std::free(m_pHashTable);
    m_pHashTable = nullptr;
    m_nCount = 0;
    m_pool.releaseAll();
  }

  /// Sets the number of buckets (a size of 0 counts as 1) and allocates the zeroed table now
  /// when `allocateNow` is non-zero, else at the next insertion. Meant for an empty map; entries
  /// already present are moved into the new table (the table is then allocated at once).
  /// The table never grows by itself: a map meant for many keys should get about as many
  /// buckets (preferably a prime) before it is filled, or its chains grow long.
  void InitHashTable(unsigned size, int allocateNow = 1) {
    if (size == 0) size = 1;
    Entry** table = nullptr;
    if (allocateNow != 0 || m_nCount > 0) table = allocateTable(size);
    Entry** old = m_pHashTable;
    const unsigned oldSize = m_nHashTableSize;
    m_pHashTable = table;
    m_nHashTableSize = size;
    if (old != nullptr) {
      for (unsigned b = 0; b < oldSize; ++b) rehashChain(old[b]);
      std::free(old);
    }
  }

  /// The before-start marker when the map holds entries, else null.
  POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BeforeStartPosition(); }

  /// Reads the entry at `pos` (the first one for the before-start marker) into `key` and
  /// `value` and advances `pos`: along the entry's chain, then to the next non-empty bucket;
  /// null after the last entry. `pos` must come from GetStartPosition or a previous call on the
  /// unchanged map; a null position (or an empty map) leaves `key` and `value` alone.
  void GetNextAssoc(POSITION& pos, Key& key, void*& value) const {
    if (pos == nullptr || m_pHashTable == nullptr) {
      pos = nullptr;
      return;
    }
    const Entry* entry =
        pos == BeforeStartPosition() ? firstFrom(0) : reinterpret_cast<const Entry*>(pos);
    if (entry == nullptr) {
      pos = nullptr;
      return;
    }
    const Entry* next = entry->next;
    if (next == nullptr) next = firstFrom(bucketOf(entry->key) + 1);
    key = entry->key;
    value = entry->value;
    pos = reinterpret_cast<POSITION>(const_cast<Entry*>(next));
  }

  /// The position value that means "before the first entry" (all bits set).
  static POSITION BeforeStartPosition() {
    return reinterpret_cast<POSITION>(~static_cast<uintptr_t>(0));
  }

  /// Entries allocated per block.
  int GetBlockSize() const { return m_pool.blockSize(); }
  /// Number of entry blocks currently allocated (0 whenever the map is empty).
  int GetBlockCount() const { return m_pool.blockCount(); }
  /// True while the bucket table is allocated.
  bool HasHashTable() const { return m_pHashTable != nullptr; }

 protected:
  // Maps are destroyed as the classes built on this one, never through a pointer to it.
  ~AHashMap() { RemoveAll(); }

 private:
  struct Entry {
    Entry* next;  // next entry of the same bucket, or the next free entry
    Key key;
    void* value;
  };

  unsigned bucketOf(Key key) const {
    // HashKey of a 16-bit key fits in 32 bits: the 32-bit modulo gives the same bucket, faster.
    return static_cast<unsigned>(HashKey(key)) % m_nHashTableSize;
  }

  const Entry* find(Key key) const {
    if (m_pHashTable == nullptr) return nullptr;
    for (const Entry* e = m_pHashTable[bucketOf(key)]; e != nullptr; e = e->next) {
      if (e->key == key) return e;
    }
    return nullptr;
  }

  const Entry* firstFrom(unsigned bucket) const {
    for (; bucket < m_nHashTableSize; ++bucket) {
      if (m_pHashTable[bucket] != nullptr) return m_pHashTable[bucket];
    }
    return nullptr;
  }

  static Entry** allocateTable(unsigned size) {
    void* table = std::calloc(size, sizeof(Entry*));
    if (table == nullptr) AfxThrowMemoryException();
    return static_cast<Entry**>(table);
  }

  Entry* newEntry() {
    try {
      return m_pool.take();
    } catch (const std::bad_alloc&) {
      if (m_nCount == 0) RemoveAll();  // an empty map holds no table
      AfxThrowMemoryException();
    }
  }

  // Moves a chain of the old table into the current one. The chain is reversed first and its
  // entries pushed to the front of their new buckets, so entries that stay together keep their
  // newest-first order.
  void rehashChain(Entry* chain) {
    Entry* reversed = nullptr;
    while (chain != nullptr) {
      Entry* next = chain->next;
      chain->next = reversed;
      reversed = chain;
      chain = next;
    }
    while (reversed != nullptr) {
      Entry* next = reversed->next;
      Entry*& head = m_pHashTable[bucketOf(reversed->key)];
      reversed->next = head;
      head = reversed;
      reversed = next;
    }
  }

  Entry** m_pHashTable = nullptr;  // m_nHashTableSize chain heads, or null while empty
  unsigned m_nHashTableSize = kDefaultHashTableSize;
  int m_nCount = 0;
  zr::detail::ABlockPool<Entry> m_pool;  // free list and entry blocks
};

// AMapPtrToPtr: a persistent-class hash map from pointer keys to untyped pointers.
//
// A chained hash table of 17 buckets unless InitHashTable sets another size; iteration runs
// bucket by bucket and, inside a bucket, from the newest entry. The map never deletes what its
// values point to and does not write itself into archives.
//
//   AMapPtrToPtr map;  map[p] = q;  void* v;  map.Lookup(p, v);  // v == q
#pragma once
/// \file
/// \ingroup layer_collections

#include "zrutil/collections/AHashMap.h"
#include "zrutil/core/ARoot.h"

/// A hash map from pointer keys to untyped pointers, registered under the name
/// "AMapPtrToPtr". It never deletes what its values point to and archives keep none of it.
/// \ingroup layer_collections
class ZR_API AMapPtrToPtr : public ARoot, public AHashMap<void*> {
  ZR_DECLARE_PERSISTENT(AMapPtrToPtr)
  using Base = AHashMap<void*>;

 public:
  /// `blockSize` entries are allocated at a time (values below 1 count as 1).
  explicit AMapPtrToPtr(int blockSize = 10);
  ~AMapPtrToPtr() override;

  /// The key's value, or null when the key is absent.
  void* GetValueAt(void* key) const;
};

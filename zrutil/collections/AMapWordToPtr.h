// AMapWordToPtr: a persistent-class hash map from 16-bit keys to untyped pointers.
//
// A chained hash table of 17 buckets unless InitHashTable sets another size; iteration runs
// bucket by bucket and, inside a bucket, from the newest entry. The map never deletes what its
// values point to and does not write itself into archives.
//
//   AMapWordToPtr map;  map[0x120] = q;  void* v;  map.Lookup(0x120, v);  // v == q
#pragma once
/// \file
/// \ingroup layer_collections

#include "zrutil/collections/AHashMap.h"
#include "zrutil/core/ARoot.h"

/// A hash map from 16-bit keys to untyped pointers, registered under the name "AMapWordToPtr".
/// It never deletes what its values point to and archives keep none of it.
/// \ingroup layer_collections
class ZR_API AMapWordToPtr : public ARoot, public AHashMap<unsigned short> {
  ZR_DECLARE_PERSISTENT(AMapWordToPtr)
  using Base = AHashMap<unsigned short>;

 public:
  /// `blockSize` entries are allocated at a time (values below 1 count as 1).
  explicit AMapWordToPtr(int blockSize = 10);
  ~AMapWordToPtr() override;
};

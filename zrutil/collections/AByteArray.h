// AByteArray: a growable array of bytes in one contiguous buffer, persistent under the name
// "AByteArray". Growth, insertion and removal follow the buffer-array policy of ABufferArray.
//
//   AByteArray a;
//   a.InsertAt(10, 7, 2);   // twelve bytes: ten zeros, then 7, 7
#pragma once
/// \file
/// \ingroup layer_collections

#include "zrutil/collections/ABufferArray.h"
#include "zrutil/platform/base/ZRExport.h"

/// A growable array of bytes in one contiguous buffer, persistent under the name "AByteArray".
/// Unchecked element access; growth, insertion and removal as in every buffer array.
/// \ingroup layer_collections
class ZR_API AByteArray : public ABufferArray<AByteArray, unsigned char> {
  ZR_DECLARE_PERSISTENT(AByteArray)
 public:
  /// The archive form: tag 0 the root part, tag 1 the count, tag 2 the elements.
  int torviSerialize(AArchive& ar) override;
  AByteArray() = default;
  ~AByteArray() override;
};

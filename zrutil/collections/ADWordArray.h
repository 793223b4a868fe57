// ADWordArray: a growable array of unsigned 32-bit words in one contiguous buffer, persistent
// under the name "ADWordArray"; two arrays compare equal element by element.
//
//   ADWordArray a, b;
//   a.Add(1); b.Add(1);
//   bool same = a == b;   // true
#pragma once
/// \file
/// \ingroup layer_collections

#include <cstdint>

#include "zrutil/collections/ABufferArray.h"
#include "zrutil/platform/base/ZRExport.h"

/// A growable array of unsigned 32-bit words in one contiguous buffer, persistent under the
/// name "ADWordArray" and comparable with ==. Unchecked element access, as in every buffer array.
/// \ingroup layer_collections
class ZR_API ADWordArray : public ABufferArray<ADWordArray, uint32_t> {
  ZR_DECLARE_PERSISTENT(ADWordArray)
 public:
  /// The archive form: tag 0 the root part, tag 1 the count, tag 2 the elements.
  int torviSerialize(AArchive& ar) override;
  ADWordArray() = default;
  ~ADWordArray() override;

  /// True when both arrays have the same size and the same elements in the same order (two
  /// empty arrays are equal).
  bool operator==(const ADWordArray& other) const;
};

// APtrArray: a growable array of untyped pointers in one contiguous buffer, registered under the
// name "APtrArray". It never owns or deletes what the pointers point to and is not written into
// archives.
//
//   APtrArray a;
//   int index = a.Add(&job);   // a[index] == &job
#pragma once
/// \file
/// \ingroup layer_collections

#include "zrutil/collections/ABufferArray.h"
#include "zrutil/platform/base/ZRExport.h"

/// A growable array of untyped pointers in one contiguous buffer, registered under the name
/// "APtrArray". It never owns what the pointers point to, and archives keep none of them.
/// \ingroup layer_collections
class ZR_API APtrArray : public ABufferArray<APtrArray, void*> {
  ZR_DECLARE_PERSISTENT(APtrArray)
 public:
  /// The archive form: a section with the root part only (pointers are not stored).
  int torviSerialize(AArchive& ar) override;
  APtrArray() = default;
  ~APtrArray() override;
};

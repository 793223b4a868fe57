// AObArray: a growable array of persistent objects (ARoot pointers) in one contiguous buffer,
// registered under the name "AObArray". Built with the ownership flag, it deletes its objects
// when it is destroyed; no other operation deletes an object.
//
//   AObArray shapes(1);          // owns its elements
//   shapes.Add(new AByteArray);  // deleted with `shapes`
#pragma once
/// \file
/// \ingroup layer_collections

#include "zrutil/collections/ABufferArray.h"
#include "zrutil/platform/base/ZRExport.h"

/// A growable array of persistent objects (ARoot pointers), persistent under the name
/// "AObArray". An owning array deletes its objects when it is destroyed, and only then.
/// \ingroup layer_collections
class ZR_API AObArray : public ABufferArray<AObArray, ARoot*> {
  ZR_DECLARE_PERSISTENT(AObArray)
 public:
  /// The archive form: tag 0 the root part, tag 1 the count and then the objects. Reading
  /// replaces the elements (without deleting those it held); an owning array adopts the
  /// objects it reads (see AArchive::torviReadOwnedObject).
  int torviSerialize(AArchive& ar) override;
  /// `ownsElements` non-zero: the destructor deletes every non-null element (an object held
  /// in several slots is deleted once).
  explicit AObArray(int ownsElements = 0) noexcept : m_ownsElements(ownsElements) {}
  ~AObArray() override;
  /// Empties the array without deleting its objects (see ARoot).
  void releaseElements() override;

 private:
  int m_ownsElements;
};

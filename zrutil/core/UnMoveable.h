// UnMoveable: an empty polymorphic base that forbids moving of the classes deriving from it.
//
//   class Registry : private UnMoveable { ... };
#pragma once
/// \file
/// \ingroup layer_core

#include "zrutil/platform/base/ZRExport.h"

/// An empty base with a virtual destructor whose deleted move operations make every class
/// deriving from it non-movable (and non-copyable: declaring the moves deletes the copies).
/// \ingroup layer_core
class ZR_API UnMoveable {
 public:
  UnMoveable(UnMoveable&&) = delete;
  UnMoveable& operator=(UnMoveable&&) = delete;

 protected:
  UnMoveable() = default;
  virtual ~UnMoveable() = default;
};

// UnMoveable: an empty polymorphic base that forbids moving of the classes deriving from it.
//
//   class Registry : private UnMoveable { ... };
#pragma once

#include "zrutil/platform/ZRExport.h"

class ZR_API UnMoveable {
 public:
  UnMoveable(UnMoveable&&) = delete;
  UnMoveable& operator=(UnMoveable&&) = delete;

 protected:
  UnMoveable() = default;
  virtual ~UnMoveable() = default;
};

// UnCopyable: an empty polymorphic base that forbids copying of the classes deriving from it.
//
//   class Registry : private UnCopyable { ... };
#pragma once
/// \file
/// \ingroup layer_core

#include "zrutil/platform/base/ZRExport.h"

/// An empty base with a virtual destructor whose deleted copy operations make every class
/// deriving from it non-copyable.
/// \ingroup layer_core
class ZR_API UnCopyable {
 public:
  UnCopyable(const UnCopyable&) = delete;
  UnCopyable& operator=(const UnCopyable&) = delete;

 protected:
  UnCopyable() = default;
  virtual ~UnCopyable() = default;
};

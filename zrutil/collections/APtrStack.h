// APtrStack: a stack of untyped pointers on a pointer list; the top is the list's head.
//
//   APtrStack stack;
//   stack.Push(p);  void* top = stack.Top();  void* q = stack.Pop();
#pragma once
/// \file
/// \ingroup layer_collections

#include "zrutil/collections/APtrList.h"

/// A stack of untyped pointers on a pointer list whose head is the top, registered under the
/// name "APtrStack". It never owns what the pointers point to.
/// \ingroup layer_collections
class ZR_API APtrStack : public APtrList {
  ZR_DECLARE_PERSISTENT(APtrStack)

 public:
  /// An empty stack; `blockSize` nodes per allocated block (values below 1 count as 1).
  explicit APtrStack(int blockSize = 10) : APtrList(blockSize) {}

  /// Puts `p` on top (the head).
  void Push(void* p) { AddHead(p); }
  /// Removes and returns the top; null on an empty stack (a caller error).
  void* Pop() { return RemoveHead(); }
  /// The top without removing it; null on an empty stack (a caller error).
  void* Top() const { return GetHead(); }
};

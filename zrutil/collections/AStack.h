// AStack: a fixed-capacity stack of doubles (the operand stack of the expression calculator).
//
// Push on a full stack, Pop or Top on an empty one throw AStackException and leave the stack
// unchanged.
//   AStack stack(2);
//   stack.Push(1.0);  double top = stack.Top();  double v = stack.Pop();
#pragma once
/// \file
/// \ingroup layer_collections

#include "zrutil/collections/AStackException.h"
#include "zrutil/platform/base/ZRExport.h"

/// A stack of doubles with a capacity fixed at construction. Push on a full stack and Pop or Top
/// on an empty one throw AStackException (by value) and leave the stack unchanged.
/// \ingroup layer_collections
class ZR_API AStack {
 public:
  /// Room for `capacity` values; throws AStackException("Out of space!\n") when the buffer cannot
  /// be allocated.
  explicit AStack(unsigned capacity = 100);
  /// A buffer of its own with the same capacity, top index and values.
  AStack(const AStack& other);
  /// Takes a new buffer with `other`'s capacity, top index and values; on a failed allocation
  /// throws AStackException and leaves this stack unchanged.
  AStack& operator=(const AStack& other);
  ~AStack();

  /// Throws "AStack is full" when the top index is capacity - 1.
  void Push(const double& value);
  /// Throws "AStack is empty" when empty; otherwise removes and returns the top value.
  double Pop();
  /// Throws "Empty stack" when empty; otherwise the top value.
  double Top() const;

  /// True when the stack holds no value.
  bool Is_Empty() const { return m_top == -1; }
  /// True when the stack holds `capacity` values (a stack of capacity 0 is always full).
  bool Is_Full() const {
    return static_cast<long long>(m_top) == static_cast<long long>(m_capacity) - 1;
  }
  /// Forgets every value; the buffer is kept.
  void Make_Empty() { m_top = -1; }

  /// The number of values the stack can hold.
  unsigned GetCapacity() const { return m_capacity; }

 private:
  unsigned m_capacity;
  int m_top = -1;
  double* m_buffer;
};

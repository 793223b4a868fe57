// AListCore<T>: the node mechanics shared by the doubly linked lists (APtrList, AObList).
//
// Head, tail and count over nodes taken from an ABlockPool; positions are node addresses. The
// core never resets itself when it becomes empty: each list calls its own RemoveAll then (so that
// AObList's virtual one runs), which calls reset() and frees every block.
//
//   zr::detail::AListCore<void*> core(10);
//   POSITION pos = core.addTail(p);  void* q = core.unlink(pos);  if (core.count() == 0)
//   core.reset();
#pragma once

#include <new>

#include "zrutil/collections/APosition.h"
#include "zrutil/collections/internal/ABlockPool.h"
#include "zrutil/platform/win/CMemoryException.h"

namespace zr::detail {

template <class T>
class AListCore {
 public:
  struct Node {
    Node* next;
    Node* prev;
    T data;
  };

  explicit AListCore(int blockSize) : pool_(blockSize) {}
  AListCore(const AListCore&) = delete;
  AListCore& operator=(const AListCore&) = delete;

  static Node* node(POSITION pos) { return reinterpret_cast<Node*>(pos); }
  static POSITION position(Node* n) { return reinterpret_cast<POSITION>(n); }

  int count() const { return count_; }
  Node* head() const { return head_; }
  Node* tail() const { return tail_; }
  int blockSize() const { return pool_.blockSize(); }
  int blockCount() const { return pool_.blockCount(); }

  /// Forgets every node and frees every block; the data the nodes held is left alone.
  void reset() {
    head_ = tail_ = nullptr;
    count_ = 0;
    pool_.releaseAll();
  }

  /// Empties the list (as reset) and makes later blocks hold `blockSize` nodes.
  void resetWithBlockSize(int blockSize) {
    reset();
    pool_.setBlockSize(blockSize);
  }

  /// Makes later blocks hold `blockSize` nodes; the nodes in use stay where they are.
  void setBlockSize(int blockSize) { pool_.setBlockSize(blockSize); }

  /// A node linked between `prev` and `next` (either may be null), holding `data`.
  Node* link(Node* prev, Node* next, T data) {
    Node* n;
    try {
      n = pool_.take();
    } catch (const std::bad_alloc&) {
      AfxThrowMemoryException();
    }
    n->prev = prev;
    n->next = next;
    n->data = data;
    if (prev != nullptr) {
      prev->next = n;
    } else {
      head_ = n;
    }
    if (next != nullptr) {
      next->prev = n;
    } else {
      tail_ = n;
    }
    ++count_;
    return n;
  }

  Node* addHead(T data) { return link(nullptr, head_, data); }
  Node* addTail(T data) { return link(tail_, nullptr, data); }
  /// Before `n`; at the head when `n` is null.
  Node* insertBefore(Node* n, T data) {
    return n == nullptr ? addHead(data) : link(n->prev, n, data);
  }
  /// After `n`; at the tail when `n` is null.
  Node* insertAfter(Node* n, T data) {
    return n == nullptr ? addTail(data) : link(n, n->next, data);
  }

  /// Unlinks `n`, returns its node to the free list and gives back its data. The caller resets
  /// the list when the count reaches 0.
  T unlink(Node* n) {
    if (n->prev != nullptr) {
      n->prev->next = n->next;
    } else {
      head_ = n->next;
    }
    if (n->next != nullptr) {
      n->next->prev = n->prev;
    } else {
      tail_ = n->prev;
    }
    T data = n->data;
    pool_.give(n);
    --count_;
    return data;
  }

  /// The first node after `startAfter` (from the head when null) holding `data`, or null.
  Node* find(T data, Node* startAfter) const {
    for (Node* n = startAfter != nullptr ? startAfter->next : head_; n != nullptr; n = n->next) {
      if (n->data == data) return n;
    }
    return nullptr;
  }

  /// The node at 0-based `index`, or null when `index` is outside 0..count-1. Walks from the
  /// nearer end.
  Node* findIndex(long index) const {
    if (index < 0 || index >= count_) return nullptr;
    if (index <= count_ / 2) {
      Node* n = head_;
      while (index-- > 0) n = n->next;
      return n;
    }
    Node* n = tail_;
    for (long i = count_ - 1; i > index; --i) n = n->prev;
    return n;
  }

  /// Appends `other`'s data in order. Counting its nodes first makes a list
  /// appended to itself double once instead of growing forever.
  void appendFrom(const AListCore& other) {
    Node* src = other.head_;
    for (int left = other.count_; left > 0 && src != nullptr; --left, src = src->next) {
      addTail(src->data);
    }
  }
  /// Adds `other`'s data before the head, keeping its order (walked from its tail).
  void prependFrom(const AListCore& other) {
    Node* src = other.tail_;
    for (int left = other.count_; left > 0 && src != nullptr; --left, src = src->prev) {
      addHead(src->data);
    }
  }

  /// A value to hand out by reference when the caller asks an empty list or a null position.
  T& none() {
    none_ = T();
    return none_;
  }

 private:
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  int count_ = 0;
  T none_ = T();
  ABlockPool<Node> pool_;
};

}  // namespace zr::detail

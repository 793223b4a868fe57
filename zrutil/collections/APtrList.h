// APtrList: a doubly linked list of untyped pointers, its nodes carved from blocks.
//
// Nodes come from blocks of `blockSize` nodes and are recycled through a free list; the list
// frees every block when it becomes empty. Positions are node addresses (POSITION).
//
//   APtrList list;                       // block size 10
//   list.AddTail(p); list.AddHead(q);
//   for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) use(list.GetNext(pos));
#pragma once
/// \file
/// \ingroup layer_collections

#include "zrutil/collections/APosition.h"
#include "zrutil/collections/internal/AListCore.h"
#include "zrutil/core/ARoot.h"
#include "zrutil/platform/base/ZRExport.h"

/// A doubly linked list of untyped pointers, registered under the name "APtrList"; nodes come
/// from blocks that are freed when the list becomes empty. It never owns what the pointers point
/// to. Not synchronised; allocation failures throw CMemoryException*.
/// \ingroup layer_collections
class ZR_API APtrList : public ARoot {
  ZR_DECLARE_PERSISTENT(APtrList)

 private:
  using Core = zr::detail::AListCore<void*>;

 public:
  /// An empty list with 10 nodes per block.
  APtrList() : APtrList(10) {}
  /// `blockSize` nodes per allocated block (values below 1 count as 1).
  explicit APtrList(int blockSize) : m_list(blockSize) {}
  ~APtrList() override;
  APtrList(const APtrList&) = delete;
  APtrList& operator=(const APtrList&) = delete;

  /// The number of nodes.
  int GetCount() const { return m_list.count(); }
  /// True when the list has no node.
  bool IsEmpty() const { return m_list.count() == 0; }
  /// The first node's position; null for an empty list.
  POSITION GetHeadPosition() const { return Core::position(m_list.head()); }
  /// The last node's position; null for an empty list.
  POSITION GetTailPosition() const { return Core::position(m_list.tail()); }

  /// The first data, writable; on an empty list (a caller error) a null scratch value.
  void*& GetHead() { return IsEmpty() ? m_list.none() : m_list.head()->data; }
  /// The first data; null on an empty list.
  void* GetHead() const { return IsEmpty() ? nullptr : m_list.head()->data; }
  /// The last data, writable; on an empty list (a caller error) a null scratch value.
  void*& GetTail() { return IsEmpty() ? m_list.none() : m_list.tail()->data; }
  /// The last data; null on an empty list.
  void* GetTail() const { return IsEmpty() ? nullptr : m_list.tail()->data; }

  /// The data at `pos`; moves `pos` to the next node (null after the tail). A null `pos` yields
  /// a null scratch value and stays null.
  void*& GetNext(POSITION& pos) {
    Core::Node* n = Core::node(pos);
    if (n == nullptr) return m_list.none();
    pos = Core::position(n->next);
    return n->data;
  }
  /// The data at `pos`, moving `pos` to the next node (null after the tail); null for a null
  /// `pos`.
  void* GetNext(POSITION& pos) const {
    Core::Node* n = Core::node(pos);
    if (n == nullptr) return nullptr;
    pos = Core::position(n->next);
    return n->data;
  }
  /// As GetNext, moving backwards (null before the head).
  void*& GetPrev(POSITION& pos) {
    Core::Node* n = Core::node(pos);
    if (n == nullptr) return m_list.none();
    pos = Core::position(n->prev);
    return n->data;
  }
  /// The data at `pos`, moving `pos` to the previous node (null before the head); null for a
  /// null `pos`.
  void* GetPrev(POSITION& pos) const {
    Core::Node* n = Core::node(pos);
    if (n == nullptr) return nullptr;
    pos = Core::position(n->prev);
    return n->data;
  }
  /// The data at `pos`, writable; a null `pos` yields a null scratch value.
  void*& GetAt(POSITION pos) { return pos == nullptr ? m_list.none() : Core::node(pos)->data; }
  /// The data at `pos`; null for a null `pos`.
  void* GetAt(POSITION pos) const { return pos == nullptr ? nullptr : Core::node(pos)->data; }
  /// Ignored for a null `pos`.
  void SetAt(POSITION pos, void* value) {
    if (pos != nullptr) Core::node(pos)->data = value;
  }

  /// A new first node holding `value`; returns its position.
  POSITION AddHead(void* value) { return Core::position(m_list.addHead(value)); }
  /// A new last node holding `value`; returns its position.
  POSITION AddTail(void* value) { return Core::position(m_list.addTail(value)); }
  /// Adds `other`'s elements before the head, in their order (null: nothing; itself: doubles).
  void AddHead(APtrList* other);
  /// Appends `other`'s elements in order (null: nothing; itself: doubles).
  void AddTail(APtrList* other);

  /// Unlinks the first node and returns its data; null on an empty list (a caller error).
  void* RemoveHead() { return IsEmpty() ? nullptr : unlink(m_list.head()); }
  /// Unlinks the last node and returns its data; null on an empty list (a caller error).
  void* RemoveTail() { return IsEmpty() ? nullptr : unlink(m_list.tail()); }
  /// Unlinks the node at `pos` (a position of this list); ignored for null.
  void RemoveAt(POSITION pos) {
    if (pos != nullptr) unlink(Core::node(pos));
  }
  /// A new node before `pos` (at the head when null); returns its position.
  POSITION InsertBefore(POSITION pos, void* value) {
    return Core::position(m_list.insertBefore(Core::node(pos), value));
  }
  /// A new node after `pos` (at the tail when null); returns its position.
  POSITION InsertAfter(POSITION pos, void* value) {
    return Core::position(m_list.insertAfter(Core::node(pos), value));
  }

  /// The first node after `startAfter` (from the head when null) holding `value`, or null.
  POSITION Find(void* value, POSITION startAfter = nullptr) const {
    return Core::position(m_list.find(value, Core::node(startAfter)));
  }
  /// The node at 0-based `index`; null when `index` is negative or not less than the count.
  POSITION FindIndex(int index) const { return Core::position(m_list.findIndex(index)); }

  /// Forgets every node and frees every block; the pointed-to data is left alone.
  void RemoveAll() { m_list.reset(); }

  /// Nodes per block.
  int GetBlockSize() const { return m_list.blockSize(); }
  /// Blocks currently allocated (0 for an empty list); lets tests watch node allocation.
  int blockCount() const { return m_list.blockCount(); }

 private:
  void* unlink(Core::Node* n) {
    void* data = m_list.unlink(n);
    if (m_list.count() == 0) RemoveAll();
    return data;
  }

  Core m_list;
};

// AObList: a doubly linked list of persistent objects (ARoot*), optionally owning them.
//
// The node mechanics are those of APtrList. An owning list deletes its objects in its
// destructor, deepCopy, RemoveItem and RemoveFrom; RemoveHead/RemoveTail/RemoveAt/RemoveAll only
// unlink. An object held by several nodes (as a list read back from an archive may hold it) is
// deleted once, when no node holds it any more. Item position records remember where objects stand
// so they can be removed and put back:
//   APtrList* records = new APtrList;
//   list.getItemPosList(records, &selection, -1);
//   list.deleteItems(records, 0);  ...  list.insertItems(records);
//   list.releaseItemPosList(records);
#pragma once
/// \file
/// \ingroup layer_collections

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "zrutil/collections/APosition.h"
#include "zrutil/collections/APtrList.h"
#include "zrutil/collections/internal/AListCore.h"
#include "zrutil/core/ARoot.h"
#include "zrutil/platform/base/ZRExport.h"

/// A doubly linked list of persistent objects (ARoot pointers), persistent under the name
/// "AObList". An owning list deletes its objects only in its destructor, deepCopy, RemoveItem
/// and RemoveFrom, each object once; the other removals only unlink. Not synchronised;
/// allocation failures throw CMemoryException*.
/// \ingroup layer_collections
class ZR_API AObList : public ARoot {
  ZR_DECLARE_PERSISTENT(AObList)

 private:
  using Core = zr::detail::AListCore<ARoot*>;

 public:
  /// An item position record: an object and its 0-based index in the list.
  struct ItemPos {
    /// The object, not owned by the record.
    ARoot* object;
    /// The object's 0-based index in the list.
    int32_t index;
  };

  /// `ownsItems` non-zero makes the list delete its objects (see above).
  explicit AObList(int ownsItems = 0, int blockSize = 10);
  ~AObList() override;
  AObList(const AObList&) = delete;
  AObList& operator=(const AObList&) = delete;
  /// Empties the list through RemoveAll without deleting its objects (see ARoot).
  void releaseElements() override;

  // The list's own virtual operations, in this order.
  /// Unlinks the first node and returns its object, which is not deleted; null on an empty
  /// list (a caller error).
  virtual ARoot* RemoveHead();
  /// Unlinks the last node and returns its object, which is not deleted; null on an empty list
  /// (a caller error).
  virtual ARoot* RemoveTail();
  /// Adds `other`'s objects before the head, in their order (null: nothing; itself: doubles).
  /// The pointers are shared, not duplicated: at most one of the lists may own them.
  virtual void AddHead(AObList* other);
  /// A new first node holding `item` (null allowed); returns its position.
  virtual POSITION AddHead(ARoot* item);
  /// Appends `other`'s objects in order (null: nothing; itself: doubles). The pointers are
  /// shared, not duplicated: at most one of the lists may own them.
  virtual void AddTail(AObList* other);
  /// A new last node holding `item` (null allowed); returns its position.
  virtual POSITION AddTail(ARoot* item);
  /// Forgets every node and frees every block without deleting the objects, owning or not.
  virtual void RemoveAll();
  /// Unlinks the node at `pos` (a position of this list) without deleting its object; ignored
  /// for null.
  virtual void RemoveAt(POSITION pos);
  /// A new node holding `item` before `pos` (at the head when null); returns its position.
  virtual POSITION InsertBefore(POSITION pos, ARoot* item);
  /// A new node holding `item` after `pos` (at the tail when null); returns its position.
  virtual POSITION InsertAfter(POSITION pos, ARoot* item);

  /// Empties this list (deleting its objects when it owns them, except those the copy holds
  /// again), takes over `src`'s ownership flag and block size, then appends `src`'s objects
  /// (duplicates when owning, the same pointers otherwise). `src` is read before anything is
  /// deleted, so it may be one of this list's objects. 0 when `src` is this list or not an
  /// AObList.
  int deepCopy(const ARoot& src) override;
  /// The archive form: tag 1 the ownership flag and block size, tag 2 the count and the
  /// objects from head to tail. Reading appends to the list.
  int torviSerialize(AArchive& ar) override;

  /// The number of nodes.
  int GetCount() const { return m_list.count(); }
  /// True when the list has no node.
  bool IsEmpty() const { return m_list.count() == 0; }
  /// The first node's position; null for an empty list.
  POSITION GetHeadPosition() const { return Core::position(m_list.head()); }
  /// The last node's position; null for an empty list.
  POSITION GetTailPosition() const { return Core::position(m_list.tail()); }

  /// The first object, writable; on an empty list (a caller error) a null scratch value.
  ARoot*& GetHead() { return IsEmpty() ? m_list.none() : m_list.head()->data; }
  /// The first object; null on an empty list.
  ARoot* GetHead() const { return IsEmpty() ? nullptr : m_list.head()->data; }
  /// The last object, writable; on an empty list (a caller error) a null scratch value.
  ARoot*& GetTail() { return IsEmpty() ? m_list.none() : m_list.tail()->data; }
  /// The last object; null on an empty list.
  ARoot* GetTail() const { return IsEmpty() ? nullptr : m_list.tail()->data; }

  /// The object at `pos`; moves `pos` to the next node (null after the tail). A null `pos`
  /// yields a null scratch value and stays null.
  ARoot*& GetNext(POSITION& pos) {
    Core::Node* n = Core::node(pos);
    if (n == nullptr) return m_list.none();
    pos = Core::position(n->next);
    return n->data;
  }
  /// The object at `pos`, moving `pos` to the next node (null after the tail); null for a null
  /// `pos`.
  ARoot* GetNext(POSITION& pos) const {
    Core::Node* n = Core::node(pos);
    if (n == nullptr) return nullptr;
    pos = Core::position(n->next);
    return n->data;
  }
  /// As GetNext, moving backwards (null before the head).
  ARoot*& GetPrev(POSITION& pos) {
    Core::Node* n = Core::node(pos);
    if (n == nullptr) return m_list.none();
    pos = Core::position(n->prev);
    return n->data;
  }
  /// The object at `pos`, moving `pos` to the previous node (null before the head); null for a
  /// null `pos`.
  ARoot* GetPrev(POSITION& pos) const {
    Core::Node* n = Core::node(pos);
    if (n == nullptr) return nullptr;
    pos = Core::position(n->prev);
    return n->data;
  }
  /// The object at `pos`, writable; a null `pos` yields a null scratch value.
  ARoot*& GetAt(POSITION pos) { return pos == nullptr ? m_list.none() : Core::node(pos)->data; }
  /// The object at `pos`; null for a null `pos`.
  ARoot* GetAt(POSITION pos) const { return pos == nullptr ? nullptr : Core::node(pos)->data; }
  /// Ignored for a null `pos`.
  void SetAt(POSITION pos, ARoot* item) {
    if (pos != nullptr) Core::node(pos)->data = item;
  }

  /// The first node after `startAfter` (from the head when null) holding `item`, or null.
  POSITION Find(const ARoot* item, POSITION startAfter = nullptr) const {
    return Core::position(m_list.find(const_cast<ARoot*>(item), Core::node(startAfter)));
  }
  /// The node at 0-based `index`; null when `index` is negative or not less than the count.
  POSITION FindIndex(int index) const { return Core::position(m_list.findIndex(index)); }

  /// Non-zero when the list deletes its objects.
  int OwnsItems() const { return m_ownsItems; }
  /// Nodes per block.
  int GetBlockSize() const { return m_list.blockSize(); }
  /// Blocks currently allocated (0 for an empty list); lets tests watch node allocation.
  int blockCount() const { return m_list.blockCount(); }

  /// The 0-based index of the first node holding `item`; the count when it is not in the list.
  int getIndex(const ARoot* item) const;
  /// The first node holding `item`, or null.
  POSITION getPosition(const ARoot* item) const { return Find(item); }
  /// True when `other` is not empty and every one of its objects is in this list (`mustBeIn`
  /// non-zero) or none of them is (`mustBeIn` 0). False for a null `other`.
  bool verifyChildren(const AObList* other, int mustBeIn) const;
  /// Inserts `item` after the first node holding `after`, or at the head when `after` is null.
  /// Nothing happens when `after` is not in the list.
  void InsertItem(ARoot* item, ARoot* after);
  /// Removes the first node holding `item` and deletes `item` when the list owns its objects
  /// and no other node holds it. Nothing happens when it is not in the list.
  void RemoveItem(const ARoot* item);
  /// Removes the nodes from the tail backwards up to and including `pos`, deleting each removed
  /// object once when the list owns them, unless a remaining node still holds it. A `pos` that
  /// is not in the list (or null) empties the list.
  void RemoveFrom(POSITION pos);

  /// Appends to `records` one new ItemPos (as void*) per object of `items`, head to tail. With
  /// `startIndex` not -1 the indexes are startIndex, startIndex+1, ... in `items`' order; with -1
  /// each record takes the object's index in this list (getIndex) and the records are sorted by
  /// ascending index (equal indexes keep their order). Nothing for a null argument.
  void getItemPosList(APtrList* records, const AObList* items, long startIndex) const;
  /// Walks `records` from tail to head, removing the node at each record's index and collecting
  /// its object; then deletes the collected objects in that order when `deleteObjects` is
  /// non-zero. A record whose index has no node is skipped.
  void deleteItems(const APtrList* records, int deleteObjects);
  /// Walks `records` from head to tail, inserting each object before the node at its index, or
  /// at the tail when there is none.
  void insertItems(const APtrList* records);
  /// Moves the object at index `from` of this list into `dest` (which may be this list), before
  /// the node at index `to` of `dest` after the removal, or at its tail when there is none.
  /// Nothing happens when there is no node at `from` or `dest` is null.
  void orderItem(long from, long to, AObList* dest);
  /// Deletes every record of `records`, then `records` itself (which must come from new).
  static void releaseItemPosList(APtrList* records);

 private:
  /// Unlinks `n`; when the list becomes empty it is reset through the virtual RemoveAll.
  ARoot* unlink(Core::Node* n);
  /// Removes every node from the head, deleting each non-null object.
  void deleteAllItems();
  /// Deletes each distinct non-null object of `objects` that is not in `kept`, in order.
  static void deleteOnce(const std::vector<ARoot*>& objects,
                         const std::unordered_set<const ARoot*>& kept);

  Core m_list;
  int m_ownsItems;
};

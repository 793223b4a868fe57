// AObList: the object list's virtual operations, ownership and position records.
#include "zrutil/collections/AObList.h"

#include <memory>
#include <unordered_set>
#include <vector>

#include "zrutil/collections/internal/ACollectionArchive.h"

ZR_IMPLEMENT_PERSISTENT(AObList)

AObList::AObList(int ownsItems, int blockSize) : m_list(blockSize), m_ownsItems(ownsItems) {}

// The final reset frees the node blocks of a non-owning list; an owning list has already emptied
// and reset itself inside deleteAllItems.
AObList::~AObList() {
  // Non-virtual on purpose: the derived parts are gone already.
  if (m_ownsItems) {
    deleteAllItems();
  }
  m_list.reset();
}

// Works on m_list directly, not through the virtual unlink or RemoveAll, so it is fit to run from
// the destructor. For a list {a, b, a}, it deletes a, then b, and the second a is found in
// `deleted` and skipped.
void AObList::deleteAllItems() {
  // An object the list holds more than once (as a list read back from an archive may) is
  // deleted once.
  std::unordered_set<ARoot*> deleted;
  while (m_list.count() > 0) {
    // Each node is unlinked before its object is deleted, and the core is reset as soon as the
    // last node has gone.
    ARoot* item = m_list.unlink(m_list.head());
    if (m_list.count() == 0) m_list.reset();
    if (item && deleted.insert(item).second) delete item;
  }
}

// Emptying goes through the virtual RemoveAll, so a derived RemoveAll sees every way this list can
// become empty.
ARoot* AObList::unlink(Core::Node* n) {
  ARoot* item = m_list.unlink(n);
  if (m_list.count() == 0) RemoveAll();
  return item;
}

ARoot* AObList::RemoveHead() {
  return IsEmpty() ? nullptr : unlink(m_list.head());
}

ARoot* AObList::RemoveTail() {
  return IsEmpty() ? nullptr : unlink(m_list.tail());
}

void AObList::AddHead(AObList* other) {
  if (other != nullptr) m_list.prependFrom(other->m_list);
}

POSITION AObList::AddHead(ARoot* item) {
  return Core::position(m_list.addHead(item));
}

void AObList::AddTail(AObList* other) {
  if (other != nullptr) m_list.appendFrom(other->m_list);
}

POSITION AObList::AddTail(ARoot* item) {
  return Core::position(m_list.addTail(item));
}

void AObList::releaseElements() {
  RemoveAll();
}

void AObList::RemoveAll() {
  m_list.reset();
}

void AObList::RemoveAt(POSITION pos) {
  if (pos != nullptr) unlink(Core::node(pos));
}

POSITION AObList::InsertBefore(POSITION pos, ARoot* item) {
  return Core::position(m_list.insertBefore(Core::node(pos), item));
}

POSITION AObList::InsertAfter(POSITION pos, ARoot* item) {
  return Core::position(m_list.insertAfter(Core::node(pos), item));
}

int AObList::deepCopy(const ARoot& src) {
  if (ARoot::deepCopy(src) == 0) return 0;
  const AObList* other = dynamic_cast<const AObList*>(&src);
  if (other == nullptr) return 0;
  // Everything is taken from `other` before this list lets go of its objects: `other` may be
  // one of them, and a non-owning `other` may hold them too.
  const int owns = other->m_ownsItems;
  const int blockSize = other->GetBlockSize();
  // The duplicates are held in unique_ptrs, so if a later duplicate() throws, the earlier ones are
  // freed and this list is still unchanged.
  std::vector<std::unique_ptr<ARoot>> copies;
  std::vector<ARoot*> items;
  items.reserve(static_cast<size_t>(other->GetCount()));
  if (owns) copies.reserve(static_cast<size_t>(other->GetCount()));
  for (Core::Node* n = other->m_list.head(); n != nullptr; n = n->next) {
    if (owns) {
      // A null node is copied as a null node.
      copies.emplace_back(n->data != nullptr ? n->data->duplicate() : nullptr);
      items.push_back(copies.back().get());
    } else {
      items.push_back(n->data);
    }
  }
  std::vector<ARoot*> old;
  if (m_ownsItems) {
    old.reserve(static_cast<size_t>(GetCount()));
    for (Core::Node* n = m_list.head(); n != nullptr; n = n->next) old.push_back(n->data);
  }
  // Objects the copy holds again stay alive.
  const std::unordered_set<const ARoot*> kept(items.begin(), items.end());
  RemoveAll();
  deleteOnce(old, kept);
  m_ownsItems = owns;
  m_list.resetWithBlockSize(blockSize);
  for (size_t i = 0; i < items.size(); ++i) {
    AddTail(items[i]);
    // A copy is released only once a node holds it. If AddTail throws, the copies not yet added
    // are still freed by the vector.
    if (owns) copies[i].release();
  }
  return 1;
}

void AObList::deleteOnce(const std::vector<ARoot*>& objects,
                         const std::unordered_set<const ARoot*>& kept) {
  std::unordered_set<const ARoot*> deleted;
  for (ARoot* object : objects) {
    if (object != nullptr && !kept.count(object) && deleted.insert(object).second) delete object;
  }
}

// If no node matches, the loop ends with index equal to the count. For example, looking for c in
// {a, b} gives 2.
int AObList::getIndex(const ARoot* item) const {
  int index = 0;
  for (Core::Node* n = m_list.head(); n != nullptr; n = n->next, ++index) {
    if (n->data == item) break;
  }
  return index;
}

bool AObList::verifyChildren(const AObList* other, int mustBeIn) const {
  if (other == nullptr || other->IsEmpty()) return false;
  for (Core::Node* n = other->m_list.head(); n != nullptr; n = n->next) {
    // Each object of `other` is searched from this list's head.
    const bool isIn = Find(n->data) != nullptr;
    if (isIn != (mustBeIn != 0)) return false;
  }
  return true;
}

void AObList::InsertItem(ARoot* item, ARoot* after) {
  if (after == nullptr) {
    AddHead(item);
    return;
  }
  POSITION pos = Find(after);
  if (pos != nullptr) InsertAfter(pos, item);
}

void AObList::RemoveItem(const ARoot* item) {
  POSITION pos = Find(item);
  if (pos == nullptr) return;
  RemoveAt(pos);
  // An object the list holds more than once goes with its last node.
  if (m_ownsItems && Find(item) == nullptr) delete item;
}

void AObList::RemoveFrom(POSITION pos) {
  // A `pos` that is not in this list never matches the tail, so the loop runs until the list is
  // empty.
  Core::Node* stop = Core::node(pos);
  std::vector<ARoot*> removed;
  if (m_ownsItems) removed.reserve(static_cast<size_t>(GetCount()));
  while (!IsEmpty()) {
    // This must be tested before unlinking, because afterwards the tail is a different node. For
    // a, b, c, d with `pos` at b, it removes d, c and b and keeps a.
    const bool last = m_list.tail() == stop;
    ARoot* item = unlink(m_list.tail());
    if (m_ownsItems) removed.push_back(item);
    if (last) break;
  }
  if (removed.empty()) return;
  // Each removed object is deleted once, and not while a node that stays still holds it.
  std::unordered_set<const ARoot*> kept;
  for (Core::Node* n = m_list.head(); n != nullptr; n = n->next) kept.insert(n->data);
  deleteOnce(removed, kept);
}

void AObList::getItemPosList(APtrList* records, const AObList* items, long startIndex) const {
  if (records == nullptr || items == nullptr) return;
  APtrList made;
  try {
    long next = startIndex;
    for (Core::Node* n = items->m_list.head(); n != nullptr; n = n->next) {
      auto record = std::make_unique<ItemPos>();
      record->object = n->data;
      if (startIndex != -1) {
        // Indexes are numbered in `items`' order, and records are appended without sorting.
        record->index = static_cast<int32_t>(next++);
        made.AddTail(record.get());
      } else {
        record->index = getIndex(n->data);
        // After the last record with a smaller index, or first when there is none.
        POSITION after = made.GetTailPosition();
        // This is an insertion sort from the tail. For indexes 5, 1 and 3 it builds [5], then [1,
        // 5], then [1, 3, 5].
        while (after != nullptr &&
               static_cast<ItemPos*>(made.GetAt(after))->index >= record->index) {
          made.GetPrev(after);
        }
        if (after == nullptr) {
          made.AddHead(record.get());
        } else {
          made.InsertAfter(after, record.get());
        }
      }
      // The record is released only after `made` holds it, so exactly one owner frees it if
      // something throws.
      record.release();
    }
    while (!made.IsEmpty()) {  // one by one, so a failure leaves each record in one list
      records->AddTail(made.GetHead());
      made.RemoveHead();
    }
  } catch (...) {
    while (!made.IsEmpty()) delete static_cast<ItemPos*>(made.RemoveHead());
    // The records not yet moved to `records` have been freed, and the exception goes on to the
    // caller.
    throw;
  }
}

void AObList::deleteItems(const APtrList* records, int deleteObjects) {
  if (records == nullptr) return;
  APtrList removed;
  // Records are walked from the highest index down, so each removal leaves the lower indexes
  // valid. With records 1 and 3 on a, b, c, d, it removes d and then b, leaving a, c. Going
  // forward would remove b, and then no node would be at index 3.
  for (POSITION pos = records->GetTailPosition(); pos != nullptr;) {
    const ItemPos* record = static_cast<const ItemPos*>(records->GetPrev(pos));
    if (record == nullptr) continue;
    POSITION at = FindIndex(record->index);
    if (at == nullptr) continue;
    ARoot* item = GetAt(at);
    RemoveAt(at);
    removed.AddTail(item);
  }
  // Objects are deleted only after every node has been removed. The removed objects are not
  // checked for duplicates.
  if (deleteObjects) {
    while (!removed.IsEmpty()) delete static_cast<ARoot*>(removed.RemoveHead());
  }
}

void AObList::insertItems(const APtrList* records) {
  if (records == nullptr) return;
  // With ascending records, each object lands back at its index. For a, c with records 1:b and
  // 3:d, b goes before c, giving a, b, c, and index 3 has no node, so d goes to the tail.
  for (POSITION pos = records->GetHeadPosition(); pos != nullptr;) {
    const ItemPos* record = static_cast<const ItemPos*>(records->GetNext(pos));
    if (record == nullptr) continue;
    POSITION at = FindIndex(record->index);
    if (at != nullptr) {
      InsertBefore(at, record->object);
    } else {
      AddTail(record->object);
    }
  }
}

void AObList::orderItem(long from, long to, AObList* dest) {
  if (dest == nullptr) return;
  POSITION at = Core::position(m_list.findIndex(from));
  if (at == nullptr) return;
  ARoot* item = GetAt(at);
  RemoveAt(at);
  // `to` is looked up after the removal, which matters when `dest` is this list. For a, b, c,
  // orderItem(0, 2, this) leaves b, c; index 2 has no node, so the result is b, c, a.
  POSITION before = Core::position(dest->m_list.findIndex(to));
  if (before != nullptr) {
    dest->InsertBefore(before, item);
  } else {
    dest->AddTail(item);
  }
}

void AObList::releaseItemPosList(APtrList* records) {
  if (records == nullptr) return;
  while (!records->IsEmpty()) delete static_cast<ItemPos*>(records->RemoveHead());
  delete records;
}

int AObList::torviSerialize(AArchive& ar) {
  if (!zr::detail::beginSection(ar, *this)) return 0;
  if (ar.IsStoring()) {
    ar.Tag(1);
    ar << m_ownsItems << GetBlockSize();
    ar.Tag(2);
    ar.WriteCount(static_cast<unsigned long long>(GetCount()));
    for (POSITION pos = GetHeadPosition(); pos;) ar << GetNext(pos);
  } else {
    ar.Tag(1);
    int blockSize = GetBlockSize();
    ar >> m_ownsItems >> blockSize;
    // The stored block size is capped, so an archive cannot ask for oversized node blocks.
    if (blockSize > zr::detail::kMaxStoredBlockSize) blockSize = zr::detail::kMaxStoredBlockSize;
    m_list.setBlockSize(blockSize);
    ar.Tag(2);
    if (!ar.isSkipping()) {
      const int count = ar.ReadElementCount(4);
      for (int i = 0; i < count; ++i) {
        // An owning list adopts what it reads: the archive refuses objects owned elsewhere.
        ARoot* item = m_ownsItems ? ar.torviReadOwnedObject(this) : ar.torviReadObject();
        // Null objects get no node, so the list may grow by fewer than the stored count.
        if (item) AddTail(item);
      }
    }
  }
  ar.TagEnd();
  return 1;
}

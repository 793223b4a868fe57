// Tests of the linked lists: node blocks and reuse, ordering operations, positions, ownership,
// the item position records of the object list and deep copies.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <climits>

#include <memory>
#include <vector>

#include "zrutil/collections/AObList.h"
#include "zrutil/collections/APtrList.h"
#include "zrutil/collections/APtrStack.h"

namespace {

// Distinct pointers to store: the addresses of an array's elements.
int g_values[32];
// The tests only compare these pointers; i must stay below 32.
void* P(int i) {
  return &g_values[i];
}

// GetNext returns the element at pos and advances pos, which becomes null after the tail and ends
// the walk.
std::vector<void*> contents(const APtrList& list) {
  std::vector<void*> out;
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) out.push_back(list.GetNext(pos));
  return out;
}

// An object that counts its destructions and knows its number.
class Counted : public ARoot {
 public:
  // alive counts copies too; destroyed only grows; AObListTest::SetUp zeroes both because they are
  // shared by every test.
  explicit Counted(int id = 0) : id(id) { ++alive; }
  Counted(const Counted& o) : ARoot(o), id(o.id) { ++alive; }
  ~Counted() override {
    ++destroyed;
    --alive;
  }
  // createInstance yields an id-0 object; deepCopy copies the id only after ARoot's part succeeds
  // and returns 0 otherwise.
  ARoot* createInstance() const override { return new Counted; }
  int deepCopy(const ARoot& src) override {
    if (ARoot::deepCopy(src) == 0) return 0;
    id = static_cast<const Counted&>(src).id;
    return 1;
  }
  int id;
  static inline int destroyed = 0;
  static inline int alive = 0;
};

// A null object is written as -1, so the node order, null nodes included, can be compared as ints.
std::vector<int> ids(const AObList& list) {
  std::vector<int> out;
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
    const ARoot* o = list.GetNext(pos);
    out.push_back(o ? static_cast<const Counted*>(o)->id : -1);
  }
  return out;
}

// A non-owning list of objects 0..n-1 kept alive by `store`.
struct Objects {
  // `store` keeps the objects alive; lists filled by fill are built without the owning flag, so
  // they never delete them.
  explicit Objects(int n) {
    for (int i = 0; i < n; ++i) store.push_back(std::make_unique<Counted>(i));
  }
  ARoot* operator[](int i) const { return store[static_cast<size_t>(i)].get(); }
  void fill(AObList& list) const {
    for (const auto& o : store) list.AddTail(o.get());
  }
  std::vector<std::unique_ptr<Counted>> store;
};

// Block size 10: the eleventh node opens a second block. Blocks are released only when the count
// reaches zero, so both remain after ten RemoveHead calls.
TEST(APtrList, ElevenNodesTakeTwoBlocksAndEmptyingFreesBoth) {
  APtrList list;  // block size 10
  EXPECT_EQ(list.GetBlockSize(), 10);
  EXPECT_EQ(list.blockCount(), 0);
  for (int i = 0; i < 10; ++i) list.AddTail(P(i));
  EXPECT_EQ(list.blockCount(), 1);
  list.AddTail(P(10));
  EXPECT_EQ(list.blockCount(), 2);
  EXPECT_EQ(list.GetCount(), 11);
  // Every way of removing the last node frees the blocks.
  for (int i = 0; i < 10; ++i) list.RemoveHead();
  EXPECT_EQ(list.blockCount(), 2);
  list.RemoveAt(list.GetHeadPosition());
  EXPECT_EQ(list.blockCount(), 0);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  EXPECT_EQ(list.GetTailPosition(), nullptr);
  list.AddTail(P(1));
  EXPECT_EQ(list.RemoveTail(), P(1));
  EXPECT_EQ(list.blockCount(), 0);
}

TEST(APtrList, FreedNodesAreReusedLastFreedFirstAndBlockHandsOutItsFirstNodeFirst) {
  APtrList list(4);
  POSITION a = list.AddTail(P(0));
  POSITION b = list.AddTail(P(1));
  POSITION c = list.AddTail(P(2));
  // A block's nodes are handed out in address order.
  EXPECT_LT(reinterpret_cast<char*>(a), reinterpret_cast<char*>(b));
  EXPECT_LT(reinterpret_cast<char*>(b), reinterpret_cast<char*>(c));
  list.RemoveAt(a);
  list.RemoveAt(c);
  // Freed nodes are reused last-freed first: c was freed after a, so it comes back first, and no
  // new block is needed.
  EXPECT_EQ(list.AddHead(P(3)), c);  // the last freed comes back first
  EXPECT_EQ(list.AddHead(P(4)), a);
  EXPECT_EQ(list.blockCount(), 1);
  EXPECT_EQ(contents(list), (std::vector<void*>{P(4), P(3), P(1)}));
}

TEST(APtrList, AddListsKeepOrderAndAListAddedToItselfDoubles) {
  APtrList list, other;
  list.AddTail(P(1));
  list.AddTail(P(2));
  other.AddTail(P(7));
  other.AddTail(P(8));
  list.AddHead(&other);
  EXPECT_EQ(contents(list), (std::vector<void*>{P(7), P(8), P(1), P(2)}));
  list.AddTail(&other);
  EXPECT_EQ(contents(list), (std::vector<void*>{P(7), P(8), P(1), P(2), P(7), P(8)}));
  EXPECT_EQ(contents(other), (std::vector<void*>{P(7), P(8)}));
  list.AddTail(static_cast<APtrList*>(nullptr));
  EXPECT_EQ(list.GetCount(), 6);

  // Appending a list to itself appends only its original two elements, giving four and not an
  // endless copy.
  other.AddTail(&other);
  EXPECT_EQ(contents(other), (std::vector<void*>{P(7), P(8), P(7), P(8)}));
  APtrList self;
  self.AddTail(P(1));
  self.AddTail(P(2));
  self.AddHead(&self);
  EXPECT_EQ(contents(self), (std::vector<void*>{P(1), P(2), P(1), P(2)}));
}

TEST(APtrList, FindAndFindIndex) {
  APtrList list;
  for (int i : {0, 1, 0, 2}) list.AddTail(P(i));
  POSITION first = list.Find(P(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, list.GetHeadPosition());
  // The search begins after the given position: the first P(0) is at index 0, the second at index
  // 2, and there is none after that.
  POSITION second = list.Find(P(0), first);  // never the start position itself
  EXPECT_EQ(second, list.FindIndex(2));
  EXPECT_EQ(list.Find(P(0), second), nullptr);
  EXPECT_EQ(list.Find(P(9)), nullptr);
  EXPECT_EQ(list.Find(P(2), list.GetTailPosition()), nullptr);

  const struct {
    int index;
    void* expected;  // null: no position
  } rows[] = {{-1, nullptr}, {0, P(0)}, {1, P(1)}, {3, P(2)}, {4, nullptr}, {1000, nullptr}};
  for (const auto& row : rows) {
    POSITION pos = list.FindIndex(row.index);
    EXPECT_EQ(list.GetAt(pos), row.expected) << row.index;
    EXPECT_EQ(pos == nullptr, row.expected == nullptr) << row.index;
  }
  EXPECT_EQ(APtrList().FindIndex(0), nullptr);
}

TEST(APtrList, InsertBeforeAndAfterWithAndWithoutPositions) {
  APtrList list;
  // Traced: 5; 1 at the head gives 1,5; 9 at the tail gives 1,5,9; then 4 before 5 and 6 after it.
  POSITION mid = list.InsertBefore(nullptr, P(5));  // null: at the head
  list.InsertBefore(nullptr, P(1));
  list.InsertAfter(nullptr, P(9));  // null: at the tail
  POSITION four = list.InsertBefore(mid, P(4));
  POSITION six = list.InsertAfter(mid, P(6));
  EXPECT_EQ(contents(list), (std::vector<void*>{P(1), P(4), P(5), P(6), P(9)}));
  EXPECT_EQ(list.GetAt(four), P(4));
  EXPECT_EQ(list.GetAt(six), P(6));
  // Walk backwards from the tail.
  std::vector<void*> back;
  for (POSITION pos = list.GetTailPosition(); pos != nullptr;) back.push_back(list.GetPrev(pos));
  EXPECT_EQ(back, (std::vector<void*>{P(9), P(6), P(5), P(4), P(1)}));
  list.SetAt(mid, P(0));
  // GetHead returns a reference, so the assignment replaces the stored head pointer.
  list.GetHead() = P(2);
  EXPECT_EQ(contents(list), (std::vector<void*>{P(2), P(4), P(0), P(6), P(9)}));
  EXPECT_EQ(list.GetTail(), P(9));
}

TEST(APtrList, CallerErrorsOnEmptyListsAndNullPositionsDoNotCrash) {
  APtrList list;
  EXPECT_EQ(list.RemoveHead(), nullptr);
  EXPECT_EQ(list.RemoveTail(), nullptr);
  EXPECT_EQ(list.GetHead(), nullptr);
  POSITION pos = nullptr;
  EXPECT_EQ(list.GetNext(pos), nullptr);
  EXPECT_EQ(pos, nullptr);
  list.RemoveAt(nullptr);
  list.SetAt(nullptr, P(1));
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.blockCount(), 0);
}

#if defined(__SANITIZE_ADDRESS__)
// Set under GCC's __SANITIZE_ADDRESS__ or Clang's address_sanitizer feature.
#define ZR_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZR_TEST_ASAN 1
#endif
#endif

TEST(APtrList, ABlockThatCannotBeAllocatedRaisesTheMemoryExceptionAndLeavesTheList) {
#ifdef ZR_TEST_ASAN
  GTEST_SKIP() << "the sanitizer's allocator aborts on a refused allocation";
#else
  // A block of 2^31 nodes (48 GiB) under an address space capped for the moment.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  rlimit capped = old;
  // 16 GiB; the soft limit is lowered only when it is unlimited or higher, so a tighter existing
  // limit stays in force.
  const rlim_t cap = rlim_t{16} << 30;
  if (capped.rlim_cur == RLIM_INFINITY || capped.rlim_cur > cap) capped.rlim_cur = cap;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
  // With block size INT_MAX, the first AddTail must allocate one whole block of that many nodes.
  APtrList list(INT_MAX);
  CMemoryException* caught = nullptr;
  try {
    list.AddTail(P(1));
  } catch (CMemoryException* e) {
    caught = e;
  }
  // The limit is restored before any assertion, because a failing ASSERT returns from the test at
  // once and would leave the process capped.
  ASSERT_EQ(setrlimit(RLIMIT_AS, &old), 0);
  ASSERT_NE(caught, nullptr);
  // The exception arrives as a heap pointer and is released through Delete.
  caught->Delete();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  EXPECT_EQ(list.blockCount(), 0);
#endif
}

// Push and Pop work at the head, so Top and GetHead return the same element, and popping the last
// element releases the block.
TEST(APtrStack, PushPopTopAtTheHead) {
  APtrStack stack;
  stack.Push(P(1));
  stack.Push(P(2));
  EXPECT_EQ(stack.Top(), P(2));
  EXPECT_EQ(stack.GetHead(), P(2));
  EXPECT_EQ(stack.Pop(), P(2));
  EXPECT_EQ(stack.Pop(), P(1));
  EXPECT_TRUE(stack.IsEmpty());
  EXPECT_EQ(stack.blockCount(), 0);
  EXPECT_EQ(stack.Pop(), nullptr);
}

TEST(Lists, RegisteredNamesAndNewInstances) {
  struct Row {
    std::unique_ptr<ARoot> made;
    const char16_t* name;
  };
  Row rows[] = {{std::unique_ptr<ARoot>(APtrList::stcreateInstance()), u"APtrList"},
                {std::unique_ptr<ARoot>(AObList::stcreateInstance()), u"AObList"},
                {std::unique_ptr<ARoot>(APtrStack::stcreateInstance()), u"APtrStack"}};
  for (const Row& row : rows) {
    EXPECT_EQ(row.made->getClassName(), row.name);
    std::unique_ptr<ARoot> again(row.made->createInstance());
    EXPECT_EQ(again->getClassName(), row.name);
    // Compared with a plain ARoot's version rather than a fixed number.
    EXPECT_EQ(again->getVersion(), ARoot().getVersion());
    EXPECT_EQ(again->getDisplayNameID(), 0u);
    EXPECT_EQ(again->getDisplayIconID(), 0u);
  }
  EXPECT_EQ(static_cast<APtrList*>(rows[0].made.get())->GetBlockSize(), 10);
  auto* ob = static_cast<AObList*>(rows[1].made.get());
  EXPECT_EQ(ob->GetBlockSize(), 10);
  // An AObList made by stcreateInstance does not own its items.
  EXPECT_EQ(ob->OwnsItems(), 0);
}

class AObListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Counted::destroyed = 0;
    Counted::alive = 0;
  }
};

TEST_F(AObListTest, OwningListDeletesItsObjectsAndANonOwningOneDoesNot) {
  {
    AObList owning(1);
    for (int i = 0; i < 3; ++i) owning.AddTail(new Counted(i));
    // The cast selects the single-object AddTail overload and not the one that takes a list.
    owning.AddTail(static_cast<ARoot*>(nullptr));  // null objects are skipped
    EXPECT_EQ(Counted::alive, 3);
  }
  EXPECT_EQ(Counted::destroyed, 3);
  EXPECT_EQ(Counted::alive, 0);
  Objects objs(3);
  {
    AObList plain;
    objs.fill(plain);
  }
  EXPECT_EQ(Counted::destroyed, 3);
  EXPECT_EQ(Counted::alive, 3);
  // Unlinking operations never delete, even in an owning list.
  AObList owning(1);
  Counted* kept = new Counted(9);
  owning.AddTail(kept);
  EXPECT_EQ(owning.RemoveHead(), kept);
  EXPECT_EQ(Counted::alive, 4);
  // RemoveHead handed the object back without deleting it, so the test deletes it itself.
  delete kept;
}

TEST_F(AObListTest, RemoveItemAndRemoveFromDeleteOnlyInOwningLists) {
  AObList owning(1);
  Counted* items[5];
  for (int i = 0; i < 5; ++i) owning.AddTail(items[i] = new Counted(i));
  // In an owning list RemoveItem deletes the object, which raises destroyed to 1.
  owning.RemoveItem(items[1]);
  EXPECT_EQ(ids(owning), (std::vector<int>{0, 2, 3, 4}));
  EXPECT_EQ(Counted::destroyed, 1);
  Counted stranger(7);
  owning.RemoveItem(&stranger);  // not in the list: nothing happens
  EXPECT_EQ(owning.GetCount(), 4);
  // RemoveFrom removes from the given node to the tail: ids 3 and 4 go, leaving 0, 2, and both are
  // deleted.
  owning.RemoveFrom(owning.getPosition(items[3]));
  EXPECT_EQ(ids(owning), (std::vector<int>{0, 2}));
  EXPECT_EQ(Counted::destroyed, 3);
  owning.RemoveFrom(owning.GetHeadPosition());
  EXPECT_TRUE(owning.IsEmpty());
  EXPECT_EQ(owning.blockCount(), 0);
  EXPECT_EQ(Counted::destroyed, 5);

  Objects objs(4);
  AObList plain;
  objs.fill(plain);
  plain.RemoveItem(objs[0]);
  plain.RemoveFrom(plain.GetTailPosition());
  EXPECT_EQ(ids(plain), (std::vector<int>{1, 2}));
  EXPECT_EQ(Counted::destroyed, 5);
}

TEST_F(AObListTest, RemoveFromAPositionNotInTheListEmptiesIt) {
  Objects objs(3);
  AObList list, other;
  objs.fill(list);
  POSITION foreign = other.AddTail(objs[0]);
  // The test expects a position from another list, and likewise a null one, to empty the whole
  // list and release its blocks.
  list.RemoveFrom(foreign);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.blockCount(), 0);
  objs.fill(list);
  list.RemoveFrom(nullptr);
  EXPECT_TRUE(list.IsEmpty());
}

TEST_F(AObListTest, IndexPositionInsertItemAndVerifyChildren) {
  Objects objs(5);
  AObList list;
  for (int i : {0, 1, 2}) list.AddTail(objs[i]);
  EXPECT_EQ(list.getIndex(objs[2]), 2);
  // For an absent object getIndex returns the count, here 3; an empty list gives 0.
  EXPECT_EQ(list.getIndex(objs[4]), 3);  // absent: the count
  EXPECT_EQ(AObList().getIndex(objs[0]), 0);
  EXPECT_EQ(list.getPosition(objs[1]), list.FindIndex(1));
  EXPECT_EQ(list.getPosition(objs[4]), nullptr);

  // The second argument is the object to insert after: 3 goes after 0 (0,3,1,2), and null puts 4
  // at the head (4,0,3,1,2). An anchor that is not in the list inserts nothing.
  list.InsertItem(objs[3], objs[0]);
  list.InsertItem(objs[4], nullptr);
  EXPECT_EQ(ids(list), (std::vector<int>{4, 0, 3, 1, 2}));
  Counted stranger(9);
  list.InsertItem(objs[1], &stranger);
  EXPECT_EQ(list.GetCount(), 5);

  AObList in, out, mixed, empty;
  in.AddTail(objs[2]);
  in.AddTail(objs[0]);
  out.AddTail(&stranger);
  mixed.AddTail(objs[2]);
  mixed.AddTail(&stranger);
  const struct {
    const AObList* other;
    int mustBeIn;
    bool expected;
  } rows[] = {{&in, 1, true},     {&in, 0, false},    {&out, 0, true},
              {&out, 1, false},   {&mixed, 1, false}, {&mixed, 0, false},
              {&empty, 1, false}, {&empty, 0, false}, {nullptr, 1, false}};
  for (const auto& row : rows) {
    EXPECT_EQ(list.verifyChildren(row.other, row.mustBeIn), row.expected)
        << (&row - rows) << " mustBeIn " << row.mustBeIn;
  }
}

TEST_F(AObListTest, PositionRecordsSortByIndexAndRestoreTheList) {
  Objects objs(7);
  AObList list;
  objs.fill(list);
  AObList selection;
  for (int i : {3, 5, 1}) selection.AddTail(objs[i]);

  APtrList* records = new APtrList;
  // Start index -1: each record holds the object and its current index, sorted ascending, so the
  // selection 3,5,1 gives 1,3,5.
  list.getItemPosList(records, &selection, -1);
  std::vector<int> order;
  for (POSITION pos = records->GetHeadPosition(); pos != nullptr;) {
    auto* r = static_cast<AObList::ItemPos*>(records->GetNext(pos));
    order.push_back(r->index);
    EXPECT_EQ(r->object, objs[r->index]);
  }
  EXPECT_EQ(order, (std::vector<int>{1, 3, 5}));

  // Flag 0 unlinks without deleting. insertItems replays the ascending indices: 1 into 0,2,4,6,
  // then 3, then 5, which restores 0..6.
  list.deleteItems(records, 0);
  EXPECT_EQ(ids(list), (std::vector<int>{0, 2, 4, 6}));
  list.insertItems(records);
  EXPECT_EQ(ids(list), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  AObList::releaseItemPosList(records);
  EXPECT_EQ(Counted::destroyed, 0);
}

TEST_F(AObListTest, PositionRecordsWithAStartIndexKeepTheItemsOrder) {
  Objects objs(4);
  AObList list;
  objs.fill(list);
  AObList moved;
  moved.AddTail(objs[3]);
  moved.AddTail(objs[0]);
  APtrList* records = new APtrList;
  records->AddTail(
      static_cast<void*>(nullptr));  // records are appended to what is there; null ones are skipped
  // With start index 1 the new records get indices 1 and 2 in the selection's order (3, then 0),
  // after the existing null record.
  list.getItemPosList(records, &moved, 1);
  ASSERT_EQ(records->GetCount(), 3);
  POSITION pos = records->FindIndex(1);
  auto* r = static_cast<AObList::ItemPos*>(records->GetNext(pos));
  EXPECT_EQ(r->object, objs[3]);
  EXPECT_EQ(r->index, 1);
  r = static_cast<AObList::ItemPos*>(records->GetNext(pos));
  EXPECT_EQ(r->object, objs[0]);
  EXPECT_EQ(r->index, 2);

  // Records made with a start index name places, not the objects standing there: deleteItems
  // removes whatever is at index 2, then at index 1.
  list.deleteItems(records, 0);
  EXPECT_EQ(ids(list), (std::vector<int>{0, 3}));
  list.insertItems(records);
  // Traced: 3 is inserted at index 1 into 0,3, giving 0,3,3; then 0 at index 2, giving 0,3,0,3.
  EXPECT_EQ(ids(list), (std::vector<int>{0, 3, 0, 3}));
  AObList::releaseItemPosList(records);
}

TEST_F(AObListTest, DeleteItemsDeletesTheRemovedObjectsWhenAsked) {
  AObList list;
  for (int i = 0; i < 4; ++i) list.AddTail(new Counted(i));
  AObList chosen;
  chosen.AddTail(list.GetAt(list.FindIndex(0)));
  chosen.AddTail(list.GetAt(list.FindIndex(2)));
  APtrList* records = new APtrList;
  list.getItemPosList(records, &chosen, -1);
  // A record is {object, index}.
  auto* bogus = new AObList::ItemPos{nullptr, 40};  // no node at that index: skipped
  records->AddTail(bogus);
  // Flag 1 also deletes the removed objects. Places go from the highest index down, so index 2 (id
  // 2) goes before index 0 (id 0), leaving 1,3.
  list.deleteItems(records, 1);
  EXPECT_EQ(Counted::destroyed, 2);
  EXPECT_EQ(ids(list), (std::vector<int>{1, 3}));
  AObList::releaseItemPosList(records);
  while (!list.IsEmpty()) delete list.RemoveHead();
}

TEST_F(AObListTest, OrderItemMovesWithinAndBetweenLists) {
  Objects objs(5);
  const struct {
    long from, to;
    std::vector<int> expected;
  } rows[] = {
      {0, 2, {1, 2, 0, 3}},   // the target index counts after the removal
      {3, 0, {3, 0, 1, 2}},   //
      {1, 3, {0, 2, 3, 1}},   // no node at 3 after the removal: appended
      {2, 99, {0, 1, 3, 2}},  //
      {7, 0, {0, 1, 2, 3}},   // no node at `from`: nothing
      {-1, 0, {0, 1, 2, 3}},  //
  };
  for (const auto& row : rows) {
    AObList list;
    for (int i = 0; i < 4; ++i) list.AddTail(objs[i]);
    // Traced for row 0: removing index 0 leaves 1,2,3; inserting at index 2 gives 1,2,0,3.
    list.orderItem(row.from, row.to, &list);
    EXPECT_EQ(ids(list), row.expected) << row.from << "->" << row.to;
  }
  AObList src, dest;
  for (int i = 0; i < 3; ++i) src.AddTail(objs[i]);
  dest.AddTail(objs[4]);
  // Object 1 leaves src and goes to index 0 of dest.
  src.orderItem(1, 0, &dest);
  EXPECT_EQ(ids(src), (std::vector<int>{0, 2}));
  EXPECT_EQ(ids(dest), (std::vector<int>{1, 4}));
  // With a null destination nothing moves.
  src.orderItem(0, 0, nullptr);
  EXPECT_EQ(src.GetCount(), 2);
}

TEST_F(AObListTest, DeepCopyDuplicatesForOwningListsAndSharesOtherwise) {
  // Owning, with block size 3.
  AObList source(1, 3);
  for (int i = 0; i < 4; ++i) source.AddTail(new Counted(i));
  source.AddTail(static_cast<ARoot*>(nullptr));

  AObList copy(0, 10);
  Objects old(2);
  old.fill(copy);
  // The copy takes the source's owning flag and block size; the owned objects are duplicated while
  // null stays null, so alive is 2 old + 4 source + 4 copies, and five nodes in blocks of 3 take
  // two blocks.
  ASSERT_EQ(copy.deepCopy(source), 1);
  EXPECT_EQ(copy.OwnsItems(), 1);
  EXPECT_EQ(copy.GetBlockSize(), 3);
  EXPECT_EQ(ids(copy), (std::vector<int>{0, 1, 2, 3, -1}));
  EXPECT_NE(copy.GetHead(), source.GetHead());
  EXPECT_EQ(Counted::alive, 2 + 4 + 4);
  EXPECT_EQ(copy.blockCount(), 2);

  // An owning target deletes what it held before copying a non-owning list.
  AObList shared;
  for (int i = 0; i < 2; ++i) shared.AddTail(old[i]);
  // The four owned duplicates are deleted, and the nodes now point at the shared objects
  // themselves.
  ASSERT_EQ(copy.deepCopy(shared), 1);
  EXPECT_EQ(Counted::alive, 2 + 4);
  EXPECT_EQ(copy.OwnsItems(), 0);
  EXPECT_EQ(copy.GetHead(), old[0]);

  // Copying onto itself and copying from a list that is not an AObList both return 0 and leave the
  // two nodes.
  EXPECT_EQ(copy.deepCopy(copy), 0);
  EXPECT_EQ(copy.GetCount(), 2);
  APtrList notAnObList;
  EXPECT_EQ(copy.deepCopy(notAnObList), 0);
  EXPECT_EQ(copy.GetCount(), 2);

  std::unique_ptr<ARoot> dup(source.duplicate());
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(ids(*static_cast<AObList*>(dup.get())), (std::vector<int>{0, 1, 2, 3, -1}));
}

TEST_F(AObListTest, DeepCopyReadsTheSourceBeforeDeletingWhatItHeld) {
  {
    // From its own owned child: the child's objects are duplicated before the child goes.
    AObList outer(1);
    // An owning child list with block size 4; outer owns the child and one more object.
    auto* child = new AObList(1, 4);
    for (int i = 0; i < 3; ++i) child->AddTail(new Counted(i));
    // As an object: AddTail(AObList*) would append the child's items instead.
    outer.AddTail(static_cast<ARoot*>(child));
    outer.AddTail(new Counted(9));
    ASSERT_EQ(outer.GetCount(), 2);
    // The child's objects are duplicated, then the old contents (the child with its three objects
    // and object 9) are deleted, leaving only the three duplicates.
    ASSERT_EQ(outer.deepCopy(*child), 1);
    EXPECT_EQ(outer.OwnsItems(), 1);
    EXPECT_EQ(outer.GetBlockSize(), 4);
    EXPECT_EQ(ids(outer), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Counted::alive, 3);
  }
  EXPECT_EQ(Counted::alive, 0);
  // From a non-owning list that shares objects: those stay alive, the others go.
  auto* a = new Counted(1);
  auto* b = new Counted(2);
  AObList owning(1);
  owning.AddTail(a);
  owning.AddTail(b);
  owning.AddTail(new Counted(3));
  AObList shared;
  shared.AddTail(b);
  shared.AddTail(a);
  ASSERT_EQ(owning.deepCopy(shared), 1);
  EXPECT_EQ(owning.OwnsItems(), 0);
  // The order follows the source (b, a); object 3, held only here, is deleted, while a and b stay
  // alive and are deleted below.
  EXPECT_EQ(ids(owning), (std::vector<int>{2, 1}));
  EXPECT_EQ(Counted::alive, 2);
  delete a;
  delete b;
}

// An archive reads an object that a list holds twice back into two nodes: an owning list
// deletes such an object once, with its last node.
TEST_F(AObListTest, AnObjectHeldTwiceIsDeletedWithItsLastNode) {
  auto* x = new Counted(1);
  auto* y = new Counted(2);
  auto* z = new Counted(3);
  {
    AObList list(1);
    // ids in order: 1,2,1,3,2,3.
    for (Counted* o : {x, y, x, z, y, z}) list.AddTail(o);
    // Only the first node holding x (index 0) is removed.
    list.RemoveItem(x);  // a later node still holds x
    EXPECT_EQ(ids(list), (std::vector<int>{2, 1, 3, 2, 3}));
    EXPECT_EQ(Counted::destroyed, 0);
    // Removes nodes 3 and 4 (y and z).
    list.RemoveFrom(list.FindIndex(3));  // y and z are still held by the nodes before
    EXPECT_EQ(ids(list), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(Counted::destroyed, 0);
    // This was x's last node, so x is deleted.
    list.RemoveItem(x);
    EXPECT_EQ(Counted::destroyed, 1);
    list.AddTail(y);
    // The list is 2,3,2 here; removing it all deletes y and z once each, so three deletions in
    // all.
    list.RemoveFrom(list.GetHeadPosition());  // y twice, z once: each deleted once
    EXPECT_EQ(Counted::destroyed, 3);
  }
  EXPECT_EQ(Counted::alive, 0);
}

// A list that counts the calls of its virtual RemoveAll: emptying by removal goes through it.
class CountingList : public AObList {
 public:
  // Counts each call, then empties through the base class.
  void RemoveAll() override {
    ++resets;
    AObList::RemoveAll();
  }
  int resets = 0;
};

TEST_F(AObListTest, EmptyingRunsTheVirtualRemoveAll) {
  Objects objs(2);
  CountingList list;
  objs.fill(list);
  // One node remains, so RemoveAll is not called; RemoveItem of the last node empties the list
  // through it and releases the block.
  list.RemoveHead();
  EXPECT_EQ(list.resets, 0);
  list.RemoveItem(objs[1]);
  EXPECT_EQ(list.resets, 1);
  EXPECT_EQ(list.blockCount(), 0);
}

}  // namespace

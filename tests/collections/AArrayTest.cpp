// Tests of the buffer arrays (bytes, words, pointers, objects): the growth policy, insertion and
// removal at the edges, FreeExtra, Copy/Append, word comparison, ownership and registration.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "zrutil/collections/AByteArray.h"
#include "zrutil/collections/ADWordArray.h"
#include "zrutil/collections/AObArray.h"
#include "zrutil/collections/APtrArray.h"
#include "zrutil/platform/win/CMemoryException.h"

namespace {

// A distinct element value of each array's type made from a small number (pointers are never
// dereferenced).
template <class A>
auto val(int n) {
  using T = std::remove_reference_t<decltype(std::declval<A&>().ElementAt(0))>;
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<T>(static_cast<uintptr_t>(n) * 16);
  else
    return static_cast<T>(n);
}

template <class A>
std::vector<int> contents(const A& a) {
  std::vector<int> out;
  for (int i = 0; i < a.GetSize(); ++i) {
    auto e = a.GetAt(i);
    if constexpr (std::is_pointer_v<decltype(e)>)
      out.push_back(static_cast<int>(reinterpret_cast<uintptr_t>(e) / 16));
    else
      out.push_back(static_cast<int>(e));
  }
  return out;
}

template <class A>
void fill(A& a, std::initializer_list<int> values) {
  for (int v : values) a.Add(val<A>(v));
}

template <class A>
class BufferArrayTest : public ::testing::Test {};
using BufferArrays = ::testing::Types<AByteArray, ADWordArray, APtrArray, AObArray>;
TYPED_TEST_SUITE(BufferArrayTest, BufferArrays);

// Capacity after each Add from empty: one element first, then +4 while small, then an eighth of
// the size, then at most 1024 at a time.
TYPED_TEST(BufferArrayTest, AddGrowsByThePolicy) {
  struct Row {
    int size, capacity;
  };
  const Row rows[] = {{1, 1},   {2, 5},   {5, 5},       {6, 9},       {10, 13},     {41, 41},
                      {42, 46}, {47, 51}, {1000, 1045}, {7716, 8679}, {8680, 9703}, {9704, 10727}};
  TypeParam a;
  int added = 0;
  for (const Row& row : rows) {
    while (added < row.size) {
      ASSERT_EQ(a.Add(val<TypeParam>(added % 100)), added);
      ++added;
    }
    EXPECT_EQ(a.GetSize(), row.size);
    EXPECT_EQ(a.getAllocatedSize(), row.capacity) << "size " << row.size;
  }
  for (int i = 0; i < a.GetSize(); i += 97) ASSERT_EQ(a[i], val<TypeParam>(i % 100));
}

TYPED_TEST(BufferArrayTest, GrowthStepsFromTheCurrentSize) {
  struct Row {
    int size, grownCapacity;
  };
  const Row rows[] = {{3, 7}, {800, 900}, {8191, 9214}, {20000, 21024}};
  for (const Row& row : rows) {
    TypeParam a;
    a.SetSize(row.size);
    ASSERT_EQ(a.getAllocatedSize(), row.size);  // the first allocation is exact
    a.Add(val<TypeParam>(1));
    EXPECT_EQ(a.getAllocatedSize(), row.grownCapacity) << "size " << row.size;
    EXPECT_EQ(a.GetSize(), row.size + 1);
  }
}

TYPED_TEST(BufferArrayTest, SetGrowStepIsUsedByEveryLaterGrowth) {
  TypeParam a;
  a.SetSize(3, 16);
  EXPECT_EQ(a.getAllocatedSize(), 3);
  a.Add(val<TypeParam>(1));
  EXPECT_EQ(a.getAllocatedSize(), 19);
  a.SetSize(20);
  EXPECT_EQ(a.getAllocatedSize(), 35);
  a.SetSize(100, -1);  // beyond capacity + step: exactly the new size
  EXPECT_EQ(a.getAllocatedSize(), 100);
  a.SetSize(101, 0);  // back to the automatic step: 100 / 8
  EXPECT_EQ(a.getAllocatedSize(), 112);
}

TYPED_TEST(BufferArrayTest, SetSizeZeroFreesAndNewElementsAreZero) {
  TypeParam a;
  fill(a, {1, 2, 3, 4, 5});
  a.SetSize(2);
  EXPECT_EQ(a.getAllocatedSize(), 5);
  a.SetSize(4);  // within the capacity: the reopened elements are zero, not the old values
  EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 0, 0}));
  a.SetSize(9);  // beyond it: old elements kept, new ones zero
  EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 0, 0, 0, 0, 0, 0, 0}));
  a.SetSize(-3);  // a negative size changes nothing
  EXPECT_EQ(a.GetSize(), 9);
  a.SetSize(0);
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(a.getAllocatedSize(), 0);
  a.Add(val<TypeParam>(7));
  EXPECT_EQ(a.getAllocatedSize(), 1);
  a.RemoveAll();
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(a.GetUpperBound(), -1);
}

TYPED_TEST(BufferArrayTest, InsertAtValue) {
  struct Row {
    std::vector<int> before;
    int index, value, count;
    std::vector<int> after;
  };
  const Row rows[] = {
      {{}, 10, 7, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7}},  // past the end of an empty array
      {{1, 2, 3}, 0, 9, 2, {9, 9, 1, 2, 3}},
      {{1, 2, 3}, 1, 9, 1, {1, 9, 2, 3}},
      {{1, 2, 3}, 3, 9, 2, {1, 2, 3, 9, 9}},  // at the end: an append
      {{1, 2, 3}, 5, 9, 1, {1, 2, 3, 0, 0, 9}},
      {{1, 2, 3}, 1, 9, 0, {1, 2, 3}},
      {{1, 2, 3}, -1, 9, 1, {1, 2, 3}},  // invalid: unchanged
      {{1, 2, 3}, 1, 9, -2, {1, 2, 3}},
  };
  for (const Row& row : rows) {
    TypeParam a;
    for (int v : row.before) a.Add(val<TypeParam>(v));
    a.InsertAt(row.index, val<TypeParam>(row.value), row.count);
    EXPECT_EQ(contents(a), row.after) << "insert at " << row.index << " count " << row.count;
  }
}

TYPED_TEST(BufferArrayTest, InsertAtArray) {
  TypeParam a, b, empty;
  fill(a, {1, 2, 3});
  fill(b, {7, 8});
  a.InsertAt(1, &b);
  EXPECT_EQ(contents(a), (std::vector<int>{1, 7, 8, 2, 3}));
  a.InsertAt(0, &empty);
  a.InsertAt(0, static_cast<TypeParam*>(nullptr));
  EXPECT_EQ(contents(a), (std::vector<int>{1, 7, 8, 2, 3}));
  a.InsertAt(7, &b);  // past the end: zeros in between
  EXPECT_EQ(contents(a), (std::vector<int>{1, 7, 8, 2, 3, 0, 0, 7, 8}));
  b.InsertAt(1, &b);  // into itself: the original elements, not the moved ones
  EXPECT_EQ(contents(b), (std::vector<int>{7, 7, 8, 8}));
}

TYPED_TEST(BufferArrayTest, RemoveAtKeepsCapacity) {
  struct Row {
    int index, count;
    std::vector<int> after;
  };
  const Row rows[] = {
      {0, 1, {2, 3, 4, 5}},     {2, 2, {1, 2, 5}},
      {4, 1, {1, 2, 3, 4}},     {0, 5, {}},
      {3, 3, {1, 2, 3, 4, 5}},  {-1, 1, {1, 2, 3, 4, 5}},
      {1, -1, {1, 2, 3, 4, 5}}, {5, 1, {1, 2, 3, 4, 5}},
      {1, 0, {1, 2, 3, 4, 5}},
  };
  for (const Row& row : rows) {
    TypeParam a;
    fill(a, {1, 2, 3, 4, 5});
    a.RemoveAt(row.index, row.count);
    EXPECT_EQ(contents(a), row.after) << "remove at " << row.index << " count " << row.count;
    EXPECT_EQ(a.getAllocatedSize(), 5);
  }
}

TYPED_TEST(BufferArrayTest, FreeExtraFitsTheBufferToTheSize) {
  TypeParam a;
  fill(a, {1, 2, 3, 4, 5, 6});
  ASSERT_EQ(a.getAllocatedSize(), 9);
  a.FreeExtra();
  EXPECT_EQ(a.getAllocatedSize(), 6);
  EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  a.Add(val<TypeParam>(7));  // growth continues by the policy from the fitted buffer
  EXPECT_EQ(a.getAllocatedSize(), 10);
  a.RemoveAt(0, 7);
  a.FreeExtra();
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(a.getAllocatedSize(), 0);
}

TYPED_TEST(BufferArrayTest, CopyAndAppend) {
  TypeParam a, b, empty;
  fill(a, {1, 2, 3, 4});
  fill(b, {8, 9});
  a.Copy(b);
  EXPECT_EQ(contents(a), (std::vector<int>{8, 9}));
  EXPECT_EQ(a.getAllocatedSize(), 5);  // shrinking by Copy keeps the buffer
  a.Copy(a);
  EXPECT_EQ(contents(a), (std::vector<int>{8, 9}));
  EXPECT_EQ(a.Append(b), 2);
  EXPECT_EQ(contents(a), (std::vector<int>{8, 9, 8, 9}));
  EXPECT_EQ(a.Append(empty), 4);
  EXPECT_EQ(a.Append(a), 4);  // onto itself: the elements repeated
  EXPECT_EQ(contents(a), (std::vector<int>{8, 9, 8, 9, 8, 9, 8, 9}));
  a.Copy(empty);
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.GetData(), nullptr);
}

TYPED_TEST(BufferArrayTest, SetAtGrowAndElementAccess) {
  TypeParam a;
  a.SetAtGrow(3, val<TypeParam>(5));
  EXPECT_EQ(contents(a), (std::vector<int>{0, 0, 0, 5}));
  a.SetAtGrow(1, val<TypeParam>(6));
  a.SetAt(0, val<TypeParam>(4));
  a.ElementAt(2) = val<TypeParam>(3);
  a[3] = val<TypeParam>(2);
  a.SetAtGrow(-1, val<TypeParam>(9));
  EXPECT_EQ(contents(a), (std::vector<int>{4, 6, 3, 2}));
  EXPECT_EQ(a.GetCount(), 4);
  EXPECT_EQ(a.GetUpperBound(), 3);
  EXPECT_EQ(std::as_const(a)[1], val<TypeParam>(6));
}

// Sizes past INT_MAX cannot be held: the memory exception, before anything is allocated or
// changed, instead of a wrapped-around negative size.
TYPED_TEST(BufferArrayTest, SizesBeyondIntRaiseTheMemoryException) {
  TypeParam a, other;
  fill(a, {1, 2, 3});
  fill(other, {4});
  const std::function<void()> calls[] = {
      [&] { a.SetAtGrow(INT_MAX, val<TypeParam>(9)); },
      [&] { a.InsertAt(INT_MAX - 1, val<TypeParam>(9), 2); },
      [&] { a.InsertAt(1, val<TypeParam>(9), INT_MAX); },
      [&] { a.InsertAt(INT_MAX, &other); },
  };
  for (const auto& call : calls) {
    bool thrown = false;
    try {
      call();
    } catch (CMemoryException* e) {
      thrown = true;
      e->Delete();
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a.getAllocatedSize(), 5);
  }
}

TEST(ADWordArrayTest, EqualityComparesSizeAndElementsInOrder) {
  struct Row {
    std::vector<uint32_t> left, right;
    bool equal;
  };
  const Row rows[] = {
      {{}, {}, true},       {{1, 2}, {1, 2}, true}, {{1, 2}, {2, 1}, false},
      {{1}, {1, 0}, false}, {{}, {0}, false},       {{0xFFFFFFFFu}, {0xFFFFFFFFu}, true},
  };
  for (const Row& row : rows) {
    ADWordArray l, r;
    r.SetSize(0, 16);  // the grow step and capacity take no part
    for (uint32_t v : row.left) l.Add(v);
    for (uint32_t v : row.right) r.Add(v);
    EXPECT_EQ(l == r, row.equal);
    EXPECT_EQ(r == l, row.equal);
    EXPECT_EQ(l != r, !row.equal);
  }
  ADWordArray emptied;
  emptied.Add(1);
  emptied.RemoveAt(0);  // empty with a buffer still equals empty without one
  EXPECT_TRUE(emptied == ADWordArray());
}

// Counts live instances, to see which objects an AObArray deletes.
class Counted : public ARoot {
 public:
  explicit Counted(int* live) : m_live(live) { ++*m_live; }
  ~Counted() override { --*m_live; }

 private:
  int* m_live;
};

TEST(AObArrayTest, OwningArrayDeletesEachObjectOnceOnDestruction) {
  int live = 0;
  {
    AObArray owner(1);
    auto* shared = new Counted(&live);
    owner.Add(shared);
    owner.Add(new Counted(&live));
    owner.Add(nullptr);
    owner.Add(shared);  // the same object in two slots
    owner.SetAtGrow(6, new Counted(&live));
    EXPECT_EQ(live, 3);
  }
  EXPECT_EQ(live, 0);
}

TEST(AObArrayTest, OnlyTheOwningDestructorDeletes) {
  int live = 0;
  Counted kept(&live);
  {
    AObArray plain;  // not owning
    plain.Add(&kept);
  }
  EXPECT_EQ(live, 1);
  auto removed = std::make_unique<Counted>(&live);
  {
    AObArray owner(1);
    owner.Add(removed.get());
    owner.Add(removed.get());
    owner.RemoveAt(0);
    owner.SetAt(0, nullptr);
    owner.Add(removed.get());
    owner.RemoveAll();
    owner.SetSize(2);
  }
  EXPECT_EQ(live, 2);
}

TEST(BufferArrayRegistrationTest, NamesAndFreshInstances) {
  struct Row {
    const char16_t* name;
    ARoot* (*create)();
    const AString& (*stname)();
  };
  const Row rows[] = {
      {u"AByteArray", &AByteArray::stcreateInstance, &AByteArray::stgetClassName},
      {u"ADWordArray", &ADWordArray::stcreateInstance, &ADWordArray::stgetClassName},
      {u"APtrArray", &APtrArray::stcreateInstance, &APtrArray::stgetClassName},
      {u"AObArray", &AObArray::stcreateInstance, &AObArray::stgetClassName},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.stname(), row.name);
    std::unique_ptr<ARoot> made(row.create());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getClassName(), row.name);
    EXPECT_EQ(made->getVersion(), 60);
    EXPECT_EQ(made->getDisplayNameID(), 0u);
    EXPECT_EQ(made->getDisplayIconID(), 0u);
    std::unique_ptr<ARoot> again(made->createInstance());
    EXPECT_EQ(again->getClassName(), row.name);
  }
  // createInstance of a filled array gives an empty one; AObArray's does not own.
  int live = 0;
  AObArray owner(1);
  owner.Add(new Counted(&live));
  std::unique_ptr<ARoot> fresh(owner.createInstance());
  auto* freshArray = dynamic_cast<AObArray*>(fresh.get());
  ASSERT_NE(freshArray, nullptr);
  EXPECT_EQ(freshArray->GetSize(), 0);
  freshArray->Add(owner[0]);
  fresh.reset();
  EXPECT_EQ(live, 1);
}

}  // namespace

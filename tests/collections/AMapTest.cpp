// Tests of the hash maps AMapPtrToPtr and AMapWordToPtr: hashing, bucket order of iteration,
// entry blocks and their release, lookup and removal, table sizes, and a randomised comparison
// with std::unordered_map.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zrutil/collections/AMapPtrToPtr.h"
#include "zrutil/collections/AMapWordToPtr.h"

namespace {

// Values to store: small integers disguised as pointers (the maps never dereference them).
void* V(uintptr_t i) {
  return reinterpret_cast<void*>(i);
}

// Both hash maps behave alike; a key is built from an integer.
struct PtrMap {
  using Map = AMapPtrToPtr;
  using Key = void*;
  static Key key(uintptr_t v) { return reinterpret_cast<void*>(v); }
  static uintptr_t num(Key k) { return reinterpret_cast<uintptr_t>(k); }
};
struct WordMap {
  using Map = AMapWordToPtr;
  using Key = unsigned short;
  static Key key(uintptr_t v) { return static_cast<unsigned short>(v); }
  static uintptr_t num(Key k) { return k; }
};

template <class T>
class HashMapTest : public ::testing::Test {
 protected:
  using Map = typename T::Map;
  using Key = typename T::Key;

  // Keys in iteration order, as integers.
  static std::vector<uintptr_t> order(const Map& map) {
    std::vector<uintptr_t> keys;
    for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
      Key k{};
      void* v = nullptr;
      map.GetNextAssoc(pos, k, v);
      keys.push_back(T::num(k));
    }
    return keys;
  }
};
using MapTypes = ::testing::Types<PtrMap, WordMap>;
TYPED_TEST_SUITE(HashMapTest, MapTypes);

TYPED_TEST(HashMapTest, NewMapIsEmptyWithoutMemory) {
  typename TestFixture::Map map;
  EXPECT_EQ(map.GetHashTableSize(), 17u);
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_FALSE(map.HasHashTable());
  EXPECT_EQ(map.GetBlockCount(), 0);
  EXPECT_EQ(map.GetBlockSize(), 10);
}

// Buckets come out in index order, each from its newest entry. Keys >> 4 modulo the table size:
// 0x10, 0x120 and 0x230 share bucket 1 of 17 (1, 18, 35); 0x0 to 0xF share bucket 0.
TYPED_TEST(HashMapTest, IterationRunsBucketByBucketNewestFirst) {
  struct Row {
    unsigned tableSize;
    std::vector<uintptr_t> inserted;
    std::vector<uintptr_t> expected;
  };
  const Row rows[] = {
      {17, {0x120, 0x10}, {0x10, 0x120}},
      {17, {0x10, 0x120}, {0x120, 0x10}},
      {17, {0x20, 0x120, 0x0, 0x230, 0x10, 0xF}, {0xF, 0x0, 0x10, 0x230, 0x120, 0x20}},
      {17, {0x100, 0x1F0, 0x30}, {0x30, 0x1F0, 0x100}},  // buckets 16, 14, 3
      {5, {0x40, 0x10, 0x60, 0x00}, {0x00, 0x60, 0x10, 0x40}},
      {1, {0x1, 0x2222, 0x5555}, {0x5555, 0x2222, 0x1}},
  };
  for (const Row& row : rows) {
    typename TestFixture::Map map;
    map.InitHashTable(row.tableSize, 0);
    for (uintptr_t k : row.inserted) map[TypeParam::key(k)] = V(k + 1);
    EXPECT_EQ(TestFixture::order(map), row.expected) << "table size " << row.tableSize;
  }
}

TYPED_TEST(HashMapTest, GetNextAssocReadsKeyAndValueAndEndsWithNull) {
  typename TestFixture::Map map;
  map[TypeParam::key(0x10)] = V(7);
  POSITION pos = map.GetStartPosition();
  EXPECT_EQ(pos, TestFixture::Map::BeforeStartPosition());
  typename TestFixture::Key key{};
  void* value = nullptr;
  map.GetNextAssoc(pos, key, value);
  EXPECT_EQ(TypeParam::num(key), 0x10u);
  EXPECT_EQ(value, V(7));
  EXPECT_EQ(pos, nullptr);
  // A null position reads nothing.
  map.GetNextAssoc(pos, key, value);
  EXPECT_EQ(TypeParam::num(key), 0x10u);
  EXPECT_EQ(value, V(7));
  EXPECT_EQ(pos, nullptr);
}

TYPED_TEST(HashMapTest, LookupInsertSetAndRemove) {
  typename TestFixture::Map map;
  const auto k1 = TypeParam::key(0x31);
  const auto k2 = TypeParam::key(0x32);  // same bucket as k1: lookups compare the full key
  void* v = V(99);
  EXPECT_EQ(map.Lookup(k1, v), 0);
  EXPECT_EQ(v, V(99)) << "a failed lookup leaves the value alone";
  EXPECT_EQ(map.RemoveKey(k1), 0);

  EXPECT_EQ(map[k1], nullptr) << "operator[] inserts a null value";
  EXPECT_EQ(map.GetCount(), 1);
  EXPECT_EQ(map.Lookup(k1, v), 1);
  EXPECT_EQ(v, nullptr);

  map.SetAt(k1, V(1));
  map.SetAt(k2, V(2));
  map.SetAt(k1, V(3));  // replaces, no new entry
  EXPECT_EQ(map.GetCount(), 2);
  EXPECT_EQ(map.Lookup(k1, v), 1);
  EXPECT_EQ(v, V(3));
  EXPECT_EQ(map.Lookup(k2, v), 1);
  EXPECT_EQ(v, V(2));

  EXPECT_EQ(map.RemoveKey(k1), 1);
  EXPECT_EQ(map.RemoveKey(k1), 0);
  EXPECT_EQ(map.GetCount(), 1);
  EXPECT_EQ(map.Lookup(k1, v), 0);
  EXPECT_EQ(map.Lookup(k2, v), 1);
  EXPECT_EQ(v, V(2));
}

// The reference operator[] returns stays valid while more entries (and blocks) are added.
TYPED_TEST(HashMapTest, ValueReferenceSurvivesGrowth) {
  typename TestFixture::Map map(2);
  void*& first = map[TypeParam::key(5)];
  for (uintptr_t k = 100; k < 200; ++k) map[TypeParam::key(k)] = V(k);
  first = V(55);
  void* v = nullptr;
  ASSERT_EQ(map.Lookup(TypeParam::key(5), v), 1);
  EXPECT_EQ(v, V(55));
}

// Entries come from blocks of the block size (below 1 counts as 1); removed entries are reused
// before a new block is taken; the last removal frees every block and the table.
TYPED_TEST(HashMapTest, BlocksGrowAndAreReleasedWhenEmptied) {
  struct Row {
    int blockSize;
    int inserts;
    int blocks;
  };
  const Row rows[] = {{1, 5, 5}, {3, 7, 3}, {10, 10, 1}, {10, 11, 2}, {0, 2, 2}, {-4, 3, 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "block size " << row.blockSize);
    typename TestFixture::Map map(row.blockSize);
    for (int i = 0; i < row.inserts; ++i) map[TypeParam::key(0x10 * i + 1)];
    EXPECT_EQ(map.GetBlockCount(), row.blocks);
    // Removing one and inserting another reuses the freed entry.
    ASSERT_EQ(map.RemoveKey(TypeParam::key(1)), 1);
    map[TypeParam::key(0x7777)];
    EXPECT_EQ(map.GetBlockCount(), row.blocks);
    ASSERT_EQ(map.RemoveKey(TypeParam::key(0x7777)), 1);
    for (int i = 1; i < row.inserts; ++i) {
      EXPECT_EQ(map.GetBlockCount(), row.blocks);
      ASSERT_EQ(map.RemoveKey(TypeParam::key(0x10 * i + 1)), 1);
    }
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_EQ(map.GetBlockCount(), 0);
    EXPECT_FALSE(map.HasHashTable());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    // A new insertion allocates a table of the same size and one block.
    map[TypeParam::key(3)] = V(3);
    EXPECT_TRUE(map.HasHashTable());
    EXPECT_EQ(map.GetHashTableSize(), 17u);
    EXPECT_EQ(map.GetBlockCount(), 1);
  }
}

TYPED_TEST(HashMapTest, InitHashTableAndRemoveAllKeepTheSize) {
  typename TestFixture::Map map;
  map.InitHashTable(101, 0);
  EXPECT_EQ(map.GetHashTableSize(), 101u);
  EXPECT_FALSE(map.HasHashTable()) << "allocated at the next insertion";
  map[TypeParam::key(0x650)] = V(1);  // 0x65 = 101: bucket 0 of 101
  EXPECT_TRUE(map.HasHashTable());
  map[TypeParam::key(0x10)] = V(2);  // bucket 1
  EXPECT_EQ(TestFixture::order(map), (std::vector<uintptr_t>{0x650, 0x10}));
  map.RemoveAll();
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(map.GetBlockCount(), 0);
  EXPECT_FALSE(map.HasHashTable());
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  EXPECT_EQ(map.GetHashTableSize(), 101u);

  map.InitHashTable(7, 1);
  EXPECT_TRUE(map.HasHashTable());
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(map.GetStartPosition(), nullptr);
}

// Resizing a map that holds entries keeps every entry reachable, and a size of 0 (which would
// divide by zero) counts as 1.
TYPED_TEST(HashMapTest, InitHashTableOnFilledMapKeepsEntries) {
  for (unsigned size : {0u, 1u, 5u, 17u, 64u}) {
    SCOPED_TRACE(::testing::Message() << "new size " << size);
    typename TestFixture::Map map(3);
    for (uintptr_t k = 0; k < 40; ++k) map[TypeParam::key(k * 0x13)] = V(k + 1);
    map.InitHashTable(size, 0);
    EXPECT_EQ(map.GetHashTableSize(), size == 0 ? 1u : size);
    EXPECT_EQ(map.GetCount(), 40);
    for (uintptr_t k = 0; k < 40; ++k) {
      void* v = nullptr;
      ASSERT_EQ(map.Lookup(TypeParam::key(k * 0x13), v), 1) << k;
      EXPECT_EQ(v, V(k + 1));
    }
    EXPECT_EQ(TestFixture::order(map).size(), 40u);
  }
  // Keys that share a bucket before and after keep their newest-first order.
  typename TestFixture::Map map;
  map[TypeParam::key(0x10)];
  map[TypeParam::key(0x120)];
  map.InitHashTable(1, 0);
  EXPECT_EQ(TestFixture::order(map), (std::vector<uintptr_t>{0x120, 0x10}));
}

// Random inserts and removals against std::unordered_map; iteration visits every entry once.
TYPED_TEST(HashMapTest, AgreesWithUnorderedMap) {
  typename TestFixture::Map map(4);
  std::unordered_map<uintptr_t, void*> reference;
  std::mt19937 rng(17);
  for (int step = 0; step < 5000; ++step) {
    const uintptr_t k = rng() % 600;
    if (rng() % 3 == 0) {
      EXPECT_EQ(map.RemoveKey(TypeParam::key(k)), reference.erase(k) ? 1 : 0);
    } else {
      map[TypeParam::key(k)] = V(step);
      reference[k] = V(step);
    }
    ASSERT_EQ(map.GetCount(), static_cast<int>(reference.size()));
  }
  std::unordered_map<uintptr_t, void*> seen;
  for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
    typename TestFixture::Key k{};
    void* v = nullptr;
    map.GetNextAssoc(pos, k, v);
    EXPECT_TRUE(seen.emplace(TypeParam::num(k), v).second) << "visited twice: " << k;
  }
  EXPECT_EQ(seen, reference);
}

TEST(HashKeyTest, ShiftsTheKeyRightByFour) {
  const std::pair<unsigned short, uint64_t> words[] = {
      {0x0, 0}, {0xF, 0}, {0x10, 1}, {0x120, 0x12}, {0x8001, 0x800}, {0xFFFF, 0xFFF}};
  for (const auto& [key, hash] : words) EXPECT_EQ(AMapWordToPtr::HashKey(key), hash) << key;
  static_assert(std::is_same_v<decltype(AMapWordToPtr::HashKey(0)), uint64_t>);

  // Pointer keys hash their low 32 bits only.
  const std::pair<uintptr_t, unsigned> pointers[] = {{0x0, 0},
                                                     {0x1F, 1},
                                                     {0x120, 0x12},
                                                     {0x1234567890, 0x3456789},
                                                     {0x700000000010, 1},
                                                     {~uintptr_t{0}, 0x0FFFFFFF}};
  for (const auto& [key, hash] : pointers) EXPECT_EQ(AMapPtrToPtr::HashKey(V(key)), hash) << key;
  static_assert(std::is_same_v<decltype(AMapPtrToPtr::HashKey(nullptr)), unsigned int>);
}

// Pointers that agree in their low 32 bits share a bucket but stay distinct keys.
TEST(AMapPtrToPtrTest, KeysDifferingAboveBit31AreDistinct) {
  AMapPtrToPtr map;
  map[V(0x10)] = V(1);
  map[V(0x500000000010)] = V(2);
  EXPECT_EQ(map.GetCount(), 2);
  EXPECT_EQ(map.GetValueAt(V(0x10)), V(1));
  EXPECT_EQ(map.GetValueAt(V(0x500000000010)), V(2));
  EXPECT_EQ(map.GetValueAt(V(0x20)), nullptr);
  EXPECT_EQ(map.GetValueAt(nullptr), nullptr);
  map[nullptr] = V(3);  // a null key is an ordinary key
  EXPECT_EQ(map.GetValueAt(nullptr), V(3));
}

TEST(HashMapRegistrationTest, NamesAndFreshInstances) {
  std::unique_ptr<ARoot> ptr(AMapPtrToPtr::stcreateInstance());
  std::unique_ptr<ARoot> word(AMapWordToPtr::stcreateInstance());
  ASSERT_NE(dynamic_cast<AMapPtrToPtr*>(ptr.get()), nullptr);
  ASSERT_NE(dynamic_cast<AMapWordToPtr*>(word.get()), nullptr);
  EXPECT_EQ(ptr->getClassName(), AString(u"AMapPtrToPtr"));
  EXPECT_EQ(word->getClassName(), AString(u"AMapWordToPtr"));
  EXPECT_EQ(AMapPtrToPtr::stgetClassName(), AString(u"AMapPtrToPtr"));
  EXPECT_EQ(AMapWordToPtr::stgetClassName(), AString(u"AMapWordToPtr"));
  EXPECT_EQ(ptr->getVersion(), 60);
  EXPECT_EQ(ptr->getDisplayNameID(), 0u);
  EXPECT_EQ(word->getDisplayIconID(), 0u);

  AMapPtrToPtr filled;
  filled[V(0x10)] = V(1);
  std::unique_ptr<ARoot> fresh(filled.createInstance());
  auto* map = dynamic_cast<AMapPtrToPtr*>(fresh.get());
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(map->IsEmpty());
  EXPECT_EQ(map->GetBlockSize(), 10);
  EXPECT_EQ(map->GetHashTableSize(), 17u);
}

}  // namespace

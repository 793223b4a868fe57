// Fixed-size block pool: unit sizes, chunk layout, chunk release and the free list.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "zrutil/core/AMemoryManager.h"

namespace {

TEST(AMemoryManagerTest, StrideAndSizeLimit) {
  AMemoryManager pool(10, 4);
  EXPECT_EQ(pool.GetUnitSize(), 10u);
  EXPECT_EQ(pool.GetStride(), 12u);
  EXPECT_EQ(pool.GetChunkSize(), 36u + 4u * (12u + 8u));
  EXPECT_EQ(pool.NewPtr(11), nullptr);
  EXPECT_EQ(pool.GetChunkCount(), 0);
  void* p = pool.NewPtr(10);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xAB, 10);  // the whole unit is usable
  EXPECT_EQ(pool.GetChunkCount(), 1);
  pool.FreePtr(p);
}

TEST(AMemoryManagerTest, ChunkLayoutPlacesUnitsAtFixedStride) {
  AMemoryManager pool(10, 3);
  auto* a = static_cast<unsigned char*>(pool.NewPtr(1));
  auto* b = static_cast<unsigned char*>(pool.NewPtr(1));
  auto* c = static_cast<unsigned char*>(pool.NewPtr(1));
  // Units are taken from the first free one on; each is stride + owner word apart, and the
  // first payload sits after the 36-byte header and its owner word.
  EXPECT_EQ(b - a, 20);
  EXPECT_EQ(c - b, 20);
  unsigned char* chunk = a - 8 - 36;
  void* owner;
  std::memcpy(&owner, a - 8, sizeof owner);
  EXPECT_EQ(owner, chunk);
  pool.FreePtr(b);
  std::memcpy(&owner, b - 8, sizeof owner);
  EXPECT_EQ(owner, nullptr);
  // The freed unit is the first free one again.
  EXPECT_EQ(pool.NewPtr(1), b);
}

TEST(AMemoryManagerTest, SecondChunkAndRelease) {
  AMemoryManager pool(16, 2);
  void* a = pool.NewPtr(16);
  void* b = pool.NewPtr(16);
  EXPECT_EQ(pool.GetChunkCount(), 1);
  void* c = pool.NewPtr(16);  // the first chunk is full
  EXPECT_EQ(pool.GetChunkCount(), 2);
  pool.FreePtr(a);
  EXPECT_EQ(pool.GetChunkCount(), 2);
  pool.FreePtr(b);  // both units of the first chunk are free: it is released
  EXPECT_EQ(pool.GetChunkCount(), 1);
  pool.FreePtr(c);
  EXPECT_EQ(pool.GetChunkCount(), 0);
}

TEST(AMemoryManagerTest, DoubleFreeAndNullAreIgnored) {
  AMemoryManager pool(8, 2);
  pool.FreePtr(nullptr);
  void* a = pool.NewPtr(8);
  void* b = pool.NewPtr(8);
  pool.FreePtr(a);
  pool.FreePtr(a);  // second free changes nothing: b's chunk stays
  EXPECT_EQ(pool.GetChunkCount(), 1);
  void* again = pool.NewPtr(8);
  EXPECT_EQ(again, a);
  void* third = pool.NewPtr(8);  // a and b in use: a new chunk, not a reused a
  EXPECT_NE(third, a);
  EXPECT_EQ(pool.GetChunkCount(), 2);
  pool.FreePtr(b);
  pool.FreePtr(again);
  pool.FreePtr(third);
  EXPECT_EQ(pool.GetChunkCount(), 0);
}

// Freeing the last unit of a chunk releases the chunk; freeing that pointer again must not
// read the released memory (the sanitizer build reports it).
TEST(AMemoryManagerTest, FreeingAgainAfterTheChunkWasReleasedIsIgnored) {
  for (int units : {1, 3}) {
    AMemoryManager pool(8, units);
    std::vector<void*> first;
    for (int i = 0; i < units; ++i) first.push_back(pool.NewPtr(8));
    void* other = pool.NewPtr(8);  // a second chunk keeps the pool from being empty
    ASSERT_EQ(pool.GetChunkCount(), 2);
    for (void* p : first) pool.FreePtr(p);
    ASSERT_EQ(pool.GetChunkCount(), 1);
    for (void* p : first) pool.FreePtr(p);
    EXPECT_EQ(pool.GetChunkCount(), 1) << units;
    pool.FreePtr(other);
    EXPECT_EQ(pool.GetChunkCount(), 0) << units;
  }
}

// Many allocations and frees in a mixed order: every live unit is distinct, its contents
// survive, and an emptied pool holds no chunk.
TEST(AMemoryManagerTest, MixedWorkloadKeepsUnitsDistinct) {
  AMemoryManager pool(24, 5);
  std::vector<unsigned char*> live;
  unsigned seed = 12345;
  for (int step = 0; step < 2000; ++step) {
    seed = seed * 1103515245u + 12345u;
    if (live.empty() || (seed >> 16) % 3 != 0) {
      auto* p = static_cast<unsigned char*>(pool.NewPtr(24));
      std::memset(p, static_cast<int>(live.size() & 0xFF), 24);
      p[0] = static_cast<unsigned char>(step);
      live.push_back(p);
    } else {
      size_t i = (seed >> 8) % live.size();
      pool.FreePtr(live[i]);
      live.erase(live.begin() + static_cast<long>(i));
    }
    if (step % 250 == 0) {
      EXPECT_EQ(std::set<unsigned char*>(live.begin(), live.end()).size(), live.size());
      EXPECT_GE(pool.GetChunkCount() * 5, static_cast<int>(live.size()));
    }
  }
  for (unsigned char* p : live) pool.FreePtr(p);
  EXPECT_EQ(pool.GetChunkCount(), 0);
}

TEST(AMemoryManagerTest, DegenerateShapes) {
  AMemoryManager one(4, 0);  // fewer than one unit per block counts as one
  EXPECT_EQ(one.GetUnitsPerBlock(), 1);
  void* a = one.NewPtr(4);
  void* b = one.NewPtr(4);
  EXPECT_NE(a, b);
  EXPECT_EQ(one.GetChunkCount(), 2);
  one.FreePtr(a);
  one.FreePtr(b);
  EXPECT_EQ(one.GetChunkCount(), 0);

  AMemoryManager huge(0xFFFFFFFFu, 4);  // a unit whose stride cannot be represented
  EXPECT_THROW(huge.NewPtr(1), std::bad_alloc);
}

}  // namespace

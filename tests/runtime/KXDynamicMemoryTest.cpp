// The growable byte buffer: steps of the grow size, refused sizes, copies with their own buffer.
#include "zrutil/runtime/KXDynamicMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string contents(KXDynamicMemory& m) {
  return m.GetSize() == 0 ? "" : std::string(reinterpret_cast<char*>(m.GetData(0)), m.GetSize());
}

TEST(KXDynamicMemoryTest, CapacityGrowsInStepsOfTheGrowSize) {
  KXDynamicMemory m(10, 8);
  EXPECT_EQ(m.GetAllocSize(), 16u);
  EXPECT_EQ(m.GetSize(), 0u);
  const char twenty[] = "abcdefghijklmnopqrst";
  ASSERT_EQ(m.AppendData(twenty, 20), 0);
  EXPECT_EQ(m.GetAllocSize(), 24u);
  EXPECT_EQ(contents(m), twenty);
  ASSERT_EQ(m.AppendData("uvw", 3), 0);
  EXPECT_EQ(m.GetAllocSize(), 24u);  // still inside the step
  EXPECT_EQ(m.SetAllocSize(4), -1);  // below the size in use
  EXPECT_EQ(m.GetAllocSize(), 24u);
  EXPECT_EQ(m.SetAllocSize(33), 0);
  EXPECT_EQ(m.GetAllocSize(), 40u);
  EXPECT_EQ(contents(m), "abcdefghijklmnopqrstuvw");

  EXPECT_EQ(m.SetGrowSize(0), -1);
  EXPECT_EQ(m.GetGrowSize(), 8u);
  EXPECT_EQ(m.SetGrowSize(100), 0);  // the capacity is recomputed
  EXPECT_EQ(m.GetAllocSize(), 100u);
  EXPECT_EQ(contents(m), "abcdefghijklmnopqrstuvw");

  m.Erase();
  EXPECT_EQ(m.GetSize(), 0u);
  EXPECT_EQ(m.GetAllocSize(), 100u);
}

TEST(KXDynamicMemoryTest, RefusedSizesKeepTheBuffer) {
  KXDynamicMemory m(0, 8);
  EXPECT_EQ(m.GetData(0), nullptr);
  EXPECT_EQ(m.SetGrowSize(16), 0);  // nothing allocated: nothing to recompute
  EXPECT_EQ(m.GetAllocSize(), 0u);
  ASSERT_EQ(m.AppendData("xy", 2), 0);
  EXPECT_EQ(m.GetAllocSize(), 16u);
  EXPECT_EQ(m.SetAllocSize(0xFFFFFFFFu), -1);  // rounds past 4 GiB
  EXPECT_EQ(m.AppendData("z", 0xFFFFFFFFu), -1);
  EXPECT_EQ(m.AppendData(nullptr, 1), -1);
  EXPECT_EQ(m.AppendData(nullptr, 0), 0);
  EXPECT_EQ(contents(m), "xy");
  EXPECT_EQ(m.GetData(16), m.GetData(0) + 16);  // the end of the buffer
  EXPECT_EQ(m.GetData(17), nullptr);

  // A size written through GetData stays within the buffer, so appends copy only what is there.
  std::memcpy(m.GetData(2), "abc", 3);
  m.SetSize(5);
  EXPECT_EQ(contents(m), "xyabc");
  m.SetSize(1000);
  EXPECT_EQ(m.GetSize(), 16u);
  ASSERT_EQ(m.AppendData("!", 1), 0);
  EXPECT_EQ(m.GetSize(), 17u);
  EXPECT_EQ(m.GetAllocSize(), 32u);

  KXDynamicMemory noStep(5, 0);  // a grow size of 0 is taken as 1
  EXPECT_EQ(noStep.GetGrowSize(), 1u);
  EXPECT_EQ(noStep.GetAllocSize(), 5u);
}

TEST(KXDynamicMemoryTest, CopiesHaveTheirOwnBuffer) {
  KXDynamicMemory a(0, 4);
  a.AppendData("hello", 5);
  KXDynamicMemory b(a);
  EXPECT_NE(b.GetData(0), a.GetData(0));
  EXPECT_EQ(contents(b), "hello");
  EXPECT_EQ(b.GetAllocSize(), 8u);
  b.GetData(0)[0] = 'J';
  EXPECT_EQ(contents(a), "hello");

  KXDynamicMemory c(100, 1);
  c = a;
  EXPECT_EQ(contents(c), "hello");
  EXPECT_EQ(c.GetGrowSize(), 4u);
  EXPECT_NE(c.GetData(0), a.GetData(0));
  c = c;
  EXPECT_EQ(contents(c), "hello");
  KXDynamicMemory empty(0, 2);
  c = empty;
  EXPECT_EQ(c.GetData(0), nullptr);
  EXPECT_EQ(c.GetSize(), 0u);
}

}  // namespace

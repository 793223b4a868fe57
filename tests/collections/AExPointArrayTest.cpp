// Tests of AExPointArray: capacity doubling one point at a time and when appending an array,
// offsets, copies and the kept buffers of clearContents.
#include <gtest/gtest.h>

#include <vector>

#include "zrutil/collections/AExPointArray.h"

namespace {

// Appends n points with x = base+i, y = -(base+i) and type byte base+i, so every point and its
// type show where it came from after a growth or an append.
void addRun(AExPointArray& a, int n, int base = 0) {
  for (int i = 0; i < n; ++i)
    a.addPoint(POINT{base + i, -(base + i)}, static_cast<unsigned char>(base + i));
}

// Checks n points from index `from` against the pattern that addRun wrote from `base`, reading the
// type array alongside the coordinates so that both parallel buffers are shown to keep step.
void expectRun(const AExPointArray& a, int from, int n, int base) {
  for (int i = 0; i < n; ++i) {
    POINT p = a[from + i];
    ASSERT_EQ(p.x, base + i);
    ASSERT_EQ(p.y, -(base + i));
    ASSERT_EQ(a.getTypes()[from + i], static_cast<unsigned char>(base + i));
  }
}

TEST(AExPointArrayTest, CapacityDoublesWhenFull) {
  struct Row {
    int initial, points, capacity;
  };
  // Traced: initial 3 holds three points and doubles to 6 at the fourth; initial 1 doubles 1→2→4→8
  // over five points; 0 and -5 start at 1, so three points end at 4 and two at 2.
  const Row rows[] = {{32, 32, 32}, {32, 33, 64}, {32, 65, 128},
                      {1, 5, 8},    {3, 4, 6},    {0, 3, 4},  // a capacity below 1 is taken as 1
                      {-5, 2, 2}};
  for (const Row& row : rows) {
    AExPointArray a(row.initial);
    addRun(a, row.points);
    EXPECT_EQ(a.getSize(), row.points);
    EXPECT_EQ(a.getCapacity(), row.capacity) << row.initial << " + " << row.points;
    expectRun(a, 0, row.points, 0);
  }
  EXPECT_EQ(AExPointArray().getCapacity(), 32);
}

TEST(AExPointArrayTest, AppendingDoublesUntilTheCapacityExceedsTheCount) {
  struct Row {
    int capacity, count, otherCount, grownCapacity;
  };
  // Row 3: 30 + 70 = 100 points, so capacity 32 doubles to 64 and then to 128, the first value
  // above 100; row 4 appends nothing and keeps 4.
  const Row rows[] = {
      {32, 10, 10, 32},  // 20 < 32: no reallocation
      {32, 16, 16, 64},  // 32 is not less than 32: doubled
      {32, 30, 70, 128},
      {4, 0, 0, 4},
  };
  for (const Row& row : rows) {
    AExPointArray a(row.capacity), other(8);
    addRun(a, row.count);
    addRun(other, row.otherCount, 100);
    a.addPoint(other);
    EXPECT_EQ(a.getSize(), row.count + row.otherCount);
    EXPECT_EQ(a.getCapacity(), row.grownCapacity);
    expectRun(a, 0, row.count, 0);
    expectRun(a, row.count, row.otherCount, 100);
  }
  AExPointArray self(4);
  addRun(self, 3);
  // Three points plus three more make 6; capacity 4 is not above 6, so it doubles to 8.
  self.addPoint(self);  // onto itself: the points repeated
  EXPECT_EQ(self.getSize(), 6);
  EXPECT_EQ(self.getCapacity(), 8);
  expectRun(self, 0, 3, 0);
  expectRun(self, 3, 3, 0);
}

TEST(AExPointArrayTest, AddingAPointOfTheArrayItselfWhileItGrows) {
  AExPointArray a(2);
  addRun(a, 2, 40);
  // The new point must equal the old first point (40, -40) even though adding it doubles the
  // capacity from 2 to 4.
  a.addPoint(a.getPoint(0), 9);  // the reference points into the buffer that moves
  EXPECT_EQ(a.getCapacity(), 4);
  EXPECT_EQ(a[2].x, 40);
  EXPECT_EQ(a[2].y, -40);
}

TEST(AExPointArrayTest, OffsetSetAndClear) {
  AExPointArray a(4);
  addRun(a, 3, 1);
  a.offsetPoints(POINT{10, -10});
  EXPECT_EQ(a[0].x, 11);
  EXPECT_EQ(a[2].y, -13);
  a.setPoint(1, POINT{7, 8});
  a[2].x = 5;
  EXPECT_EQ(a.getPoint(1).y, 8);
  EXPECT_EQ(a.getData()[2].x, 5);
  a.offsetPoints(POINT{0, 0});
  EXPECT_EQ(a[0].x, 11);
  // Address taken before clearing, then compared after the next add, to show that no new buffer
  // was allocated.
  POINT* buffer = a.getData();
  a.clearContents();
  EXPECT_EQ(a.getSize(), 0);
  EXPECT_EQ(a.getCapacity(), 4);
  a.addPoint(POINT{1, 2}, 3);
  EXPECT_EQ(a.getData(), buffer);  // the buffers are kept
}

TEST(AExPointArrayTest, CopiesOwnTheirBuffers) {
  AExPointArray a(2);
  addRun(a, 3, 5);
  // The source grew 2→4 for its third point; the copy takes that capacity but a buffer of its own.
  AExPointArray copy(a);
  EXPECT_EQ(copy.getCapacity(), 4);
  EXPECT_NE(copy.getData(), a.getData());
  expectRun(copy, 0, 3, 5);
  AExPointArray assigned(64);
  addRun(assigned, 40);
  // Assignment drops the target's 64 capacity and takes the source's 4.
  assigned = a;
  EXPECT_EQ(assigned.getCapacity(), 4);
  EXPECT_EQ(assigned.getSize(), 3);
  expectRun(assigned, 0, 3, 5);
  AExPointArray& alias = assigned;
  assigned = alias;  // onto itself: unchanged
  expectRun(assigned, 0, 3, 5);
  // Writing into the copy's point and type, then rechecking the source, shows that the two share
  // no storage.
  copy.setPoint(0, POINT{0, 0});
  copy.getTypes()[0] = 0;
  expectRun(a, 0, 3, 5);
}

}  // namespace

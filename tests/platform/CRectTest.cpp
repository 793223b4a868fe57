// Tests of CRect: size and emptiness (swapped edges, edges at the ends of the 32-bit range), which
// points lie inside, moving and growing, and a CRect passed where a RECT or a pointer to one is
// taken, and compared with a RECT.
#include "zrutil/platform/win/CRect.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct SizeCase {
  CRect rect;
  int width;
  int height;
  BOOL empty;
};

TEST(CRectTest, SizeAndEmptiness) {
  const SizeCase cases[] = {
      {CRect(), 0, 0, TRUE},
      {CRect(10, 20, 30, 60), 20, 40, FALSE},
      {CRect(5, 5, 5, 9), 0, 4, TRUE},                // no width
      {CRect(30, 40, 10, 20), -20, -20, TRUE},        // swapped edges
      {CRect(INT_MIN, 0, INT_MAX, 1), -1, 1, FALSE},  // the width wraps; the edges are in order
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right
                                    << "," << c.rect.bottom);
    EXPECT_EQ(c.rect.Width(), c.width);
    EXPECT_EQ(c.rect.Height(), c.height);
    EXPECT_EQ(c.rect.IsRectEmpty(), c.empty);
  }
}

TEST(CRectTest, LeftAndTopEdgesAreInsideRightAndBottomOutside) {
  const CRect r(10, 20, 30, 40);
  const struct {
    POINT p;
    BOOL inside;
  } cases[] = {
      {{10, 20}, TRUE},  {{29, 39}, TRUE}, {{20, 30}, TRUE},  {{30, 30}, FALSE},
      {{20, 40}, FALSE}, {{9, 30}, FALSE}, {{20, 19}, FALSE}, {{30, 40}, FALSE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(r.PtInRect(c.p), c.inside) << c.p.x << "," << c.p.y;
  }
  EXPECT_FALSE(CRect(30, 40, 10, 20).PtInRect(POINT{20, 30})) << "swapped edges hold nothing";
}

TEST(CRectTest, MovesAndGrowsAndStandsInForARect) {
  CRect r(10, 20, 30, 40);
  r.OffsetRect(5, -5);
  EXPECT_EQ(r, CRect(15, 15, 35, 35));
  r.InflateRect(2, 3);
  EXPECT_EQ(r, CRect(13, 12, 37, 38));
  r.DeflateRect(12, 3);
  EXPECT_EQ(r, CRect(25, 15, 25, 35));
  EXPECT_TRUE(r.IsRectEmpty());
  r.SetRectEmpty();
  EXPECT_EQ(r, CRect());

  // Where a RECT is taken: by reference, by pointer, through the pointer conversions.
  auto fill = [](RECT* out) { *out = RECT{1, 2, 3, 4}; };
  auto width = [](const RECT& in) { return in.right - in.left; };
  auto height = [](LPCRECT in) { return in->bottom - in->top; };
  CRect filled, byAddress;
  fill(filled);  // through operator LPRECT, as GetClientRect(rect) is written
  fill(&byAddress);
  EXPECT_EQ(filled, CRect(1, 2, 3, 4));
  EXPECT_EQ(byAddress, filled);
  filled.SetRect(0, 0, 7, 8);
  EXPECT_EQ(width(filled), 7);
  EXPECT_EQ(height(filled), 8);

  const RECT plain{0, 0, 7, 8};
  const CRect copy(plain);
  EXPECT_TRUE(copy == plain && plain == copy && !(copy != plain));
  const RECT taller{0, 0, 7, 9}, moved{1, 0, 7, 8};
  EXPECT_TRUE(copy != taller && moved != copy);
}

}  // namespace

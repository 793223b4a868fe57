// The histogram: spikes of the strip chart against the range (full above it, empty below it and
// for an empty range), the scale rule of Display and the spikes' heights in the painted picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>
#include <vector>

#include "zrutil/platform/win/CMemoryException.h"
#include "zrutil/ui/AHistogram.h"

namespace {

// Heights of the black spikes in each column of the control's picture.
std::vector<int> spikeHeights(AHistogram& h) {
  const QImage img = h.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  std::vector<int> heights(static_cast<size_t>(img.width()));
  for (int x = 0; x < img.width(); ++x) {
    for (int y = 0; y < img.height(); ++y) {
      if (img.pixel(x, y) == qRgb(0, 0, 0)) ++heights[static_cast<size_t>(x)];
    }
  }
  return heights;
}

TEST(AHistogramTest, SetPosDrawsFullAndEmptySpikesAndScrolls) {
  AHistogram h;
  ASSERT_TRUE(h.Create(0, RECT{0, 0, 100, 50}, nullptr, 1300, nullptr));
  h.SetRange(10, 20);
  EXPECT_EQ(h.GetColumnCount(), 100u) << "fed one value at a time it spans the client";
  EXPECT_EQ(h.SetPos(50), 0u);
  EXPECT_EQ(h.GetPos(), 20u) << "held to the range";
  EXPECT_EQ(h.SetPos(15), 20u);
  EXPECT_EQ(h.SetPos(3), 15u);
  EXPECT_EQ(h.GetPos(), 10u);
  std::vector<int> heights = spikeHeights(h);
  // Newest spike in the last column but one; each older one a column further left.
  EXPECT_EQ(heights[98], 0) << "below the range: empty";
  EXPECT_EQ(heights[97], 25) << "mid-range: half height";
  EXPECT_EQ(heights[96], 50) << "above the range: full height";
  EXPECT_EQ(heights[99], 0);

  h.SetRange(5, 5);  // an empty range: no division, an empty column
  h.SetPos(7);
  heights = spikeHeights(h);
  EXPECT_EQ(heights[98], 0);
  EXPECT_EQ(heights[95], 50) << "the full spike scrolled on";
}

TEST(AHistogramTest, DisplayScalesToFiveTwoHundredFiftySixthsOfTheTotal) {
  struct Case {
    const char* what;
    std::vector<unsigned> values;
    unsigned high;
  };
  std::vector<unsigned> oneLarge(256, 100);
  oneLarge[100] = 100000;
  const Case cases[] = {
      {"total below 256", {10, 20, 30}, 0},
      {"one large bin", oneLarge, (255 * 100 + 100000) / 256 * 5},
      {"the largest is smaller", std::vector<unsigned>(256, 1000), 1000},
  };
  for (const Case& k : cases) {
    AHistogram h;
    std::vector<unsigned> values = k.values;
    h.Display(values.data(), static_cast<unsigned>(values.size()));
    EXPECT_EQ(h.GetRangeLow(), 0u) << k.what;
    EXPECT_EQ(h.GetRangeHigh(), k.high) << k.what;
    EXPECT_EQ(h.GetColumnCount(), values.size()) << k.what;
  }
}

TEST(AHistogramTest, DisplayedSpikesReachThePredictedHeights) {
  AHistogram h;
  ASSERT_TRUE(h.Create(0, RECT{0, 0, 256, 100}, nullptr, 1301, nullptr));
  std::vector<unsigned> bins(256, 100);
  bins[100] = 100000;
  bins[200] = 1000;
  h.Display(bins.data(), 256);
  const std::vector<int> heights = spikeHeights(h);
  const unsigned high = h.GetRangeHigh();  // 2450 (see above)
  EXPECT_EQ(heights[99], 100) << "the large bin runs off the top";
  EXPECT_EQ(heights[199], static_cast<int>(1000.0f / high * 100)) << "bin 200 in column 199";
  EXPECT_EQ(heights[10], static_cast<int>(100.0f / high * 100));
  EXPECT_GT(heights[10], 0) << "the small bins keep a readable height";
  EXPECT_EQ(heights[255], 0) << "the last column stays empty";

  std::vector<unsigned> few{1, 2, 3};  // range high 0: every column empty, nothing divides by 0
  h.Display(few.data(), 3);
  for (int v : spikeHeights(h)) EXPECT_EQ(v, 0);
}

TEST(AHistogramTest, APictureTooLargeToMakeRaisesTheMemoryException) {
  AHistogram h;
  ASSERT_TRUE(h.Create(0, RECT{0, 0, 256, 100}, nullptr, 1302, nullptr));
  std::vector<unsigned> values(1u << 20, 7);  // a million columns 100 high: 400 MiB
  try {
    h.Display(values.data(), static_cast<unsigned>(values.size()));
    ADD_FAILURE() << "no exception";
  } catch (CMemoryException* e) {
    e->Delete();
  }
  std::vector<unsigned> bins(256, 300);
  h.Display(bins.data(), 256);  // still usable
  EXPECT_EQ(h.GetColumnCount(), 256u);
}

}  // namespace

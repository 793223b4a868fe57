// The range slider: its value arithmetic over the track, reversed ranges, related pointers,
// the track click, the parent's notification, real labels and the painted pointers.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QTest>
#include <QWidget>
#include <utility>
#include <vector>

#include "zrutil/ui/ASlider.h"

namespace {

// The slider's parent: records the notifications it gets.
class Parent : public CWnd {
 public:
  Parent() {
    auto* w = new QWidget;
    w->resize(240, 60);
    Attach(w, true);
    w->show();
  }
  std::vector<std::pair<WPARAM, LPARAM>> got;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == 1077) got.emplace_back(wParam, lParam);
    return 0;
  }
};

class Slider : public ASlider {
 public:
  using ASlider::labelText;
};

// 200 x 30: after a range is set the margin is 16, the track runs from 16 to 184 (W = 168).
class ASliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(slider.Create(RECT{0, 0, 200, 30}, &parent, 77));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.GetWidget()));
    slider.SetlRange(0, 100);
  }
  QWidget* widget() { return slider.GetWidget(); }
  // Drags from pointer `x`'s base to `to`.
  void drag(int x, int to) {
    QTest::mousePress(widget(), Qt::LeftButton, {}, QPoint(x, 26));
    QTest::mouseMove(widget(), QPoint(to, 26));
    QTest::mouseRelease(widget(), Qt::LeftButton, {}, QPoint(to, 26));
  }

  Parent parent;
  Slider slider;
};

TEST_F(ASliderTest, FiftyIsMidTrackAndRangesAreAscending) {
  EXPECT_EQ(slider.GetMargin(), 30 / 2 + 1);
  slider.SetlValue(1, 50);
  EXPECT_EQ(slider.GetPointerPos(1), 100);
  long v = -1;
  EXPECT_EQ(slider.GetlValue(1, v), 1);
  EXPECT_EQ(v, 50);
  EXPECT_EQ(slider.GetlValue(1, v, 200, 0), 1);
  EXPECT_EQ(v, 100) << "over a range given backwards";

  slider.SetlRange(100, 0);
  long low = 0, high = 0;
  slider.GetlRange(low, high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 100);

  double f = 7.5;
  EXPECT_EQ(slider.GetfValue(3, f), 0);
  EXPECT_EQ(f, 7.5);
  slider.SetlValue(2, 10);  // one pointer: pointer 2 is ignored
  EXPECT_EQ(slider.GetPointerPos(2), 16) << "resting at the track's left end";

  slider.SetPointer(5);
  slider.SetPointer(1);
  EXPECT_EQ(slider.GetTickCount(), 5);

  slider.SetfRange(0.5, 2.0);
  slider.SetfValue(1, 1.25);
  EXPECT_EQ(slider.GetPointerPos(1), 100);
  EXPECT_EQ(slider.GetfValue(1, f), 1);
  EXPECT_DOUBLE_EQ(f, 1.25);
}

TEST_F(ASliderTest, RelatedPointersStayInOrderAndMovesNotifyTheParent) {
  slider.SetHowMany(2);
  slider.SetlValue(1, 60);  // x 116
  slider.SetlValue(2, 40);  // x 83
  slider.SetRelated(1);
  drag(116, 50);  // pointer 1 to the left of pointer 2
  EXPECT_EQ(slider.GetPointerPos(1), 116) << "left where it was";
  EXPECT_TRUE(parent.got.empty()) << "nothing moved, nothing told";

  drag(116, 150);
  EXPECT_EQ(slider.GetPointerPos(1), 150);
  ASSERT_EQ(parent.got.size(), 1u);
  EXPECT_EQ(parent.got[0], std::make_pair(WPARAM{77}, LPARAM{1}));

  slider.SetRelated(0);
  drag(83, 170);  // unrelated: pointer 2 may pass pointer 1
  EXPECT_EQ(slider.GetPointerPos(2), 170);
  EXPECT_EQ(parent.got.back(), std::make_pair(WPARAM{77}, LPARAM{2}));

  // A click on the track away from the pointers: the nearer one jumps (pointer 2 on a tie).
  slider.SetlValue(1, 80);  // x 150
  slider.SetlValue(2, 20);  // x 49
  parent.got.clear();
  QTest::mouseClick(widget(), Qt::LeftButton, {}, QPoint(131, 5));
  EXPECT_EQ(slider.GetPointerPos(1), 131);
  QTest::mouseClick(widget(), Qt::LeftButton, {}, QPoint(90, 5));  // 41 from each
  EXPECT_EQ(slider.GetPointerPos(2), 90);
  ASSERT_EQ(parent.got.size(), 2u);
  EXPECT_EQ(parent.got[0].second, 1);
  EXPECT_EQ(parent.got[1].second, 2);
  QTest::mouseClick(widget(), Qt::LeftButton, {}, QPoint(8, 5));  // in the margin: nothing
  EXPECT_EQ(parent.got.size(), 2u);
}

TEST_F(ASliderTest, ThePictureShowsPointersAndRealLabels) {
  slider.SetHowMany(2);
  slider.SetlValue(1, 75);  // x 142
  slider.SetlValue(2, 25);  // x 58
  QImage img = widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(img.pixel(142, 25), qRgb(0, 0, 0)) << "pointer 1 filled black";
  EXPECT_EQ(img.pixel(58, 25), qRgb(255, 255, 255)) << "pointer 2 filled white";
  EXPECT_EQ(img.pixel(58, 29), qRgb(0, 0, 0)) << "with a black outline";
  EXPECT_NE(img.pixel(100, 25), qRgb(0, 0, 0)) << "between them the background";

  auto darkUnderEnds = [&] {
    const QImage shot = widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int dark = 0;
    for (int x = 6; x < 195; ++x) {  // under the ends, away from the pointer
      if (x > 30 && x < 170) continue;
      for (int y = 18; y < 30; ++y) dark += qGray(shot.pixel(x, y)) < 100;
    }
    return dark;
  };
  slider.SetHowMany(1);
  slider.SetfRange(0.5, 2.0);
  slider.SetfValue(1, 1.0);
  const int without = darkUnderEnds();
  slider.SetHasText(1);
  EXPECT_GT(darkUnderEnds(), without) << "the labels are drawn under the ends";
  EXPECT_EQ(slider.labelText(false), QStringLiteral("0.5"));
  EXPECT_EQ(slider.labelText(true), QStringLiteral("2.0"));
  slider.SetlRange(-5, 5);
  EXPECT_EQ(slider.labelText(false), QStringLiteral("-5"));
}

}  // namespace

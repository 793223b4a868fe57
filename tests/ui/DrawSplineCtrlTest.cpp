// The curve editor driven with Qt Test on a real widget: dragging points (neighbours, above and
// below the plot, fixed x), handles, adding and removing by double click with the beeps, undo,
// the curve-list operations, and the picture checked at the pixels the geometry predicts.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>
#include <memory>

#include "zrutil/curves/KXSplineCubic.h"
#include "zrutil/curves/KXSplineLine.h"
#include "zrutil/curves/KXSplineLineSmooth.h"
#include "zrutil/ui/DrawSplineCtrl.h"
#include "zrutil/ui/MessageBeep.h"

namespace {

// A plot of 400 x 200 pixels: the client is 26 + 400 + 13 wide and 26 + 200 + 26 high.
constexpr int kW = 400;
constexpr int kH = 200;
constexpr int kLeft = 26;
constexpr int kBottom = 226;

// Exposes the protected hit test and plot rectangle to the tests.
class Editor : public DrawSplineCtrl {
 public:
  using DrawSplineCtrl::GetViewportRect;
  using DrawSplineCtrl::HitTest;
};

QPoint client(double x, double y) {
  return QPoint(kLeft + static_cast<int>(kW * x), kBottom - static_cast<int>(kH * y));
}

std::vector<KXSplinePoint> points(std::initializer_list<std::pair<double, double>> xy) {
  std::vector<KXSplinePoint> v;
  for (auto [x, y] : xy) v.emplace_back(x, y, true, true);
  return v;
}

class DrawSplineCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor.Create(RECT{0, 0, kLeft + kW + 13, kBottom + 26}, nullptr, 1200);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget()));
    previousBeep = zr::ui::setBeepHandler([this](UINT) { ++beeps; });
  }
  void TearDown() override { zr::ui::setBeepHandler(previousBeep); }

  QWidget* widget() { return editor.GetWidget(); }
  KXSpline* add(KXSpline* curve, COLORREF colour = RGB(0, 0, 255), COLORREF fill = RGB(0, 200, 0)) {
    owned.emplace_back(curve);
    editor.AddSpline(curve, colour, RGB(255, 0, 0), fill, true);
    return curve;
  }
  void press(QPoint p) { QTest::mousePress(widget(), Qt::LeftButton, {}, p); }
  void move(QPoint p) { QTest::mouseMove(widget(), p); }
  void release(QPoint p) { QTest::mouseRelease(widget(), Qt::LeftButton, {}, p); }
  void doubleClick(QPoint p) { QTest::mouseDClick(widget(), Qt::LeftButton, {}, p); }
  QImage picture() { return widget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  Editor editor;
  std::vector<std::unique_ptr<KXSpline>> owned;  // host curves, outliving the editor's use
  int beeps = 0;
  zr::ui::BeepHandler previousBeep;
};

TEST_F(DrawSplineCtrlTest, ViewportIsTheClientLessTheMargins) {
  CRect plot;
  editor.GetViewportRect(plot, DrawSplineCtrl::kMargin, DrawSplineCtrl::kMargin);
  EXPECT_EQ(plot, CRect(kLeft, 26, kLeft + kW, kBottom));
  EXPECT_EQ(plot.Width(), kW);
  EXPECT_EQ(plot.Height(), kH);
  editor.GetViewportRect(plot, 10, 4);  // marginX left, half of it right; marginY top and bottom
  EXPECT_EQ(plot, CRect(10, 4, kLeft + kW + 13 - 5, kBottom + 26 - 4));
}

TEST_F(DrawSplineCtrlTest, DraggingKeepsThePointBetweenItsNeighboursAndInsideThePlot) {
  KXSpline* c = add(new KXSplineCubic(points({{0, 0}, {0.5, 0.5}, {1, 1}})));
  press(client(0.5, 0.5));
  EXPECT_TRUE(editor.HasUndo()) << "the drag saved an undo step";
  move(client(0.75, 0.5));
  EXPECT_DOUBLE_EQ(c->GetPoint(1)->x, 0.75);
  move(QPoint(kLeft + kW + 4, 126));  // past the right neighbour at x = 1
  EXPECT_DOUBLE_EQ(c->GetPoint(1)->x, 0.75) << "x stays at the last position between them";
  move(QPoint(kLeft + 100, 10));  // above the plot
  EXPECT_DOUBLE_EQ(c->GetPoint(1)->x, 0.25);
  EXPECT_DOUBLE_EQ(c->GetPoint(1)->y, 1.0);
  move(QPoint(kLeft + 100, kBottom + 15));  // below it
  EXPECT_DOUBLE_EQ(c->GetPoint(1)->y, 0.0);
  move(QPoint(kLeft - 10, kBottom + 15));  // past the left neighbour at x = 0
  EXPECT_DOUBLE_EQ(c->GetPoint(1)->x, 0.25);
  release(QPoint(kLeft - 10, kBottom + 15));
  EXPECT_NEAR(c->GetValue(0.25), 0.0, 1e-9) << "the curve was recalculated";

  editor.Undo();
  EXPECT_FALSE(editor.HasUndo());
  EXPECT_DOUBLE_EQ(c->GetPoint(1)->x, 0.5);
  EXPECT_DOUBLE_EQ(c->GetPoint(1)->y, 0.5);
}

TEST_F(DrawSplineCtrlTest, APointWithoutHorizontalMoveKeepsItsX) {
  std::vector<KXSplinePoint> pts = points({{0, 0}, {1, 1}});
  pts.insert(pts.begin() + 1, KXSplinePoint(0.5, 0.5, false, true));
  KXSpline* c = add(new KXSplineLine);
  c->SetPoints(pts);
  press(client(0.5, 0.5));
  move(client(0.6, 0.8));
  release(client(0.6, 0.8));
  EXPECT_DOUBLE_EQ(c->GetPoint(1)->x, 0.5);
  EXPECT_DOUBLE_EQ(c->GetPoint(1)->y, 0.8);
}

TEST_F(DrawSplineCtrlTest, DoubleClicksAddRemoveOrBeep) {
  KXSpline* c = add(new KXSplineLine);
  c->SetPoints(points({{0, 0}, {0.5, 0.5}, {1, 1}}));
  KXSpline* two = add(new KXSplineLine);
  two->SetPoints(points({{0, 0.8}, {1, 0.8}}));

  struct Case {
    const char* what;
    QPoint at;
    int beeps;
    int points;  // of c afterwards
  };
  const Case cases[] = {
      {"an end point", client(0, 0), 1, 3},
      {"the other end point", client(1, 1), 1, 3},
      {"a point of a two-point curve", client(0, 0.8), 1, 3},
      {"empty plot area", client(0.8, 0.2), 1, 3},
      {"on the curve: a point is added", client(0.75, 0.75) + QPoint(0, 2), 0, 4},
      {"a middle point: removed", client(0.5, 0.5), 0, 3},
  };
  for (const Case& k : cases) {
    beeps = 0;
    doubleClick(k.at);
    EXPECT_EQ(beeps, k.beeps) << k.what;
    EXPECT_EQ(c->GetPointsCount(), k.points) << k.what;
    EXPECT_EQ(two->GetPointsCount(), 2) << k.what;
  }
  // The added point was snapped onto the curve (the nearer of the columns by the click), and
  // the removal can be undone.
  std::vector<KXSplinePoint> now;
  c->GetPoints(now);
  EXPECT_DOUBLE_EQ(now[1].x, 299.0 / kW);
  EXPECT_DOUBLE_EQ(now[1].y, now[1].x);
  ASSERT_TRUE(editor.HasUndo());
  editor.Undo();
  EXPECT_EQ(c->GetPointsCount(), 4);
  EXPECT_FALSE(editor.HasUndo());
}

TEST_F(DrawSplineCtrlTest, DraggingAHandleSetsTheSmoothness) {
  auto* smooth = new KXSplineLineSmooth;
  add(smooth);
  smooth->SetPoints(points({{0, 0}, {0.5, 0.3}, {1, 1}}));
  editor.SetMouseSensivity(4);
  ControlPoint cp;
  ASSERT_TRUE(smooth->GetControlPointPosition(smooth->GetPoint(1), cp));
  KXSpline* curve = nullptr;
  KXSplinePoint* point = nullptr;
  ASSERT_EQ(editor.HitTest(static_cast<int>(kW * cp.handle.x), static_cast<int>(kH * cp.handle.y),
                           curve, point),
            3);
  press(client(cp.handle.x, cp.handle.y));
  move(client(cp.outer.x, cp.outer.y) + (client(cp.outer.x, cp.outer.y) - client(0.5, 0.3)));
  EXPECT_DOUBLE_EQ(smooth->GetPoint(1)->GetSmoothness(), 1.0) << "beyond the far end";
  move(client(cp.inner.x, cp.inner.y));
  EXPECT_NEAR(smooth->GetPoint(1)->GetSmoothness(), 0.0, 0.05);
  release(client(cp.inner.x, cp.inner.y));
  EXPECT_DOUBLE_EQ(smooth->GetPoint(1)->x, 0.5) << "the point itself stayed";
  EXPECT_DOUBLE_EQ(smooth->GetPoint(1)->y, 0.3);
}

TEST_F(DrawSplineCtrlTest, FilterSynchronizeInvertAndTypeChange) {
  struct Row {
    unsigned long data;  // channel << 16 | set
    double y;
  };
  const Row rows[] = {{0x00010001, 0.2}, {0x00020001, 0.4}, {0x00010002, 0.6}, {0x00030002, 0.8}};
  for (const Row& r : rows) {
    KXSpline* c = add(new KXSplineLine);
    c->SetPoints(points({{0, r.y}, {1, r.y}}));
    c->SetUserData(r.data);
  }
  struct Filter {
    unsigned long set;
    bool visible[4];
  };
  const Filter filters[] = {{1, {true, true, false, false}},
                            {2, {false, false, true, true}},
                            {7, {false, false, false, false}},
                            {0xFFFFFFFF, {true, true, true, true}}};
  for (const Filter& f : filters) {
    editor.FilterByUserData(f.set);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(editor.IsSplineVisible(i), f.visible[i]) << f.set << i;
  }

  // Set 1's curve of channel 1 gives its points to channel 1 of set 2; channel 3 has no source.
  editor.SynchronizeCurves(1);
  EXPECT_DOUBLE_EQ(editor.GetSpline(2)->GetPoint(0)->y, 0.2);
  EXPECT_DOUBLE_EQ(editor.GetSpline(3)->GetPoint(0)->y, 0.8);

  editor.InvertSplines();
  EXPECT_DOUBLE_EQ(editor.GetSpline(0)->GetPoint(1)->y, 0.8);
  EXPECT_DOUBLE_EQ(editor.GetSpline(3)->GetPoint(1)->y, 0.2);

  editor.SetCurveType(2);
  EXPECT_EQ(editor.GetCurveType(), 1);
  EXPECT_EQ(editor.GetSpline(0), owned[0].get()) << "no type 2: nothing changes";

  // The type change destroys the listed curves: the host lets go of them first.
  for (auto& c : owned) static_cast<void>(c.release());
  editor.SetCurveType(0);
  EXPECT_EQ(editor.GetCurveType(), 0);
  for (int i = 0; i < 4; ++i) {
    KXSpline* c = editor.GetSpline(i);
    ASSERT_NE(dynamic_cast<KXSplineLineSmooth*>(c), nullptr);
    EXPECT_EQ(c->GetUserData(), rows[i].data) << "the tag goes with the points";
    EXPECT_EQ(c->GetPointsCount(), 2);
  }
  editor.FilterByUserData(2);
  EXPECT_TRUE(editor.IsSplineVisible(2));
  EXPECT_FALSE(editor.IsSplineVisible(0));
  editor.SetCurveType(1);  // the control's own curves are replaced and freed (ASan: no leak)
  EXPECT_NE(dynamic_cast<KXSplineCubic*>(editor.GetSpline(0)), nullptr);
}

TEST_F(DrawSplineCtrlTest, ThePictureShowsCurveFillGridAndShade) {
  editor.SetGridStep(4);  // grid lines at plot x 100, 200, 300 and y 50, 100, 150
  const COLORREF blue = RGB(0, 0, 255);
  const COLORREF green = RGB(0, 200, 0);
  KXSpline* c = add(new KXSplineLine, blue, green);
  c->SetPoints(points({{0, 0.1}, {0.5, 0.6}, {1, 0.1}}));
  QImage img = picture();

  // The curve's colour where the geometry puts it: column i at bottom - (H - 1) * v - 1.
  for (int i : {37, 150, 333}) {
    const double v = c->GetValue(static_cast<double>(i) / kW);
    const int y = static_cast<int>(kBottom - (kH - 1) * v - 1);
    EXPECT_EQ(img.pixel(kLeft + i, y), qRgb(0, 0, 255)) << "column " << i;
    EXPECT_EQ(img.pixel(kLeft + i, y - 6), qRgb(255, 255, 255)) << "above the curve, column " << i;
  }
  // Under the curve the fill is blended at 150 of 255 over white...
  const QRgb blended = qRgb(105, (150 * 200 + 105 * 255 + 127) / 255, 105);
  EXPECT_EQ(img.pixel(kLeft + 150, kBottom - 20), blended);
  // ... and combined with the grid by AND, so a grid line shows through it.
  const QRgb grid = qRgb(150, 150, 150);
  EXPECT_EQ(img.pixel(kLeft + 200, kBottom - 20),
            qRgb(105 & 150, qGreen(blended) & 150, 105 & 150));
  EXPECT_EQ(img.pixel(kLeft + 200, kBottom - 190), grid) << "grid above the fill";

  editor.EnableFill(false);
  img = picture();
  EXPECT_EQ(img.pixel(kLeft + 150, kBottom - 20), qRgb(255, 255, 255));
  editor.EnableFill(true);

  // While the middle point is dragged, the plot left of its left neighbour is shaded.
  c->SetPoints(points({{0, 0.1}, {0.25, 0.1}, {0.5, 0.6}, {1, 0.1}}));
  press(client(0.5, 0.6));
  img = picture();
  release(client(0.5, 0.6));
  const QRgb before = blended;  // the fill under the curve there
  const auto darken = [](int v) { return (215 * v + 127) / 255; };
  EXPECT_EQ(img.pixel(kLeft + 40, kBottom - 5),
            qRgb(darken(qRed(before)), darken(qGreen(before)), darken(qBlue(before))));
  EXPECT_EQ(img.pixel(kLeft + 150, kBottom - 5), blended) << "between the neighbours: no shade";
}

}  // namespace

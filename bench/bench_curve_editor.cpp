// The curve editor's frame: a paint at 800 x 600 with 4 visible cubic curves of 20 points and
// the fill on, and a drag step (pointer move, the curve's recalculation, the repaint). The
// near-limit is a bare QPainter drawing the same frame, grid, fills (blended at 150 of 255) and
// polylines into a QImage of the same size, from curve columns computed beforehand, and for the
// drag step the same with the shade either side of the dragged point's neighbours. After the
// runs a table gives milliseconds per frame and the ratio to the near-limit (target: at most 2,
// and a drag step within a 120 Hz pointer's 8.3 ms).
//
//   bench_curve_editor --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "BenchTimes.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "zrutil/curves/KXSplineCubic.h"
#include "zrutil/ui/DrawSplineCtrl.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kCurves = 4;
constexpr int kPoints = 20;
constexpr double kTargetRatio = 2.0;
constexpr double kPointerFrameMs = 1000.0 / 120;

const COLORREF kColours[kCurves] = {RGB(0, 160, 230), RGB(220, 0, 140), RGB(230, 200, 0),
                                    RGB(40, 40, 40)};

std::vector<KXSplinePoint> curvePoints(int c) {
  std::vector<KXSplinePoint> pts;
  for (int i = 0; i < kPoints; ++i) {
    const double x = static_cast<double>(i) / (kPoints - 1);
    const double y = x * (0.5 + 0.12 * c) + 0.04 * std::sin(7.0 * x + c);
    pts.emplace_back(x, std::fmin(1.0, std::fmax(0.0, y)), true, true);
  }
  return pts;
}

COLORREF fillOf(COLORREF c) {
  return RGB(255 - (255 - GetRValue(c)) / 3, 255 - (255 - GetGValue(c)) / 3,
             255 - (255 - GetBValue(c)) / 3);
}

// The editor with its paint and mouse handlers in reach.
class Editor : public DrawSplineCtrl {
 public:
  Editor() {
    GetWidget()->resize(kWidth, kHeight);
    for (int c = 0; c < kCurves; ++c) {
      curves.push_back(std::make_unique<KXSplineCubic>(curvePoints(c)));
      KXSpline* curve = curves.back().get();
      AddSpline(curve, kColours[c], kColours[c], fillOf(kColours[c]), true);
    }
  }
  ~Editor() override { ResetAllData(); }
  void paint(QImage& target) {
    QPainter painter(&target);
    OnPaint(painter);
  }
  // The client position of point `i` of curve 0.
  POINT at(int i) {
    const KXSplinePoint* p = curves[0]->GetPoint(i);
    const int w = kWidth - kMargin - kMargin / 2, h = kHeight - 2 * kMargin;
    return POINT{kMargin + static_cast<int>(w * p->x), kMargin + h - static_cast<int>(h * p->y)};
  }
  void down(POINT p) { OnLButtonDown(MK_LBUTTON, p); }
  void move(POINT p) { OnMouseMove(MK_LBUTTON, p); }

  std::vector<std::unique_ptr<KXSplineCubic>> curves;
};

void EditorPaint(benchmark::State& state) {
  Editor editor;
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    editor.paint(target);
    benchmark::DoNotOptimize(target.constBits());
  }
}

void EditorDragStep(benchmark::State& state) {
  Editor editor;
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  POINT p = editor.at(10);
  editor.down(p);
  int step = 0;
  for (auto _ : state) {
    p.y += (step++ & 8) ? 1 : -1;  // up and down a few pixels
    editor.move(p);
    editor.paint(target);
    benchmark::DoNotOptimize(target.constBits());
  }
}

// The near-limit: the same picture's grid, fills and polylines drawn straight with QPainter.
struct Plain {
  QRect plot{26, 26, kWidth - 26 - 13, kHeight - 52};
  std::vector<QPolygon> lines;
  std::vector<QPolygon> areas;

  Plain() {
    const int w = plot.width(), h = plot.height();
    for (int c = 0; c < kCurves; ++c) {
      KXSplineCubic curve(curvePoints(c));
      QPolygon line, area;
      area << QPoint(plot.left(), plot.bottom());
      for (int i = 0; i <= w; ++i) {
        const double v = curve.GetValue(static_cast<double>(i) / w);
        line << QPoint(plot.left() + i, static_cast<int>(plot.top() + h - (h - 1) * v - 1));
        area << QPoint(plot.left() + i, static_cast<int>(plot.top() + h - v * h));
      }
      area << QPoint(plot.left() + w, plot.bottom());
      lines.push_back(line);
      areas.push_back(area);
    }
  }

  // `shade`: darken left of x = 9/19 and right of x = 11/19 (the neighbours of point 10).
  void draw(QImage& target, bool shade = false) {
    QPainter p(&target);
    p.fillRect(target.rect(), Qt::white);
    p.setPen(QColor(150, 150, 150));
    p.drawRect(0, 0, kWidth - 1, kHeight - 1);
    p.drawRect(plot.adjusted(0, 0, -1, -1));
    for (int i = 1; i < 20; ++i) {
      const int x = plot.left() + i * plot.width() / 20, y = plot.top() + i * plot.height() / 20;
      p.drawLine(x, plot.top() + 1, x, plot.bottom() - 1);
      p.drawLine(plot.left() + 1, y, plot.right() - 1, y);
    }
    p.setPen(Qt::NoPen);
    for (int c = 0; c < kCurves; ++c) {
      const COLORREF f = fillOf(kColours[c]);
      p.setBrush(QColor(GetRValue(f), GetGValue(f), GetBValue(f), 150));
      p.drawPolygon(areas[static_cast<size_t>(c)]);
    }
    if (shade) {
      const int left = plot.width() * 9 / 19, right = plot.width() * 11 / 19;
      p.fillRect(QRect(plot.left(), plot.top(), left, plot.height()), QColor(0, 0, 0, 40));
      p.fillRect(QRect(plot.left() + right, plot.top(), plot.width() - right, plot.height()),
                 QColor(0, 0, 0, 40));
    }
    p.setBrush(Qt::NoBrush);
    for (int c = 0; c < kCurves; ++c) {
      const COLORREF k = kColours[c];
      p.setPen(QColor(GetRValue(k), GetGValue(k), GetBValue(k)));
      p.drawPolyline(lines[static_cast<size_t>(c)]);
    }
  }
};

void PlainQPainterFrame(benchmark::State& state, bool shade) {
  Plain plain;
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    plain.draw(target, shade);
    benchmark::DoNotOptimize(target.constBits());
  }
}

void registerAll() {
  benchmark::RegisterBenchmark("EditorPaint", EditorPaint)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("EditorDragStep", EditorDragStep)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PlainQPainterFrame", PlainQPainterFrame, false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PlainQPainterDragFrame", PlainQPainterFrame, true)
      ->Unit(benchmark::kMillisecond);
}

void printTable(const BenchTimes& t) {
  auto ms = [&](const char* name) {
    auto it = t.find(name);
    return it == t.end() ? 0.0 : it->second;  // in the benchmarks' unit, ms
  };
  std::printf("\nCurve editor at %d x %d, %d curves of %d points, fill on (median CPU time)\n",
              kWidth, kHeight, kCurves, kPoints);
  std::printf("%-22s %10s %14s %8s\n", "frame", "ms/frame", "/ near-limit", "target");
  const std::pair<const char*, const char*> rows[] = {{"EditorPaint", "PlainQPainterFrame"},
                                                      {"EditorDragStep", "PlainQPainterDragFrame"}};
  for (const auto& [name, peer] : rows) {
    const double limit = ms(peer);
    const double ratio = limit > 0 ? ms(name) / limit : 0.0;
    std::printf("%-22s %10.3f %14.2f %8.1f%s\n", name, ms(name), ratio, kTargetRatio,
                ratio > kTargetRatio ? "  (over)" : "");
  }
  for (const auto& [name, peer] : rows) std::printf("%-22s %10.3f\n", peer, ms(peer));
  std::printf("A drag step must stay within %.1f ms (a 120 Hz pointer): %s\n", kPointerFrameMs,
              ms("EditorDragStep") <= kPointerFrameMs ? "yes" : "no");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return runBenchmarks(argc, argv, registerAll, printTable);
}

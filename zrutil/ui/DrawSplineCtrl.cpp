// The curve editor: geometry, hit-testing, the mouse edits with their undo step, the curve-list
// operations and the painting through an off-screen buffer.
#include "zrutil/ui/DrawSplineCtrl.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "zrutil/curves/KXSplineCubic.h"
#include "zrutil/curves/KXSplineLineSmooth.h"
#include "zrutil/ui/KXMemDC.h"
#include "zrutil/ui/MessageBeep.h"
#include "zrutil/ui/internal/ControlColors.h"

using zr::detail::toQColor;

namespace {

// Truncation toward zero to a pixel coordinate; values far off any screen (and NaN) are held to
// a bound so that the conversion stays defined.
int pix(double v) {
  // NaN is the only value that compares unequal to itself; it maps to 0.
  if (!(v == v)) return 0;
  // Clamped first, then truncated toward zero: 2.7 gives 2, -2.7 gives -2, and 1e12 gives
  // 100000000.
  return static_cast<int>(std::clamp(v, -1e8, 1e8));
}

// Opaque white with every bit set, which leaves the destination unchanged under the AND raster
// operation in DrawFill.
constexpr QRgb kWhite = 0xffffffffu;

// Constant-opacity blend of `src` over `dst`, `alpha` of 255.
inline QRgb blend(QRgb src, QRgb dst, int alpha) {
  // Rounded to nearest: with alpha 150, a channel of 0 over 255 gives (105 * 255 + 127) / 255 =
  // 105.
  const int beta = 255 - alpha;
  auto mix = [&](int s, int d) { return (alpha * s + beta * d + 127) / 255; };
  return qRgb(mix(qRed(src), qRed(dst)), mix(qGreen(src), qGreen(dst)),
              mix(qBlue(src), qBlue(dst)));
}

QFont scaleFont(int points) {
  QFont font(QStringLiteral("Times New Roman"));
  font.setPointSize(points);
  return font;
}

}  // namespace

DrawSplineCtrl::DrawSplineCtrl() = default;

DrawSplineCtrl::~DrawSplineCtrl() {
  // Deletes the curves the control created; curves added through AddSpline are not deleted.
  ResetAllData();
}

void DrawSplineCtrl::AddSpline(KXSpline*& curve, const unsigned long& curveColour,
                               const unsigned long& pointColour, const unsigned long& fillColour,
                               bool visible) {
  // A null curve is ignored; the entry is not owned, so the caller keeps the curve and must keep
  // it alive while it is listed.
  if (!curve) return;
  m_entries.push_back(Entry{curve, static_cast<COLORREF>(curveColour),
                            static_cast<COLORREF>(pointColour), static_cast<COLORREF>(fillColour),
                            visible, false});
}

void DrawSplineCtrl::ResetAllData() {
  // The hover, drag and undo state are cleared first, since they point into curves that are about
  // to be deleted.
  forgetPointers();
  m_undo.Clear();
  std::vector<KXSpline*> owned;
  for (const Entry& e : m_entries) {
    // A curve listed more than once is collected once, so it is deleted only once.
    if (e.owned && std::find(owned.begin(), owned.end(), e.curve) == owned.end()) {
      owned.push_back(e.curve);
    }
  }
  m_entries.clear();
  for (KXSpline* c : owned) delete c;
}

void DrawSplineCtrl::SetCurveType(const int& type) {
  // Only 0 (KXSplineLineSmooth) and 1 (KXSplineCubic) are accepted; the current type or any other
  // value does nothing.
  if (type == m_curveType || (type != 0 && type != 1)) return;
  forgetPointers();
  m_undo.Clear();  // its curve is about to go
  // A curve listed twice is replaced (and destroyed) once.
  std::map<KXSpline*, KXSpline*> replaced;
  for (Entry& e : m_entries) {
    auto it = replaced.find(e.curve);
    if (it == replaced.end()) {
      // The new curve takes the old one's points, tag and value limits; entries that shared a
      // curve share the new one.
      KXSpline* fresh = type == 0 ? static_cast<KXSpline*>(new KXSplineLineSmooth)
                                  : static_cast<KXSpline*>(new KXSplineCubic);
      std::vector<KXSplinePoint> points;
      e.curve->GetPoints(points);
      fresh->SetPoints(points);
      // The tag names the curve to the host (filters, channels): it goes with the points.
      fresh->SetUserData(e.curve->GetUserData());
      fresh->SetMaxValue(e.curve->GetMaxValue());
      fresh->SetMinValue(e.curve->GetMinValue());
      it = replaced.emplace(e.curve, fresh).first;
    }
    e.curve = it->second;
    // Afterwards every entry holds a new curve created here, which the control owns.
    e.owned = true;
  }
  for (auto& [old, fresh] : replaced) delete old;
  m_curveType = type;
  repaint();
}

void DrawSplineCtrl::FilterByUserData(const unsigned long& set) {
  for (Entry& e : m_entries) {
    // 0xFFFFFFFF shows every curve; otherwise the low 16 bits of the tag must equal set. For
    // example, tag 0x00030002 is shown for set 2.
    e.visible = set == 0xFFFFFFFFul || (e.curve->GetUserData() & 0xFFFFul) == set;
    // A hovered curve that becomes hidden would keep its highlight, so the pointers are dropped.
    if (!e.visible && e.curve == m_hoverCurve) forgetPointers();
  }
  repaint();
}

void DrawSplineCtrl::SynchronizeCurves(const unsigned long& set) {
  std::map<unsigned long, KXSpline*> sources;  // channel -> curve of `set`
  for (const Entry& e : m_entries) {
    const unsigned long data = e.curve->GetUserData();
    // The tag's high bits name the channel: 0x00030002 is channel 3 of set 2; if the set has two
    // curves on one channel, the later one is the source.
    if ((data & 0xFFFFul) == set) sources[data >> 16] = e.curve;
  }
  bool changed = false;
  for (Entry& e : m_entries) {
    const unsigned long data = e.curve->GetUserData();
    if ((data & 0xFFFFul) == set) continue;
    auto it = sources.find(data >> 16);
    // Curves without a source on their channel are left alone, and so is the source itself when it
    // is listed twice.
    if (it == sources.end() || it->second == e.curve) continue;
    // The copy replaces the points that the hover and drag pointers may refer to, so these are
    // dropped once, before the first copy.
    if (!changed) forgetPointers();
    changed = true;
    *e.curve = *it->second;
  }
  if (changed) repaint();
}

void DrawSplineCtrl::InvertSplines() {
  forgetPointers();
  for (Entry& e : m_entries) {
    std::vector<KXSplinePoint> points;
    e.curve->GetPoints(points);
    // Mirrors each point vertically: 0.25 becomes 0.75.
    for (KXSplinePoint& p : points) p.y = 1.0 - p.y;
    e.curve->SetPoints(points);
  }
  repaint();
}

bool DrawSplineCtrl::HasUndo() {
  return m_undo.CanUndo();
}

void DrawSplineCtrl::Undo() {
  if (!m_undo.CanUndo()) return;
  // The restored points replace the ones the pointers refer to, so the pointers are dropped before
  // Restore.
  forgetPointers();
  m_undo.Restore();
  repaint();
}

KXSpline* DrawSplineCtrl::GetSpline(int i) const {
  // Out-of-range indexes give null, not an exception.
  return i >= 0 && i < GetSplineCount() ? m_entries[static_cast<size_t>(i)].curve : nullptr;
}

bool DrawSplineCtrl::IsSplineVisible(int i) const {
  return i >= 0 && i < GetSplineCount() && m_entries[static_cast<size_t>(i)].visible;
}

void DrawSplineCtrl::forgetPointers() {
  // Clears every pointer into a curve's points and ends any handle drag; the edit operations call
  // this before they replace points.
  m_hoverCurve = nullptr;
  m_hoverPoint = nullptr;
  m_dragPoint = nullptr;
  m_handleDrag = false;
}

void DrawSplineCtrl::repaint() {
  Invalidate(FALSE);
}

// --- Geometry and hit-testing ---

void DrawSplineCtrl::GetViewportRect(CRect& rect, const int& marginX, const int& marginY) {
  // The right margin is half the others. For a 200 by 150 client with margins of 10, the rectangle
  // runs from (10, 10) to (195, 140).
  GetClientRect(&rect);
  rect.left += marginX;
  rect.right -= marginX / 2;
  rect.top += marginY;
  rect.bottom -= marginY;
}

RECT DrawSplineCtrl::plotRect() const {
  RECT r;
  GetClientRect(&r);
  // Same shape as GetViewportRect with kMargin on every side; the plot area for hit-testing,
  // dragging and painting.
  return RECT{r.left + kMargin, r.top + kMargin, r.right - kMargin / 2, r.bottom - kMargin};
}

void DrawSplineCtrl::toPlot(POINT p, int& px, int& py) const {
  const RECT plot = plotRect();
  // Plot coordinates grow upward from the plot's bottom-left corner. If kMargin were 10 on a
  // client 150 high, the plot is 130 high, a click at y 140 gives py 0 and one at y 10 gives 130.
  px = p.x - kMargin;
  py = (plot.bottom - plot.top) - p.y + kMargin;
}

unsigned long DrawSplineCtrl::GetSplineColor(KXSpline* curve) {
  if (!curve) return 0;
  for (const Entry& e : m_entries) {
    // Curves are compared by value, so an equal curve that is not listed also matches; the first
    // match wins, and 0 means none.
    if (*e.curve == *curve) return e.curveColour;
  }
  return 0;
}

// Returns 3 for a smoothing handle, 2 for a point and 1 for the line, and sets curve and point to
// match (point stays null for 1). Visible entries are tried in list order, each one's points
// before its line, and the first hit wins.
int DrawSplineCtrl::HitTest(int px, int py, KXSpline*& curve, KXSplinePoint*& point) {
  curve = nullptr;
  point = nullptr;
  const RECT plot = plotRect();
  const int W = plot.right - plot.left;
  const int H = plot.bottom - plot.top;
  if (W <= 0 || H <= 0) return 0;
  const int s = m_sensitivity;
  // Strictly within s: with s = 4 a hit lies up to 3 pixels either side.
  auto near = [s](int a, int b) { return std::abs(static_cast<long long>(a) - b) < s; };
  for (const Entry& e : m_entries) {
    if (!e.visible) continue;
    KXSpline* c = e.curve;
    // Only KXSplineLineSmooth curves have handles; a handle is tested before its point, so it wins
    // where the two overlap.
    auto* smooth = dynamic_cast<KXSplineLineSmooth*>(c);
    for (int i = 0; i < c->GetPointsCount(); ++i) {
      KXSplinePoint* p = c->GetPoint(i);
      ControlPoint cp;
      if (smooth && smooth->GetControlPointPosition(p, cp) && near(px, pix(W * cp.handle.x)) &&
          near(py, pix(H * cp.handle.y))) {
        curve = c;
        point = p;
        return 3;
      }
      if (near(px, pix(W * p->x)) && near(py, pix(H * p->y))) {
        curve = c;
        point = p;
        return 2;
      }
    }
    if (c->GetPointsCount() == 0) continue;
    // Only the columns whose square can hold px: i - s <= px < i + s.
    const long long lo = std::max<long long>(pix(W * c->GetMin()), px - s + 1LL);
    const long long hi = std::min<long long>(pix(W * c->GetMax()), px + s);
    for (long long i = lo; i <= hi; ++i) {
      const int yi = pix(H * c->GetValue(static_cast<double>(i) / W));
      // A hit when py falls in the rows [yi - s, yi + s) around the curve's value in that column.
      if (py >= yi - s && py < yi + s) {
        curve = c;
        return 1;
      }
    }
  }
  return 0;
}

// --- Mouse ---

void DrawSplineCtrl::OnLButtonDown(UINT, POINT point) {
  const RECT plot = plotRect();
  int px = 0, py = 0;
  toPlot(point, px, py);
  // Clamped into the plot, so a press in the margin can still pick up a point on the plot's edge.
  px = std::clamp(px, 0, std::max(0, static_cast<int>(plot.right - plot.left)));
  py = std::clamp(py, 0, std::max(0, static_cast<int>(plot.bottom - plot.top)));
  KXSpline* curve = nullptr;
  KXSplinePoint* hit = nullptr;
  const int what = HitTest(px, py, curve, hit);
  m_hoverCurve = curve;
  m_hoverPoint = hit;
  m_dragPoint = nullptr;
  m_handleDrag = false;
  if (what == 2 || what == 3) {
    // The curve's state is saved before any move, so Undo returns it to how it was at the press.
    m_undo.Save(curve);
    m_handleDrag = what == 3;
    m_dragPoint = hit;
    // Captures the mouse, so moves and the release still arrive when the cursor leaves the
    // control.
    SetCapture();
  }
  repaint();
}

void DrawSplineCtrl::OnMouseMove(UINT, POINT point) {
  SetMouseTrackEvent();
  const RECT plot = plotRect();
  const int W = plot.right - plot.left;
  const int H = plot.bottom - plot.top;
  int px = 0, py = 0;
  toPlot(point, px, py);
  if (m_dragPoint && m_hoverCurve && W > 0 && H > 0) {
    // Not clamped here: the horizontal rule below rejects values outside the neighbours, and the
    // vertical value is held to 0..1.
    const double nx = static_cast<double>(px) / W;
    const double ny = static_cast<double>(py) / H;
    KXSplinePoint* p = m_dragPoint;
    if (m_handleDrag) {
      auto* smooth = dynamic_cast<KXSplineLineSmooth*>(m_hoverCurve);
      ControlPoint cp;
      if (smooth && smooth->GetControlPointPosition(p, cp)) {
        // Project onto inner -> outer; beyond either end the nearer end counts.
        const double dx = cp.outer.x - cp.inner.x, dy = cp.outer.y - cp.inner.y;
        const double len2 = dx * dx + dy * dy;
        if (len2 > 0) {
          // Projection onto the segment: with inner (0, 0), outer (1, 0) and the cursor at x 0.3,
          // t is 0.3; a cursor beyond either end is held to 0 or 1.
          const double t = ((nx - cp.inner.x) * dx + (ny - cp.inner.y) * dy) / len2;
          p->SetSmoothness(std::clamp(t, 0.0, 1.0));
        }
      } else {
        // The point no longer has a handle, so the drag continues as a move of the point itself.
        m_handleDrag = false;
      }
    } else {
      const KXSplinePoint* left = m_hoverCurve->FindNearestLeft(p->x, false);
      const KXSplinePoint* right = m_hoverCurve->FindNearestRight(p->x, false);
      const double lo = left ? left->x : 0.0;
      const double hi = right ? right->x : 1.0;
      // The point moves only strictly between its neighbours: with neighbours at 0.2 and 0.5, a
      // cursor at 0.6 leaves x as it is.
      if (p->CanMoveHorz() && lo < nx && nx < hi) p->x = nx;
      if (p->CanMoveVert()) p->y = py < 0 ? 0.0 : py > H ? 1.0 : ny;
    }
    // The curve is recalculated after each change, so painting and hit-testing see the new shape.
    m_hoverCurve->RecalcSpline();
  } else if (!m_dragPoint) {
    // Without a drag, a move updates the hover state only.
    HitTest(px, py, m_hoverCurve, m_hoverPoint);
  }
  repaint();
}

void DrawSplineCtrl::OnLButtonUp(UINT, POINT) {
  // The capture is released only if this control holds it, so another window's capture is left
  // alone.
  if (GetCapture() == this) ReleaseCapture();
  m_dragPoint = nullptr;
  m_handleDrag = false;
  repaint();
}

void DrawSplineCtrl::OnMouseLeave() {
  // During a drag the hovered curve and point must stay, since the drag moves them through
  // m_hoverCurve.
  if (!m_dragPoint) {
    m_hoverCurve = nullptr;
    m_hoverPoint = nullptr;
  }
  m_handleDrag = false;
  repaint();
}

void DrawSplineCtrl::OnLButtonDblClk(UINT, POINT point) {
  const RECT plot = plotRect();
  const int W = plot.right - plot.left;
  const int H = plot.bottom - plot.top;
  int px = 0, py = 0;
  toPlot(point, px, py);
  KXSpline* curve = nullptr;
  KXSplinePoint* hit = nullptr;
  const int what = W > 0 && H > 0 ? HitTest(px, py, curve, hit) : 0;
  // A double click on the line adds a point under the cursor; undo is saved before the change.
  if (what == 1) {
    KXSplinePoint added(static_cast<double>(px) / W, static_cast<double>(py) / H, true, true);
    m_undo.Save(curve);
    curve->AdjustPoint(added, static_cast<double>(kMargin) / W, static_cast<double>(W));
    m_dragPoint = nullptr;
    curve->AddPoint(added);
    // The new point is hovered at once by hit-testing its own position.
    HitTest(pix(W * added.x), pix(H * added.y), m_hoverCurve, m_hoverPoint);
    repaint();
  } else if (what == 2 && curve->GetPointsCount() > 2 && !curve->IsBoundPoint(*hit) &&
             hit->x != curve->GetMin() && hit->x != curve->GetMax()) {
    // End points stay, also where a rounded corner widens the curve beyond them.
    const KXSplinePoint removed = *hit;
    m_undo.Save(curve);
    forgetPointers();
    curve->RemovePoint(removed);
    repaint();
  } else {
    // Beeps when the double click neither added nor removed a point.
    MessageBeep(0xFFFFFFFF);
  }
}

// --- Painting ---

void DrawSplineCtrl::OnPaint(QPainter& dc) {
  RECT client;
  GetClientRect(&client);
  // All drawing goes to mem's painter; later steps are drawn over earlier ones.
  KXMemDC mem(dc, &client);
  QPainter& p = mem.painter();
  const RECT plot = plotRect();

  p.fillRect(QRect(0, 0, client.right, client.bottom), Qt::white);
  p.setPen(QColor(150, 150, 150));
  p.setBrush(Qt::NoBrush);
  p.drawRect(0, 0, client.right - 1, client.bottom - 1);
  if (plot.right - plot.left > 0 && plot.bottom - plot.top > 0) {
    // Sampled once per paint; DrawFill and DrawCurve both use these values.
    sampleColumns(plot.right - plot.left);
    if (m_grid) DrawGrid(p, plot);
    if (m_fill) DrawFill(p, plot);
    // The areas outside the dragged point's neighbours are shaded only while a drag is in progress
    // with filling on.
    if (m_fill && m_dragPoint && m_hoverCurve) DrawShade(p, plot);
    DrawCurve(p, plot);
    DrawPoints(p, plot);
  }
  // Drawn even when the plot has no size.
  DrawScale(p, plot);
  if (m_hoverPoint) DrawDragPoint(p, plot);
}

void DrawSplineCtrl::DrawGrid(QPainter& dc, const RECT& plot) {
  const int W = plot.right - plot.left;
  const int H = plot.bottom - plot.top;
  dc.setPen(QPen(toQColor(m_gridColor), 1));
  dc.setBrush(Qt::NoBrush);
  dc.drawRect(plot.left, plot.top, W - 1, H - 1);
  if (m_gridStep < 2) return;
  // More lines than pixels draw every pixel line: the same picture from at most that many lines.
  const int steps = std::min(m_gridStep, std::max(W, H));
  for (int i = 1; i < steps; ++i) {
    // 64-bit product, then division: with W 300 and 4 steps the lines are at 75, 150 and 225
    // pixels from the left.
    const int x = plot.left + static_cast<int>(static_cast<long long>(i) * W / steps);
    const int y = plot.top + static_cast<int>(static_cast<long long>(i) * H / steps);
    dc.drawLine(x, plot.top + 1, x, plot.bottom - 2);
    dc.drawLine(plot.left + 1, y, plot.right - 2, y);
  }
}

void DrawSplineCtrl::sampleColumns(int W) {
  m_samples.resize(m_entries.size());
  for (size_t k = 0; k < m_entries.size(); ++k) {
    Samples& s = m_samples[k];
    s.values.clear();
    KXSpline* c = m_entries[k].curve;
    // Hidden and empty curves keep an empty list, which DrawFill and DrawCurve skip.
    if (!m_entries[k].visible || c->GetPointsCount() == 0) continue;
    s.first = pix(W * c->GetMin());
    // One value per pixel column from the curve's minimum to its maximum, at most 4W + 1 of them.
    // With W 200, minimum 0.1 and maximum 0.9, columns 20 to 180 give 161 values.
    const long long last = std::min<long long>(pix(W * c->GetMax()), s.first + 4LL * W);
    for (long long i = s.first; i <= last; ++i) {
      s.values.push_back(c->GetValue(static_cast<double>(i) / W));
    }
  }
}

void DrawSplineCtrl::DrawFill(QPainter& dc, const RECT& plot) {
  const int W = plot.right - plot.left;
  const int H = plot.bottom - plot.top;
  // Each visible curve's area is blended in turn at 150 of 255 over a white picture, and outside
  // its area the curve's own white blends in (as a whole-picture blend does). So a pixel's
  // colour depends only on which areas hold it: a column is a few runs of one colour, split
  // where an area begins. Rows above every area stay white, which the AND below leaves alone.
  struct Area {
    QRgb colour;
    const std::vector<int>* top;
  };
  // The samples are taken again when the number of entries no longer matches.
  if (m_samples.size() != m_entries.size()) sampleColumns(W);
  std::vector<Area> areas;
  m_tops.resize(m_entries.size());
  int firstRow = H;
  for (size_t k = 0; k < m_entries.size(); ++k) {
    const Samples& s = m_samples[k];
    if (s.values.empty()) continue;
    std::vector<int>& top = m_tops[k];
    top.assign(static_cast<size_t>(W), H);  // H: no area in this column
    for (size_t j = 0; j < s.values.size(); ++j) {
      const long long i = s.first + static_cast<long long>(j);
      if (i < 0 || i >= W) continue;
      // The area's first row from the plot's top; with H 200 a value of 0.25 gives 150.
      const int t = std::clamp(pix(H - s.values[j] * H), 0, H);
      top[static_cast<size_t>(i)] = t;
      // The strip below starts at the highest row that any area reaches.
      firstRow = std::min(firstRow, t);
    }
    areas.push_back(Area{toQColor(m_entries[k].fillColour).rgb(), &top});
  }
  if (areas.empty() || firstRow >= H) return;

  // Per column: the rows where its colour changes and the colour from each on.
  const size_t n = areas.size();
  // Each column holds n cuts plus the sentinel.
  m_runs.resize(static_cast<size_t>(W) * (n + 1));
  std::vector<size_t> next(static_cast<size_t>(W), 0);
  std::vector<std::pair<int, QRgb>> cuts;
  for (int x = 0; x < W; ++x) {
    cuts.clear();
    // Each area is a single run from its top row down to H, so a row belongs to area a exactly
    // when it is at or below a's top.
    for (const Area& a : areas) cuts.emplace_back((*a.top)[static_cast<size_t>(x)], 0);
    std::sort(cuts.begin(), cuts.end());
    for (auto& [y, colour] : cuts) {
      colour = kWhite;
      for (const Area& a : areas) {
        // The colour below each cut blends every area in list order: an area that holds the row
        // gives its colour, one that does not gives white.
        colour = blend(y >= (*a.top)[static_cast<size_t>(x)] ? a.colour : kWhite, colour, 150);
      }
    }
    cuts.emplace_back(H, kWhite);  // sentinel
    std::copy(cuts.begin(), cuts.end(), m_runs.begin() + static_cast<long>(x * (n + 1)));
  }

  // The runs written row by row from the first row any area reaches, then ANDed with the plot:
  // white leaves the grid as it is, so the grid shows through.
  QImage strip(W, H - firstRow, QImage::Format_RGB32);
  for (int y = firstRow; y < H; ++y) {
    auto* row = reinterpret_cast<QRgb*>(strip.scanLine(y - firstRow));
    for (int x = 0; x < W; ++x) {
      const auto* run = &m_runs[static_cast<size_t>(x) * (n + 1)];
      size_t& k = next[static_cast<size_t>(x)];
      while (run[k + 1].first <= y) ++k;  // the sentinel's row H ends it
      // Rows above the column's first cut are outside every area and stay white.
      row[x] = y >= run[0].first ? run[k].second : kWhite;
    }
  }
  dc.save();
  // ANDs the strip with the pixels under it: white leaves them as they are, and colours only
  // darken them.
  dc.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  dc.drawImage(QPoint(plot.left, plot.top + firstRow), strip);
  dc.restore();
}

void DrawSplineCtrl::DrawShade(QPainter& dc, const RECT& plot) {
  const int W = plot.right - plot.left;
  const int H = plot.bottom - plot.top;
  const QColor shade(0, 0, 0, 40);
  const KXSplinePoint* left = m_hoverCurve->FindNearestLeft(m_dragPoint->x, false);
  const KXSplinePoint* right = m_hoverCurve->FindNearestRight(m_dragPoint->x, false);
  // Shades the plot left of the left neighbour and right of the right neighbour, where the dragged
  // point cannot go.
  if (left) dc.fillRect(QRect(plot.left, plot.top, pix(W * left->x), H), shade);
  if (right) {
    const int x = plot.left + pix(W * right->x);
    dc.fillRect(QRect(x, plot.top, plot.right - x, H), shade);
  }
}

void DrawSplineCtrl::DrawCurve(QPainter& dc, const RECT& plot) {
  const int W = plot.right - plot.left;
  const int H = plot.bottom - plot.top;
  auto at = [&](double x, double y) {
    return QPoint(plot.left + pix(W * x), plot.bottom - pix(H * y));
  };
  if (m_samples.size() != m_entries.size()) sampleColumns(W);
  QPolygon line;
  for (size_t k = 0; k < m_entries.size(); ++k) {
    const Entry& e = m_entries[k];
    if (!e.visible || e.curve->GetPointsCount() == 0) continue;
    KXSpline* c = e.curve;
    if (auto* smooth = dynamic_cast<KXSplineLineSmooth*>(c)) {
      dc.setPen(QPen(QColor(200, 200, 200), 1));
      for (int i = 0; i < c->GetPointsCount(); ++i) {
        const KXSplinePoint* p = c->GetPoint(i);
        double lo = 0, hi = 0;
        // Guide lines for a smoothed point are drawn only when its segment is a Bézier segment.
        if (p->GetSmoothness() > 0 && smooth->CheckBezierSegment(p->x, lo, hi)) {
          dc.drawLine(at(p->x, p->y), at(lo, c->GetValue(lo)));
          dc.drawLine(at(p->x, p->y), at(hi, c->GetValue(hi)));
        }
      }
    }
    // Compared by value, so a curve equal to the hovered one is also drawn black.
    const bool hover = m_hoverCurve && *m_hoverCurve == *c;
    dc.setPen(QPen(hover ? QColor(Qt::black) : toQColor(e.curveColour), 1));
    const Samples& samples = m_samples[k];
    line.clear();
    for (size_t j = 0; j < samples.values.size(); ++j) {
      // Maps value 0 to the row above plot.bottom and value 1 to plot.top: with H 200 and bottom
      // 210, 0 gives 209 and 1 gives 10.
      line << QPoint(plot.left + samples.first + static_cast<int>(j),
                     pix(plot.bottom - (H - 1) * samples.values[j] - 1));
    }
    // A single sample is drawn as a dot, since a one-point polyline draws no line.
    if (line.size() == 1) dc.drawPoint(line.front());
    dc.drawPolyline(line);
  }
}

void DrawSplineCtrl::DrawPoints(QPainter& dc, const RECT& plot) {
  const int W = plot.right - plot.left;
  const int H = plot.bottom - plot.top;
  auto at = [&](double x, double y) {
    return QPoint(plot.left + pix(W * x), plot.bottom - pix(H * y));
  };
  QPen dotted(QColor(100, 100, 100), 1, Qt::DotLine);
  for (const Entry& e : m_entries) {
    if (!e.visible) continue;
    KXSpline* c = e.curve;
    auto* smooth = dynamic_cast<KXSplineLineSmooth*>(c);
    const QBrush brush(toQColor(e.pointColour));
    for (int i = 0; i < c->GetPointsCount(); ++i) {
      KXSplinePoint* p = c->GetPoint(i);
      const QPoint centre = at(p->x, p->y);
      ControlPoint cp;
      if (smooth && smooth->GetControlPointPosition(p, cp)) {
        const QPoint knob = at(cp.handle.x, cp.handle.y);
        dc.setPen(dotted);
        dc.drawLine(centre, knob);
        dc.setPen(Qt::black);
        dc.setBrush(QColor(250, 250, 250));
        // The handle's knob is a square with sides of 2 * m_pointSize, centred on the handle.
        dc.drawRect(knob.x() - m_pointSize, knob.y() - m_pointSize, 2 * m_pointSize,
                    2 * m_pointSize);
      }
      // The hovered point is drawn 2 pixels larger.
      const int r = p == m_hoverPoint ? m_pointSize + 2 : m_pointSize;
      dc.setPen(Qt::black);
      dc.setBrush(brush);
      dc.drawEllipse(centre, r, r);
    }
  }
  dc.setBrush(Qt::NoBrush);
}

void DrawSplineCtrl::DrawScale(QPainter& dc, const RECT& plot) {
  // A step of 0 or less draws no scale.
  if (m_scaleStep <= 0) return;
  RECT client;
  GetClientRect(&client);
  const int W = plot.right - plot.left;
  const int H = plot.bottom - plot.top;
  dc.setPen(Qt::black);
  dc.setFont(scaleFont(10));
  const int line = dc.fontMetrics().height();
  // Labels every m_scaleStep percent on both axes: a step of 25 gives 0, 25, 50, 75 and 100.
  for (int v = 0; v <= 100; v += m_scaleStep) {
    const QString text = QString::number(v);
    // Integer arithmetic truncates: with H 130 and v 25 the label sits 32 rows above plot.bottom.
    const int y = plot.bottom - H * v / 100;
    dc.drawText(QRect(client.left, y - line / 2, plot.left - client.left, line), Qt::AlignCenter,
                text);
    const int x = plot.left + W * v / 100;
    dc.drawText(QRect(x - 20, plot.bottom, 40, client.bottom - plot.bottom), Qt::AlignCenter, text);
  }
  dc.setFont(scaleFont(8));
  dc.drawText(QRect(client.left, plot.bottom, plot.left - client.left, client.bottom - plot.bottom),
              Qt::AlignCenter, QStringLiteral("%"));
}

void DrawSplineCtrl::DrawDragPoint(QPainter& dc, const RECT& plot) {
  char text[96];
  // Coordinates as truncated percentages: x 0.456 shows as 45. The buffer fits both numbers at any
  // int value.
  std::snprintf(text, sizeof text, "Percentage: %d%% Ink Volume: %d%%", pix(m_hoverPoint->x * 100),
                pix(m_hoverPoint->y * 100));
  RECT client;
  GetClientRect(&client);
  dc.setPen(Qt::black);
  dc.setFont(scaleFont(10));
  // Centred in the top margin, above the plot.
  dc.drawText(QRect(plot.left, client.top, plot.right - plot.left, plot.top - client.top),
              Qt::AlignCenter, QString::fromLatin1(text));
}

// DrawSplineCtrl: the curve editor. Shows transfer curves on the unit square (input percentage
// across, ink volume up, both 0 to 100) and lets the user drag control points, add a point by
// double-clicking on a curve, remove one by double-clicking on it and, on smoothed curves, drag
// the handle that sets a point's smoothness. One edit can be undone.
//
//   DrawSplineCtrl editor;  editor.Create(RECT{0, 0, 400, 300}, &dialog, 1200);
//   KXSpline* cyan = new KXSplineCubic(points);
//   editor.AddSpline(cyan, RGB(0, 160, 230), RGB(0, 0, 0), RGB(180, 230, 250), true);
#pragma once
/// \file
/// \ingroup layer_ui

#include <vector>

#include "zrutil/curves/KXSplineLine.h"
#include "zrutil/curves/UndoSpline.h"
#include "zrutil/platform/win/CRect.h"
#include "zrutil/ui/AControlWnd.h"

class KXSpline;
class KXSplinePoint;

/// Curve ownership: the control does not own the curves handed to AddSpline while their type
/// stays. SetCurveType replaces every listed curve by a new one of the other class and destroys
/// the replaced one (host pointers are invalid afterwards). The control owns the curves it made
/// there and destroys them in ResetAllData, in a later SetCurveType and in its destructor; a
/// host that needs one reads it with GetSpline and must not delete it.
/// Sends no notification: the host reads the curves. GUI thread only.
/// \ingroup layer_ui
class ZR_UI_API DrawSplineCtrl : public AControlWnd {
 public:
  DrawSplineCtrl();
  /// Frees the entries and the undo step, and the curves the control owns (see above).
  ~DrawSplineCtrl() override;

  /// Appends a curve with its line, point and fill colours; a null curve is ignored.
  void AddSpline(KXSpline*& curve, const unsigned long& curveColour,
                 const unsigned long& pointColour, const unsigned long& fillColour, bool visible);
  /// Removes every entry (destroying the curves the control owns) and clears the undo.
  void ResetAllData();
  /// 0: smoothed polyline, 1: cubic. Replaces every curve (see the class comment), keeping its
  /// points, user data and value range; other values, or the current type, change nothing.
  void SetCurveType(const int& type);
  /// 0 smoothed polyline, 1 cubic (the default).
  int GetCurveType() const { return m_curveType; }
  /// Shows the curves whose user data has `set` in its low 16 bits (all with 0xFFFFFFFF) and
  /// hides the others. Repaints.
  void FilterByUserData(const unsigned long& set);
  /// Every curve outside `set` takes the points and maximum value of the curve of its channel
  /// (user data's high 16 bits) inside `set`, when there is one.
  void SynchronizeCurves(const unsigned long& set);
  /// y becomes 1 - y at every point of every curve. Repaints.
  void InvertSplines();
  /// True when an edit can be undone.
  bool HasUndo();
  /// Gives the curve of the last edit its points back and forgets the step. Repaints.
  void Undo();

  /// The number of entries and the curve of entry `i` (null when out of range).
  int GetSplineCount() const { return static_cast<int>(m_entries.size()); }
  /// The curve of entry `i` in AddSpline order, not to be deleted when the control made it
  /// (see the class comment); null when `i` is out of range.
  KXSpline* GetSpline(int i) const;
  /// True when entry `i` is shown (AddSpline's flag, then FilterByUserData); false out of range.
  bool IsSplineVisible(int i) const;

  // Settings; none repaints by itself.
  /// Draws the grid lines and the plot's frame (on by default).
  void EnableGrid(bool enable) { m_grid = enable; }
  /// Stored only: the scale is painted in any case, as hosts expect.
  void EnableScale(bool enable) { m_scale = enable; }
  /// Tints the area under each visible curve with its fill colour (on by default).
  void EnableFill(bool enable) { m_fill = enable; }
  /// The colour (COLORREF) of the grid lines and the plot's frame.
  void SetGridColor(const unsigned long& c) { m_gridColor = static_cast<COLORREF>(c); }
  /// The grid colour as a COLORREF; RGB(150, 150, 150) by default.
  unsigned long GetGridColor() const { return m_gridColor; }
  /// Divides the plot into `n` parts each way (20 by default); below 2, only the frame.
  void SetGridStep(const int& n) { m_gridStep = n; }
  /// The number of grid divisions each way.
  int GetGridStep() const { return m_gridStep; }
  /// Labels both axes every `n` percent from 0 to 100 (10 by default); 0 or less: no labels.
  void SetScaleStep(const int& n) { m_scaleStep = n; }
  /// The step of the axis labels, in percent.
  int GetScaleStep() const { return m_scaleStep; }
  /// Radius in pixels of a point's dot (3 by default); 2 more under the mouse, and a
  /// smoothness handle is a square of twice this side.
  void SetPointSize(const int& n) { m_pointSize = n; }
  /// The dot radius in pixels.
  int GetPointSize() const { return m_pointSize; }
  /// The mouse hits a point, handle or curve when it is closer than `n` pixels to it each way
  /// (3 by default).
  void SetMouseSensivity(const int& n) { m_sensitivity = n; }
  /// The hit distance in pixels.
  int GetMouseSensivity() const { return m_sensitivity; }

  /// Margins around the plot: 26 pixels left, top and bottom, half that on the right.
  static constexpr int kMargin = 26;

 protected:
  /// What lies at plot position (px, py), measured up from the plot's bottom-left corner: 3 a
  /// smoothed curve's handle, 2 a point, 1 a curve, 0 nothing; `curve` and `point` say which.
  int HitTest(int px, int py, KXSpline*& curve, KXSplinePoint*& point);
  /// The plot rectangle: the client rectangle less `marginX` left, `marginX` / 2 right and
  /// `marginY` top and bottom.
  void GetViewportRect(CRect& rect, const int& marginX, const int& marginY);
  /// The curve colour of the first entry whose curve equals `curve` (by value), or 0.
  unsigned long GetSplineColor(KXSpline* curve);
  /// Asks for a leave notification when the mouse goes (the widget always gives one).
  void SetMouseTrackEvent() {}

  // The steps of OnPaint, each over the plot rectangle `plot` in client coordinates.
  /// The plot's frame and, with a grid step of 2 or more, the grid lines.
  void DrawGrid(QPainter& dc, const RECT& plot);
  /// The visible curves' areas blended over white in their fill colours; the grid shows
  /// through.
  void DrawFill(QPainter& dc, const RECT& plot);
  /// While a point is dragged: shades the plot left and right of its neighbours, where it
  /// cannot go.
  void DrawShade(QPainter& dc, const RECT& plot);
  /// Each visible curve in its colour (black under the mouse), with the rounded corners' tangent
  /// lines of a smoothed curve.
  void DrawCurve(QPainter& dc, const RECT& plot);
  /// Each visible curve's points as dots in its point colour, and the smoothness handles.
  void DrawPoints(QPainter& dc, const RECT& plot);
  /// The 0 to 100 labels of both axes and the "%" sign.
  void DrawScale(QPainter& dc, const RECT& plot);
  /// Above the plot, the point under the mouse as "Percentage: x% Ink Volume: y%".
  void DrawDragPoint(QPainter& dc, const RECT& plot);

  void OnPaint(QPainter& dc) override;
  /// On a point or a handle: saves the undo step and starts dragging it (capturing the mouse).
  void OnLButtonDown(UINT flags, POINT point) override;
  /// Ends a drag and releases the mouse.
  void OnLButtonUp(UINT flags, POINT point) override;
  /// On a curve: adds a point there, snapped onto it; on a point that is not an end point of a
  /// curve with more than two: removes it. Either can be undone. Elsewhere: a beep.
  void OnLButtonDblClk(UINT flags, POINT point) override;
  /// Moves a dragged point (between its neighbours, as its flags allow) or handle, and
  /// recomputes its curve; else tracks what lies under the mouse.
  void OnMouseMove(UINT flags, POINT point) override;
  void OnMouseLeave() override;

 private:
  struct Entry {
    KXSpline* curve;
    COLORREF curveColour;
    COLORREF pointColour;
    COLORREF fillColour;
    bool visible;
    bool owned;  // made by SetCurveType
  };

  /// The plot rectangle and its width and height (W, H of the geometry).
  RECT plotRect() const;
  /// The plot position of a client position, measured up from the plot bottom.
  void toPlot(POINT p, int& px, int& py) const;
  /// The curve's value at each of its columns, for this paint's fill and lines.
  struct Samples {
    int first = 0;  // the column of values[0]
    std::vector<double> values;
  };
  void sampleColumns(int W);
  /// Forgets the hover and drag state (the points it names may be gone).
  void forgetPointers();
  void repaint();

  std::vector<Entry> m_entries;
  UndoSpline m_undo;
  int m_curveType = 1;
  COLORREF m_gridColor = RGB(150, 150, 150);
  int m_gridStep = 20;
  int m_scaleStep = 10;
  bool m_grid = true;
  bool m_scale = true;
  bool m_fill = true;
  int m_pointSize = 3;
  int m_sensitivity = 3;
  KXSpline* m_hoverCurve = nullptr;
  KXSplinePoint* m_hoverPoint = nullptr;
  KXSplinePoint* m_dragPoint = nullptr;
  bool m_handleDrag = false;
  KXSplineLine m_work;
  // Scratch of the paint, kept to spare allocations: samples per entry, the fill's area tops
  // per entry and colour runs per column.
  std::vector<Samples> m_samples;
  std::vector<std::vector<int>> m_tops;
  std::vector<std::pair<int, unsigned int>> m_runs;
};

// AHistogram: a row of counts (such as the bins of a colour histogram) as black spikes on the
// dialog face colour, one picture column per value stretched over the control; it can also be
// fed one value at a time and then scrolls like a strip chart.
//
//   AHistogram h;  h.Create(0, RECT{10, 10, 266, 110}, &dialog, 1300, nullptr);
//   h.Display(bins, 256);           // the whole picture, scaled to the counts
//   h.SetRange(0, 100);  h.SetPos(42);   // strip chart: one spike more
#pragma once
/// \file
/// \ingroup layer_ui

#include <memory>

#include "zrutil/ui/AControlWnd.h"

class QImage;
/// The framework's creation context; unused here.
struct CCreateContext;

/// GUI thread only. The picture is made on first use; a failure to make it raises the
/// framework's CMemoryException (as does a picture that would need more than 256 MiB).
/// \ingroup layer_ui
class ZR_UI_API AHistogram : public AControlWnd {
 public:
  AHistogram();
  ~AHistogram() override;

  /// Places the control at `rect` in `parent` with identifier `id` and shows it (`style` and
  /// `context` are the framework's; the window keeps no style bits). FALSE once the widget is
  /// gone.
  virtual int Create(unsigned long style, const RECT& rect, CWnd* parent, unsigned int id,
                     CCreateContext* context);
  /// The values drawn as an empty and as a full-height column; prepares the picture.
  void SetRange(unsigned int low, unsigned int high);
  /// Draws one spike for `pos` held to the range, scrolling the picture one column to the left,
  /// and repaints. Returns the previous position.
  unsigned int SetPos(unsigned int pos);
  /// Draws `n` values as the whole picture with the range 0 to the smaller of 5/256 of their
  /// total (whole 256ths) and the largest; larger values run off the top. Value i stands in
  /// column i - 1 (the first scrolls out, the last column stays empty). Nothing for null values.
  void Display(unsigned int* values, unsigned int n);

  /// The value drawn as an empty column (0 by default, and after Display).
  unsigned int GetRangeLow() const { return m_low; }
  /// The value drawn as a full-height column (100 by default; Display sets its own).
  unsigned int GetRangeHigh() const { return m_high; }
  /// The last position: SetPos's, held to the range, or the last value of Display.
  unsigned int GetPos() const { return m_pos; }
  /// Columns shown: the count of the last Display, else the client width.
  unsigned int GetColumnCount() const { return m_columns; }

 protected:
  /// The strip-chart step: scroll one column left and draw the position's spike in the last
  /// shown column but one, as high as (pos - low) / (high - low) of the client; values at or
  /// below the low end, and an empty range, give an empty column.
  void DrawSpike();
  /// Makes the picture when there is none yet (client-sized) and repaints.
  void InvalidateCtrl();
  void OnPaint(QPainter& dc) override;

 private:
  /// Makes the picture `columns` + 1 wide (the last is the scroll's spare) and as high as the
  /// client, filled with the face colour.
  void makePicture(unsigned int columns);
  /// Draws the spike of `pos` in `column` (already filled with the face colour).
  void drawColumn(QPainter& p, int column, unsigned int pos);

  unsigned int m_low = 0;
  unsigned int m_high = 100;
  unsigned int m_pos = 0;
  unsigned int m_columns = 0;
  std::unique_ptr<QImage> m_picture;
};

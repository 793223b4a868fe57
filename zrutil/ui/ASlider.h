// ASlider: a horizontal slider with one or two triangular pointers below a groove, over an
// integer or a real scale, for picking a value or a low and a high limit. Pointer positions are
// kept in pixels and turned into values on demand. When the user moves a pointer the parent
// window gets message 1077 (control identifier, pointer number 1 or 2).
//
//   ASlider s;  s.Create(RECT{10, 10, 210, 40}, &dialog, 1400);
//   s.SetlRange(0, 100);  s.SetHowMany(2);  s.SetlValue(1, 80);  s.SetlValue(2, 20);
//   long high;  s.GetlValue(1, high);
#pragma once
/// \file
/// \ingroup layer_ui

#include "zrutil/ui/AControlWnd.h"

/// The message a slider sends its parent when the user moved a pointer.
constexpr UINT WM_ASLIDER_CHANGED = 0x0400 + 53;

class QString;

/// GUI thread only. Values are not clamped to the range; a range whose ends are equal, or a
/// track without width, makes the value operations do nothing (the set operations) or fail
/// (the get operations, returning 0).
/// \ingroup layer_ui
class ZR_UI_API ASlider : public AControlWnd {
 public:
  ASlider();
  ~ASlider() override;

  /// Stores the range in ascending order, sets the margin to half the client height + 1, makes
  /// the end labels show this range, and redraws.
  void SetlRange(long a, long b);
  /// The real range, as SetlRange: ascending order, the margin, the end labels, a redraw.
  void SetfRange(double a, double b);
  /// Puts pointer 1 (or 2, when two are shown) at x0 + (v - low) * W / (high - low): integer
  /// arithmetic for SetlValue, truncated toward zero for SetfValue. Redraws.
  void SetlValue(int pointer, long v);
  /// Places the pointer by the real range, as SetlValue; a position that is not finite is
  /// ignored.
  void SetfValue(int pointer, double v);
  /// low + (high - low) * (position - x0) / W (integer division for the long form) of pointer 1
  /// or 2; 0, with `v` unchanged, for another pointer.
  int GetlValue(int pointer, long& v);
  /// The value of pointer 1 or 2 by the real range, as GetlValue: 1, or 0 with `v` unchanged.
  int GetfValue(int pointer, double& v);
  /// The same over the range from the smaller to the larger of `a` and `b`.
  int GetlValue(int pointer, long& v, long a, long b);
  /// The real value over the range from the smaller to the larger of `a` and `b`.
  int GetfValue(int pointer, double& v, double a, double b);
  /// One pointer for 1, else two. Redraws.
  void SetHowMany(int n);
  /// The number of ticks, when at least 2 (smaller counts are ignored). Redraws.
  void SetPointer(long n);
  /// With two pointers, pointer 2 stays left of pointer 1 while dragging. Redraws.
  void SetRelated(int related);
  /// Draws the range's ends under the first and the last tick. Redraws.
  void SetHasText(int hasText);

  /// The number of ticks drawn along the track, 2 or more (2 by default).
  int GetTickCount() const { return m_ticks; }
  /// Pixels between each client edge and the track's end (16 until a range is set).
  int GetMargin() const { return m_margin; }
  /// The integer range, low end first (0 to 100 by default).
  void GetlRange(long& low, long& high) const { low = m_lLow, high = m_lHigh; }
  /// The real range, low end first (0.0 to 100.0 by default).
  void GetfRange(double& low, double& high) const { low = m_fLow, high = m_fHigh; }
  /// The x of pointer 1 or 2 in client pixels (its resting place at a track end when never
  /// set); -1 for another pointer.
  int GetPointerPos(int pointer) const;

 protected:
  /// The end label's text: the low or the high end of the range the labels show.
  QString labelText(bool high) const;
  void OnPaint(QPainter& dc) override;
  /// Takes the focus and the mouse; a press on a pointer starts dragging it.
  void OnLButtonDown(UINT flags, POINT point) override;
  /// Moves the dragged pointer within the track (with SetRelated, only while it stays on its
  /// side of the other one).
  void OnMouseMove(UINT flags, POINT point) override;
  /// Ends a drag, or on a click on the track moves the nearer pointer there; the parent gets
  /// WM_ASLIDER_CHANGED when a pointer moved.
  void OnLButtonUp(UINT flags, POINT point) override;

 private:
  int trackLeft() const;
  int trackRight() const;
  /// Stores the resting place of a pointer that was never placed.
  int& position(int index);
  /// The triangle's bounding rectangle of pointer `index` (0 or 1) at its position.
  RECT pointerRect(int index) const;
  void notify(int pointer);
  void redraw();
  /// After a new range: the margin follows the height, the labels show the range set.
  void rangeChanged(bool intLabels);

  long m_lLow = 0;
  long m_lHigh = 100;
  double m_fLow = 0.0;
  double m_fHigh = 100.0;
  bool m_intLabels = true;
  bool m_hasText = false;
  int m_ticks = 2;
  int m_pointers = 1;
  bool m_related = false;
  int m_margin = 16;
  int m_pos[2] = {0, 0};
  bool m_set[2] = {false, false};
  int m_drag = 0;
  RECT m_hit[2] = {};
  bool m_changed = false;
};

// AControlWnd: the base of the library's painted controls (curve editor, histogram, slider). It
// makes its own widget and hands the widget's paint and mouse events to virtual handlers named
// after the framework's, with positions in client coordinates.
//
//   class MyCtrl : public AControlWnd { void OnPaint(QPainter& dc) override; };
//   MyCtrl ctrl;  ctrl.Create(RECT{10, 10, 210, 40}, &dialog, 1001);
#pragma once
/// \file
/// \ingroup layer_ui

#include "zrutil/platform/win/POINT.h"
#include "zrutil/ui/CWnd.h"

class QPainter;

/// Mouse-key flag of the handlers: the left button is down.
constexpr UINT MK_LBUTTON = 0x0001;

/// Owns its widget (made by the constructor, so a QApplication must exist). The widget paints
/// opaquely (there is no background erase) and tracks the mouse without a button down.
/// \ingroup layer_ui
class ZR_UI_API AControlWnd : public CWnd {
 public:
  AControlWnd();
  ~AControlWnd() override;

  /// Places the control at `rect` (in the parent's client coordinates) inside `parent` (none: a
  /// window of its own), gives it identifier `id` and shows it. FALSE once the widget is gone.
  BOOL Create(const RECT& rect, CWnd* parent, UINT id);

 protected:
  /// Paints the whole client area with `dc`, a painter on the widget.
  virtual void OnPaint(QPainter& dc);
  /// The left button went down at `point` (client coordinates); `flags` holds MK_LBUTTON.
  /// The handlers here do nothing.
  virtual void OnLButtonDown(UINT flags, POINT point);
  /// The left button went up at `point`; `flags` no longer holds MK_LBUTTON.
  virtual void OnLButtonUp(UINT flags, POINT point);
  /// A double click of the left button at `point`: it comes in place of the second
  /// OnLButtonDown, and an OnLButtonUp follows it.
  virtual void OnLButtonDblClk(UINT flags, POINT point);
  /// The mouse moved to `point`, with or without a button down (MK_LBUTTON in `flags`).
  virtual void OnMouseMove(UINT flags, POINT point);
  /// The mouse left the client area.
  virtual void OnMouseLeave();
  /// The parent window (a CWnd) of the control, or null.
  CWnd* GetParent() const;

 private:
  friend class ControlWidgetAccess;
};

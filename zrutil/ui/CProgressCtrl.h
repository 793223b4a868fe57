// CProgressCtrl: the framework's progress bar control over a QProgressBar.
//
//   CProgressCtrl* bar = dialog.addProgressBar(1000, 1, 0);
//   bar->SetRange(0, 100);  bar->SetPos(40);
#pragma once
/// \file
/// \ingroup layer_ui

#include "zrutil/ui/CWnd.h"

/// A progress bar, as CDialog::addProgressBar makes it (the dialog owns it); every member does
/// nothing (or answers 0) without its widget. GUI thread only.
/// \ingroup layer_ui
class ZR_UI_API CProgressCtrl : public CWnd {
 public:
  /// The range of positions, lower to upper.
  void SetRange(short lower, short upper);
  /// Moves the bar to `pos` (kept within the range); returns the previous position.
  int SetPos(int pos);
  /// The current position, within the range; 0 without a widget.
  int GetPos() const;
};

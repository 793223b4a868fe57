// CProgressDialog: the window of a progress reporter: a text line (control 1001), a 0-100 bar
// (control 1000) that never moves back, and a cancel button (control 2). As a dialog of its own
// (styles 0 and 3) or as a frameless strip placed over the host's status pane (style 1).
//
//   CProgressDialog dialog(&reporter, false, 0);
//   dialog.Create();  dialog.ShowWindow(SW_SHOW);
//   AString text(u"Saving 40 %");  dialog.update(&text, 40);
#pragma once
/// \file
/// \ingroup layer_ui

#include "zrutil/core/AString.h"
#include "zrutil/ui/ADialog.h"

class AProgressReporter;

/// Made and driven by AProgressReporter, which it reports its cancel button to; it does not own
/// the reporter. GUI thread only.
/// \ingroup layer_ui
class ZR_UI_API CProgressDialog : public ADialog {
 public:
  /// Control identifier of the text line (GetDlgItem finds it).
  static constexpr int kTextId = 1001;
  /// Control identifier of the bar, a CProgressCtrl.
  static constexpr int kBarId = 1000;

  /// The dialog of `reporter` (not owned): the status-pane strip when `statusPane`; a non-zero
  /// `timerInterval` calls the reporter's onTimer every that many milliseconds while it runs.
  CProgressDialog(AProgressReporter* reporter, bool statusPane, unsigned timerInterval);

  /// Shows `text` (null hides the text line) and `percent`: -2 starts the bar again at 0, a value
  /// outside 0 to 100 hides the bar, a value below the last one leaves the bar where it is.
  /// Returns the cancelled flag.
  int update(const AString* text, int percent);
  /// 1 once the cancel button (or Escape, or the close button) was pressed.
  int isCancelled() const { return m_cancelled; }

  /// Starts the timer of the timer style.
  BOOL OnInitDialog() override;
  /// Marks the dialog cancelled; the reporter decides when it closes.
  void OnCancel() override;
  /// Enter does not close a progress dialog.
  void OnOK() override {}

 protected:
  void OnTimer(UINT_PTR id) override;

 private:
  static constexpr UINT_PTR kTimerId = 1;

  AProgressReporter* m_reporter;
  unsigned m_timerInterval;
  AString m_lastText;
  int m_lastPercent = -1;
  int m_cancelled = 0;
};

// The progress window: text, bar and cancel button, as a dialog or over the status pane.
#include "zrutil/ui/CProgressDialog.h"

#include <QDialog>
#include <QLayout>

#include "zrutil/ui/AProgressReporter.h"
#include "zrutil/ui/CProgressCtrl.h"

CProgressDialog::CProgressDialog(AProgressReporter* reporter, bool statusPane,
                                 unsigned timerInterval)
    : m_reporter(reporter), m_timerInterval(timerInterval) {
  // Both layouts create the same three controls with the same identifiers, so update finds them
  // the same way in either style.
  if (statusPane) {
    // One line: text, bar, button; a strip without frame that does not take the focus.
    addStatic(kTextId, u"", 0, 0);
    addProgressBar(kBarId, 0, 1);
    addPushButton(IDCANCEL, u"Cancel", 0, 2);
    if (QDialog* dialog = GetDialog()) {
      dialog->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowDoesNotAcceptFocus);
      dialog->setAttribute(Qt::WA_ShowWithoutActivating);
      // The layout is the grid that CDialog's constructor sets on the dialog; small margins keep
      // the strip thin.
      dialog->layout()->setContentsMargins(2, 2, 2, 2);
    }
  } else {
    addStatic(kTextId, u"", 0, 0, 3);
    addProgressBar(kBarId, 1, 0, 3);
    addPushButton(IDCANCEL, u"Cancel", 2, 1);
    if (QDialog* dialog = GetDialog()) dialog->setMinimumWidth(360);
  }
}

BOOL CProgressDialog::OnInitDialog() {
  ADialog::OnInitDialog();
  // With a zero interval no timer is started, and the reporter's onTimer is never called.
  if (m_timerInterval > 0) SetTimer(kTimerId, m_timerInterval);
  return TRUE;
}

void CProgressDialog::OnCancel() {
  // The dialog is not ended: it stays shown, and update and isCancelled return 1 from now on.
  m_cancelled = 1;
}

void CProgressDialog::OnTimer(UINT_PTR id) {
  if (id == kTimerId && m_reporter) m_reporter->onTimer();
}

// The cancelled flag is returned on every path, including the early ones, so a caller polling
// update always sees a press of Cancel.
int CProgressDialog::update(const AString* text, int percent) {
  if (!GetWidget()) return m_cancelled;
  if (CWnd* line = GetDlgItem(kTextId)) {
    if (text) {
      // The text is set only when it differs from the last one, which avoids setting the label
      // again on each call.
      if (text->Compare(m_lastText) != 0) {
        m_lastText = *text;
        line->SetWindowText(m_lastText);
      }
      line->ShowWindow(SW_SHOWNOACTIVATE);
    } else {
      line->ShowWindow(SW_HIDE);
    }
  }
  // The control with this identifier is created by addProgressBar as a CProgressCtrl, so the cast
  // matches.
  auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(kBarId));
  if (!bar) return m_cancelled;
  // -2 resets the high-water mark, so the bar can go back: after 40, a call with -2 shows 0 and a
  // later 30 shows 30.
  if (percent == -2) {
    m_lastPercent = -1;
    percent = 0;
  } else if (percent < 0 || percent > 100) {
    // An out-of-range value only hides the bar; the last position and the high-water mark stay as
    // they were.
    bar->ShowWindow(SW_HIDE);
    return m_cancelled;
  }
  bar->ShowWindow(SW_SHOWNOACTIVATE);
  // A lower value leaves the bar where it is: after 40, a call with 30 keeps 40.
  if (percent > m_lastPercent) {
    m_lastPercent = percent;
    bar->SetPos(percent);
  }
  return m_cancelled;
}

// The progress reporter: the start delay, the owner and capture handling, the four styles, and
// the event pumping that turns Escape into a cancel.
#include "zrutil/ui/AProgressReporter.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <chrono>
#include <typeinfo>
#include <utility>
#include <vector>

#include "zrutil/ui/CProgressDialog.h"

IMPLEMENT_DYNAMIC(AProgressReporter, CObject)

namespace {

constexpr unsigned kOkTextId = 1023;

// One pane rectangle for every reporter, in the owner's client coordinates; while it is all zeros
// the status-pane style shows a dialog instead.
RECT g_statusPane{0, 0, 0, 0};
// The reporter ZRGetProgressReporter hands out; ZRSetProgressReporter owns and deletes it.
AProgressReporter* g_installed = nullptr;

}  // namespace

// Sees every event the pumping delivers: Escape presses become a cancel, ticks of the dropped
// timer vanish, and a stop event is held back (to be posted again) and ends the pumping.
class AProgressReporter::PumpFilter : public QObject {
 public:
  explicit PumpFilter(int& cancelled) : m_cancelled(cancelled) {}

  // Returning true swallows the event, so a swallowed Escape reaches neither the dialog nor the
  // host.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const int type = event->type();
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      m_cancelled = 1;
      return true;
    }
    if (type == QEvent::Timer &&
        watched->property(CWnd::timerIdProperty()).toULongLong() == kDroppedTimerId) {
      return true;
    }
    if (type >= kStopPumpFirst && type <= kStopPumpLast) {
      // Interrupting the dispatcher makes processEvents return soon, so the host's loop sees the
      // stop event promptly.
      if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->interrupt();
      // Qt deletes the event once this returns, so what is held is a copy. A host's event
      // class that does not override clone() copies as a bare QEvent, losing its data: such an
      // event goes to its receiver now, whole, instead of after the pumping.
      QEvent* copy = event->clone();
      if (typeid(*copy) == typeid(*event)) {
        held.emplace_back(watched, copy);
        return true;
      }
      delete copy;
      return false;
    }
    return false;
  }

  // The receiver is a QPointer so one destroyed during the pumping reads as null; each copy is
  // owned here until pumpMessage posts or deletes it.
  std::vector<std::pair<QPointer<QObject>, QEvent*>> held;

 private:
  int& m_cancelled;
};

AProgressReporter::AProgressReporter()
    : AProgressReporter(eProgressStatusPane, TRUE, 0, nullptr, FALSE) {}

AProgressReporter::AProgressReporter(ProgressStyle style, int beginNow, unsigned int prefixStringId,
                                     HWND owner, int keepOwnerEnabled)
    : m_style(style), m_keepOwnerEnabled(keepOwnerEnabled) {
  if (prefixStringId != 0) m_prefix.LoadStringW(prefixStringId);
  if (!owner) {
    if (CWnd* main = AfxGetMainWnd()) owner = main->GetSafeHwnd();
  }
  m_owner = owner;
  if (beginNow) beginProgress();
}

AProgressReporter::~AProgressReporter() {
  if (m_started) endProgress();
}

// A steady clock, so changes of the wall clock cannot shorten or stretch the start delay.
unsigned long long AProgressReporter::tickCount() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void AProgressReporter::setWaitCursor(bool on) {
  // The flag keeps the override cursor's pushes and pops paired; without a QGuiApplication there
  // is no cursor to set.
  if (on == m_waitCursor || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  if (on) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
  m_waitCursor = on;
}

void AProgressReporter::beginProgress() {
  if (m_shown) return;
  m_cancelled = 0;
  // The dialog styles start in two steps: the first call only records the time and shows the wait
  // cursor, and later calls show the dialog once kDelayMs milliseconds have passed, so short work
  // never flashes a dialog.
  if (m_style == eProgressDialog || m_style == eProgressTimerDialog) {
    if (!m_started) {
      m_startTick = tickCount();
      m_started = true;
      setWaitCursor(true);
      return;
    }
    if (tickCount() - m_startTick < kDelayMs) return;
    setWaitCursor(false);
  } else {
    m_started = true;
  }
  showInterface();
}

void AProgressReporter::showInterface() {
  m_shown = true;
  CWnd* owner = CWnd::FromHandle(m_owner);
  // The owner is disabled only when it was enabled, and m_ownerDisabled records that so
  // endProgress re-enables only what was disabled here.
  if (!m_keepOwnerEnabled && owner && owner->IsWindowEnabled()) {
    owner->EnableWindow(FALSE);
    m_ownerDisabled = true;
  }
  CWnd* capture = CWnd::GetCapture();
  m_captureBefore = capture ? capture->GetSafeHwnd() : nullptr;
  // Capture is released so the mouse reaches the progress window; endProgress gives it back.
  ReleaseCapture();
  if (m_style == eProgressStatusPane && g_statusPane.left == 0 && g_statusPane.top == 0 &&
      g_statusPane.right == 0 && g_statusPane.bottom == 0) {
    m_style = eProgressDialog;
  }
  switch (m_style) {
    case eProgressDialog: {
      m_dialog = new CProgressDialog(this, false, 0);
      m_dialog->Create();
      if (!m_title.IsEmpty()) m_dialog->SetWindowText(m_title);
      if (CWnd* cancel = m_dialog->GetDlgItem(IDCANCEL)) {
        if (m_hideCancel) cancel->ShowWindow(SW_HIDE);
        if (m_cancelAsOk) {
          AString ok;
          ok.LoadStringW(kOkTextId);
          cancel->SetWindowText(ok);
        }
      }
      // Resizing after the title and button text are set lets the dialog fit them before it is
      // centred.
      if (QDialog* dialog = m_dialog->GetDialog()) dialog->adjustSize();
      m_dialog->CenterWindow();
      m_dialog->ShowWindow(SW_SHOW);
      break;
    }
    case eProgressStatusPane:
      m_dialog = new CProgressDialog(this, true, 0);
      m_dialog->Create();
      if (m_hideCancel) {
        if (CWnd* cancel = m_dialog->GetDlgItem(IDCANCEL)) cancel->ShowWindow(SW_HIDE);
      }
      placeOverStatusPane();
      // Shown without activation so keyboard focus stays in the owner.
      m_dialog->ShowWindow(SW_SHOWNOACTIVATE);
      break;
    case eProgressWaitCursor:
      setWaitCursor(true);
      break;
    case eProgressTimerDialog:
      // This dialog is neither created nor shown here; DoModal runs it.
      m_dialog = new CProgressDialog(this, false, timerInterval);
      if (m_hideCancel) {
        if (CWnd* cancel = m_dialog->GetDlgItem(IDCANCEL)) cancel->ShowWindow(SW_HIDE);
      }
      break;
  }
}

void AProgressReporter::placeOverStatusPane() {
  QWidget* strip = m_dialog ? m_dialog->GetWidget() : nullptr;
  if (!strip) return;
  RECT r = g_statusPane;
  // Without an owner the pane rectangle is taken as screen coordinates. Pane {0, 580, 800, 600} in
  // an owner whose client origin is at (100, 50) puts the strip at (100, 630), 800 by 20; the size
  // is held to at least 1 by 1.
  if (CWnd* owner = CWnd::FromHandle(m_owner)) owner->ClientToScreen(&r);
  strip->setGeometry(r.left, r.top, std::max(r.right - r.left, 1), std::max(r.bottom - r.top, 1));
  strip->raise();
}

void AProgressReporter::endProgress() {
  if (!m_started) return;
  m_started = false;
  m_shown = false;
  if (m_ownerDisabled) {
    if (CWnd* owner = CWnd::FromHandle(m_owner)) owner->EnableWindow(TRUE);
    m_ownerDisabled = false;
  }
  delete m_dialog;
  m_dialog = nullptr;
  setWaitCursor(false);
  if (CWnd* capture = CWnd::FromHandle(m_captureBefore)) capture->SetCapture();
  m_captureBefore = nullptr;
}

// With no text the prefix is shown alone for a negative percent, and as "Saving 42 %" for prefix
// "Saving" and 42.
int AProgressReporter::setProgress(const AString* text, int percent) {
  if (!m_started) beginProgress();
  AString composed;
  if (!text) {
    if (percent < 0) {
      composed = m_prefix;
    } else {
      composed.Format(u"%s %d %%", static_cast<const char16_t*>(m_prefix), percent);
    }
    text = &composed;
  }
  // Once cancelled every later call returns 1 without drawing or pumping.
  if (m_cancelled) return 1;
  if (!m_shown) {
    beginProgress();
    // Still within the start delay: nothing is shown and 0 means carry on.
    if (!m_shown) return 0;
  }
  if (m_dialog && m_style == eProgressDialog) {
    m_dialog->SetForegroundWindow();
  } else if (m_dialog && m_style == eProgressStatusPane) {
    placeOverStatusPane();
  }
  if (m_dialog && (m_style == eProgressDialog || m_style == eProgressStatusPane)) {
    // The dialog draws the text and percent, and its result becomes the cancel state.
    m_cancelled = m_dialog->update(text, percent);
  }
  pumpMessage();
  return m_cancelled;
}

// Unlike setProgress this neither updates the text nor pumps events.
int AProgressReporter::checkCancel() {
  if (m_cancelled) return 1;
  if (!m_shown) {
    beginProgress();
    if (!m_shown) return 0;
  }
  if (m_dialog && (m_style == eProgressDialog || m_style == eProgressStatusPane)) {
    m_cancelled = m_dialog->isCancelled();
  }
  return m_cancelled;
}

void AProgressReporter::pumpMessage() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  PumpFilter filter(m_cancelled);
  app->installEventFilter(&filter);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  app->removeEventFilter(&filter);
  // The stop events stay queued for the host's own loop.
  for (auto& [receiver, event] : filter.held) {
    if (receiver) {
      QCoreApplication::postEvent(receiver, event);
    } else {
      delete event;
    }
  }
}

void AProgressReporter::onTimer() {
  if (!timerCallback) return;
  char16_t* text = nullptr;
  int percent = 0;
  // The callback may hand back text made with new[], which is copied and freed here; status -1 or
  // a cancel ends the dialog with IDCANCEL, -2 with IDOK, and anything else keeps it running.
  const __int64 status = timerCallback(&text, &percent, timerUserData);
  AString shown;
  if (text) {
    shown = AString(text);
    delete[] text;
  }
  if (m_dialog) m_cancelled = m_dialog->update(text ? &shown : nullptr, percent);
  if (!m_dialog) return;
  if (status == -1 || m_cancelled) {
    m_dialog->EndDialog(IDCANCEL);
  } else if (status == -2) {
    m_dialog->EndDialog(IDOK);
  }
}

int AProgressReporter::DoModal() {
  // Only the timer-dialog style has a modal loop; other styles get -1.
  if (m_style != eProgressTimerDialog) return -1;
  if (!m_shown) {
    // The host asks for the dialog now: the start delay ends here.
    setWaitCursor(false);
    m_cancelled = 0;
    m_started = true;
    showInterface();
  }
  return m_dialog ? static_cast<int>(m_dialog->DoModal()) : -1;
}

void AProgressReporter::setTitle(const AString& title) {
  m_title = title;
  if (m_dialog && m_style == eProgressDialog) m_dialog->SetWindowText(m_title);
}

void AProgressReporter::SetRectStatusPane(const CRect& rect) {
  g_statusPane = rect;
}

AProgressReporter* ZRGetProgressReporter() {
  return g_installed;
}

// Takes ownership of reporter and deletes the previous one; passing the installed one again does
// nothing, so it is not deleted, and null uninstalls.
void ZRSetProgressReporter(AProgressReporter* reporter) {
  if (reporter == g_installed) return;
  AProgressReporter* previous = std::exchange(g_installed, reporter);
  delete previous;
}

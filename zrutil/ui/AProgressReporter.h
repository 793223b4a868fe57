// AProgressReporter: reports the progress of a long operation and lets the user cancel it, in
// one of four styles: a progress dialog, a bar over the host's status pane, only a wait cursor,
// or a modal dialog driven by a timer callback. While it runs it disables the owner window,
// keeps the interface alive by processing the GUI thread's events, and turns the Escape key into
// a cancel request. One reporter can be installed process-wide (ZRSetProgressReporter).
//
//   AProgressReporter progress(eProgressDialog, TRUE, 0, owner, FALSE);
//   progress.setPrefix(u"Saving");
//   for (int i = 0; i <= 100; ++i)
//     if (progress.setProgress(nullptr, i)) break;       // "Saving 40 %"; 1 once cancelled
//
// On Qt: pumpMessage processes the events waiting (QCoreApplication::processEvents) through an
// application event filter. A key press of Escape is taken and sets the cancelled flag. What the
// host's Windows messages 992 to 1000 were, are posted events of the types QEvent::User + 992 to
// QEvent::User + 1000 (kStopPumpFirst to kStopPumpLast): one stops the pumping and stays queued
// for the host's own event loop (a copy made with clone(); an event whose class does not
// override clone() reaches its receiver during the pumping instead, whole). The host's timer
// 0xB001 is a window timer of that identifier (CWnd::SetTimer(0xB001, ...)): its ticks during
// the pumping are dropped.
#pragma once
/// \file
/// \ingroup layer_ui

#include <QEvent>

#include "zrutil/core/AString.h"
#include "zrutil/platform/win/CObject.h"
#include "zrutil/platform/win/CRect.h"
#include "zrutil/platform/win/WinTypes.h"
#include "zrutil/ui/ZRUiExport.h"

class CProgressDialog;

/// How an AProgressReporter shows the progress.
enum ProgressStyle {
  /// A progress dialog, shown after kDelayMs.
  eProgressDialog = 0,
  /// A bar over the host's status pane (SetRectStatusPane); without one, as eProgressDialog.
  eProgressStatusPane = 1,
  /// Only the wait cursor.
  eProgressWaitCursor = 2,
  /// A modal dialog driven by the timer callback (DoModal).
  eProgressTimerDialog = 3
};

/// The timer style's callback: may set *text to a text it allocated with new[] (the reporter
/// shows and frees it) and *percent; returns -1 to cancel, -2 to finish, anything else to go on.
using ProgressTimerCallback = __int64 (*)(char16_t** text, int* percent, void* userData);

/// Belongs to the GUI thread (it makes windows and processes that thread's events); needs a
/// QApplication.
/// \ingroup layer_ui
class ZR_UI_API AProgressReporter : public CObject {
  DECLARE_DYNAMIC(AProgressReporter)
 public:
  /// The posted event types that stop pumpMessage (the host's messages 992 to 1000).
  static constexpr int kStopPumpFirst = QEvent::User + 992;
  /// The last of those event types (included).
  static constexpr int kStopPumpLast = QEvent::User + 1000;
  /// The window timer whose ticks pumpMessage drops.
  static constexpr UINT_PTR kDroppedTimerId = 0xB001;
  /// Styles 0 and 3 show their window only after this long.
  static constexpr unsigned kDelayMs = 500;

  /// Style 1, begun at once, no prefix, the main window as owner, which it disables.
  AProgressReporter();
  /// The prefix is string resource `prefixStringId` (none for 0); the owner is `owner`, else the
  /// main window (AfxGetMainWnd); `beginNow` non-zero begins at once. `keepOwnerEnabled` non-zero
  /// leaves the owner enabled.
  AProgressReporter(ProgressStyle style, int beginNow, unsigned int prefixStringId, HWND owner,
                    int keepOwnerEnabled);
  /// Ends the progress when it has started.
  ~AProgressReporter() override;
  AProgressReporter(const AProgressReporter&) = delete;
  AProgressReporter& operator=(const AProgressReporter&) = delete;

  /// Starts the progress; styles 0 and 3 first show only a wait cursor, and their window once
  /// 500 ms have passed (at a later call). Nothing once the window is shown.
  void beginProgress();
  /// Ends it: the window goes, the owner is enabled again, the wait cursor and the mouse capture
  /// are as before. Nothing when not started.
  void endProgress();
  /// Shows `text`, or when null the prefix (negative `percent`) or "<prefix> <percent> %", and
  /// the bar at `percent`; processes the waiting events. Returns 1 once cancelled, else 0.
  int setProgress(const AString* text, int percent);
  /// 1 once cancelled (by the cancel button or Escape), else 0.
  int checkCancel();
  /// Processes the GUI thread's waiting events, Escape becoming a cancel (see the top).
  void pumpMessage();
  /// The timer style's tick: calls timerCallback and shows its text and percentage; -1 (or a
  /// cancel) ends the dialog with 2, -2 with 1.
  void onTimer();
  /// Runs the timer style's dialog modally (its window is made now if the delay still runs);
  /// returns 1 or 2, or -1 in another style.
  int DoModal();

  /// The text setProgress shows when it gets none (followed by the percentage); replaces the
  /// string resource given to the constructor.
  void setPrefix(AString prefix) { m_prefix = std::move(prefix); }
  /// The caption of the style-0 dialog.
  void setTitle(const AString& title);
  /// Non-zero hides the cancel button of the dialog made afterwards.
  void hideCancel(int hide) { m_hideCancel = hide; }
  /// The value last given to hideCancel (0 at first): non-zero when the cancel button is hidden.
  int IsHibeCancel() const { return m_hideCancel; }
  /// Non-zero labels the cancel button of the style-0 dialog with string 1023 ("OK").
  void setCancelAsOK(int cancelAsOk) { m_cancelAsOk = cancelAsOk; }
  /// The status pane of style 1, in the owner's client coordinates (all 0: none, and style 1
  /// then behaves as style 0). Process-wide.
  static void SetRectStatusPane(const CRect& rect);

  /// The timer style's interval (milliseconds), user data and callback; all 0 at first.
  unsigned int timerInterval = 0;
  /// Handed to timerCallback at each tick; not owned.
  void* timerUserData = nullptr;
  /// Called at each tick of the timer style (see ProgressTimerCallback); null: no callback.
  ProgressTimerCallback timerCallback = nullptr;

 protected:
  /// Milliseconds of a steady clock (the delay is measured with it); tests replace it.
  virtual unsigned long long tickCount() const;

 private:
  class PumpFilter;

  void showInterface();
  void placeOverStatusPane();
  void setWaitCursor(bool on);

  AString m_prefix;
  AString m_title;
  int m_cancelled = 0;
  bool m_started = false;
  ProgressStyle m_style;
  unsigned long long m_startTick = 0;
  bool m_shown = false;
  bool m_waitCursor = false;
  CProgressDialog* m_dialog = nullptr;
  bool m_ownerDisabled = false;
  HWND m_captureBefore = nullptr;
  HWND m_owner = nullptr;
  int m_keepOwnerEnabled = 0;
  int m_hideCancel = 0;
  int m_cancelAsOk = 0;
};

/// The process-wide reporter, or null.
ZR_UI_API AProgressReporter* ZRGetProgressReporter();
/// Installs `reporter` (owned from now on); the one installed before is deleted.
ZR_UI_API void ZRSetProgressReporter(AProgressReporter* reporter);

// CWnd: the framework's window object over a QWidget, with the members the library's windows
// use: control identifiers, window text, enabling, visibility, the client rectangle, timers and
// the mouse capture. An HWND is a handle to such a window: FromHandle maps it back through a
// registry of live windows, so a handle of a window that is gone (or one never handed out)
// gives null, never a dangling object.
//
//   CWnd wnd;  wnd.Attach(new QLineEdit, true);       // owns the widget
//   HWND h = wnd.GetSafeHwnd();                        // CWnd::FromHandle(h) == &wnd
//   wnd.SetWindowText(u"25.4mm");
#pragma once
/// \file
/// \ingroup layer_ui

#include <map>

#include "zrutil/platform/win/CString.h"
#include "zrutil/platform/win/RECT.h"
#include "zrutil/platform/win/WinTypes.h"
#include "zrutil/ui/ZRUiExport.h"

class QTimer;
class QWidget;

/// ShowWindow commands.
constexpr int SW_HIDE = 0;
/// ShowWindow: shows the window without activating it.
constexpr int SW_SHOWNOACTIVATE = 4;
/// ShowWindow: shows the window (activating a top-level one).
constexpr int SW_SHOW = 5;

/// Windows belong to the GUI thread: every member is called there, except GetSafeHwnd and
/// FromHandle, which any thread may call.
/// \ingroup layer_ui
class ZR_UI_API CWnd {
 public:
  CWnd();
  /// Deletes the widget when the window owns it.
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  /// Makes `widget` this window (after detaching any other) and gives it a new handle. With
  /// `owned` the window deletes the widget in DestroyWindow and in its destructor. When Qt deletes
  /// the widget first (with its parent), the window detaches by itself and its handle dies.
  void Attach(QWidget* widget, bool owned = false);
  /// Lets go of the widget (not deleting it) and returns it; the handle dies.
  QWidget* Detach();
  /// The widget, or null.
  QWidget* GetWidget() const { return m_widget; }
  /// This window's handle; null while there is no widget.
  HWND GetSafeHwnd() const;
  /// The live window of `handle`; null for null, a stale or a foreign handle.
  static CWnd* FromHandle(HWND handle);
  /// The window attached to `widget`, or null.
  static CWnd* FromWidget(const QWidget* widget);
  /// Deletes an owned widget (detaches any other); TRUE when there was a widget.
  virtual BOOL DestroyWindow();

  /// The control identifier (0 until set).
  int GetDlgCtrlID() const { return m_id; }
  /// Sets the control identifier; returns the previous one.
  int SetDlgCtrlID(int id);
  /// The window with identifier `id` among the widgets inside this one; null when none has it.
  CWnd* GetDlgItem(int id) const;

  /// The text: an edit field's, a label's or a button's text, else the window title.
  void SetWindowText(const char16_t* text);
  /// Copies at most `maxCount` - 1 units of the text and a terminating 0 into `buf`; returns
  /// the units copied (0 when `buf` is null or `maxCount` < 1).
  int GetWindowText(char16_t* buf, int maxCount) const;
  /// The whole text into `text`; empty without a widget.
  void GetWindowText(CString& text) const;
  /// The text's length in UTF-16 units, without a terminator; 0 without a widget.
  int GetWindowTextLength() const;

  /// Enables or disables input; returns non-zero when the window was disabled before.
  BOOL EnableWindow(BOOL enable = TRUE);
  /// Non-zero when the widget takes input (it and its parents are enabled); FALSE without one.
  BOOL IsWindowEnabled() const;
  /// SW_HIDE hides, SW_SHOW shows (and activates a top-level window), SW_SHOWNOACTIVATE shows
  /// without activating. Returns non-zero when the window was visible before.
  BOOL ShowWindow(int command);
  /// Non-zero when the widget is shown (it and its parents); FALSE without one.
  BOOL IsWindowVisible() const;
  /// The client area: (0, 0) to its width and height; all 0 without a widget.
  void GetClientRect(RECT* rect) const;
  /// Moves `rect` from this window's client coordinates to the screen's.
  void ClientToScreen(RECT* rect) const;
  /// Asks for the window to be painted again.
  void Invalidate(BOOL erase = TRUE);
  /// Gives this window the keyboard focus; returns the window that had it (null when none or
  /// not a CWnd).
  CWnd* SetFocus();
  /// Centres a top-level window on its screen.
  void CenterWindow();
  /// Raises and activates the window.
  BOOL SetForegroundWindow();

  /// Starts (or restarts) timer `id`: OnTimer(id) every `elapse` milliseconds until KillTimer.
  /// Returns `id`, or 0 without a widget or with `id` 0. The last argument (a callback on
  /// Windows) must be null.
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* unused = nullptr);
  /// Stops timer `id`; FALSE when there is no such timer.
  BOOL KillTimer(UINT_PTR id);
  /// The name of the property that a window timer's QTimer carries with its identifier, for
  /// event filters that recognise the library's timers.
  static const char* timerIdProperty();

  /// Delivers `message` to WindowProc on the GUI thread and returns its answer. From another
  /// thread the caller waits until the window has handled it, so the GUI thread must be running
  /// its event loop (and must not be waiting for the caller). 0 when the window has gone before
  /// its turn came.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  /// Whether `window` is a window with a widget now. On the GUI thread, where windows go, the
  /// answer holds until the thread returns to its event loop.
  static bool IsLive(const CWnd* window);

  /// Sends all mouse input to this window; returns the window that had the capture.
  CWnd* SetCapture();
  /// The window that has the mouse capture (null when none or not a CWnd).
  static CWnd* GetCapture();

 protected:
  /// Called on each tick of a timer started with SetTimer.
  virtual void OnTimer(UINT_PTR id);
  /// Handles a message sent with SendMessage (the library's and the host's own, such as the
  /// file monitor's 2258), on the GUI thread; the default answers 0.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void forget();

  QWidget* m_widget = nullptr;
  bool m_owned = false;
  int m_id = 0;
  unsigned long long m_handle = 0;
  std::map<UINT_PTR, QTimer*> m_timers;
  /// The widget's destroyed connection (a QMetaObject::Connection, kept by pointer so this
  /// header needs no Qt header).
  void* m_destroyedConnection = nullptr;
};

/// Ends the mouse capture, whichever window has it; FALSE when none had it.
ZR_UI_API BOOL ReleaseCapture();
/// The application's main window: the window attached to the active top-level widget (a host
/// attaches its main window to a CWnd so that the library can find it); null when none.
ZR_UI_API CWnd* AfxGetMainWnd();

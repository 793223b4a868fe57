// QtForegroundHandler: brings a process's main window to the foreground for the window layer.
// This process's windows are raised and activated through Qt. Another program's window is asked
// for through the window manager where the desktop allows it: on X11, the first window of the
// window manager's client list (_NET_CLIENT_LIST) whose _NET_WM_PID is the process and that has
// no owner (WM_TRANSIENT_FOR) gets a _NET_ACTIVE_WINDOW request, as a pager sends it for a user's
// click; the window manager decides. Wayland lets no program activate another's window, so there
// a request for another process is declined.
//
//   zr::platform::ForegroundWindow::install(std::make_shared<QtForegroundHandler>());
#pragma once
/// \file
/// \ingroup layer_ui

#include "zrutil/platform/seams/ForegroundWindow.h"
#include "zrutil/ui/ZRUiExport.h"

/// Stateless: may be called from any thread, the work is done on the GUI thread. Installed by
/// zr::ui::install().
/// \ingroup layer_ui
class ZR_UI_API QtForegroundHandler : public zr::platform::ForegroundHandler {
 public:
  /// On the GUI thread (waiting for it from others). For this process's id: raises and
  /// activates the active window when it has no owner, else the first visible top-level window
  /// without an owner. For another process: the X11 request above. False without a
  /// QApplication, without such a window, or when the desktop offers no way.
  bool bringToForeground(unsigned long pid) override;
};

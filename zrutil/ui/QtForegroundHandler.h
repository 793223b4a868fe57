// QtForegroundHandler: brings a process's main window to the foreground for the window layer.
// It reaches the windows of this process only: bringing another program's window forward needs
// the window manager (on X11 through _NET_ACTIVE_WINDOW, which Qt does not offer, and Wayland
// forbids it), so a request for another process is declined.
//
//   zr::platform::ForegroundWindow::install(std::make_shared<QtForegroundHandler>());
#pragma once

#include "zrutil/platform/ForegroundWindow.h"
#include "zrutil/ui/ZRUiExport.h"

class ZR_UI_API QtForegroundHandler : public zr::platform::ForegroundHandler {
 public:
  /// For this process's id, on the GUI thread (waiting for it from others): raises and
  /// activates the active window when it has no owner, else the first visible top-level
  /// window without an owner. False for another process, without a QApplication or without
  /// such a window.
  bool bringToForeground(unsigned long pid) override;
};

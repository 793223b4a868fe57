// QtWindowMessages: delivers the library's messages to a host's windows (the file monitor's
// "file changed", 2258) through CWnd::SendMessage: on the GUI thread, the sender waiting until
// the window has handled it. zr::ui::install() puts it in place.
//
//   zr::platform::WindowMessages::install(std::make_shared<QtWindowMessages>());
#pragma once
/// \file
/// \ingroup layer_ui

#include "zrutil/platform/seams/WindowMessages.h"
#include "zrutil/ui/ZRUiExport.h"

/// Stateless: may be called from any thread; delivery is always on the GUI thread, and a
/// sender from another thread waits (so the GUI thread must be running its event loop).
/// Installed by zr::ui::install().
/// \ingroup layer_ui
class ZR_UI_API QtWindowMessages : public zr::platform::WindowMessageHandler {
 public:
  /// The window's answer; 0 without a QApplication or when the window has gone. The window is
  /// checked on the GUI thread before it is touched, so a sender may hold a window that the GUI
  /// thread deletes meanwhile.
  intptr_t send(CWnd* window, unsigned message, uintptr_t wParam, intptr_t lParam) override;
  /// The window's handle (CWnd::GetSafeHwnd), a serial number never used twice; 0 for a window
  /// without a widget or one that is gone.
  uintptr_t handleOf(CWnd* window) override;
  /// As send, delivered only while the window that `handle` names is `window`. A sender from
  /// another thread stops waiting at `control.stop`: a message still queued is then dropped.
  intptr_t sendToHandle(CWnd* window, uintptr_t handle, unsigned message, uintptr_t wParam,
                        intptr_t lParam, const zr::platform::SendControl& control) override;
};

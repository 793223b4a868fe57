// QtWindowMessages: the window-message seam on the window layer's windows.
#include "zrutil/ui/QtWindowMessages.h"

#include <QCoreApplication>

#include "zrutil/ui/CWnd.h"
#include "zrutil/ui/internal/GuiThread.h"

intptr_t QtWindowMessages::send(CWnd* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
  if (!window || !QCoreApplication::instance()) return 0;
  // On the GUI thread SendMessage calls the window at once; a window that is gone is not
  // dereferenced (IsLive compares addresses only).
  return zr::detail::runOnGuiThread([=]() -> intptr_t {
    return CWnd::IsLive(window) ? window->SendMessage(message, wParam, lParam) : 0;
  });
}

uintptr_t QtWindowMessages::handleOf(CWnd* window) {
  if (!window || !CWnd::IsLive(window)) return 0;
  return reinterpret_cast<uintptr_t>(window->GetSafeHwnd());
}

intptr_t QtWindowMessages::sendToHandle(CWnd* window, uintptr_t handle, unsigned message,
                                        uintptr_t wParam, intptr_t lParam,
                                        const zr::platform::SendControl& control) {
  if (!window || !QCoreApplication::instance()) return 0;
  // The window is found by its handle on the GUI thread: a window made later at the address of
  // one that is gone has another handle and gets nothing. The job owns what the parameters
  // point to, as it may run after its sender has stopped waiting.
  return zr::detail::runOnGuiThread(
      [=, keepAlive = control.keepAlive]() -> intptr_t {
        (void)keepAlive;  // held until the job is done or dropped
        CWnd* live = CWnd::FromHandle(reinterpret_cast<HWND>(handle));
        return live == window ? live->SendMessage(message, wParam, lParam) : 0;
      },
      control.stop);
}

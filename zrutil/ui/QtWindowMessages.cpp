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

// Bringing this process's main window forward with Qt.
#include "zrutil/ui/QtForegroundHandler.h"

#include <QApplication>
#include <QWidget>

#include "zrutil/platform/SystemInfo.h"
#include "zrutil/ui/internal/GuiThread.h"

namespace {

bool isMainWindow(const QWidget* w) {
  return w != nullptr && w->isWindow() && w->isVisible() && w->parentWidget() == nullptr &&
         !(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip);
}

}  // namespace

bool QtForegroundHandler::bringToForeground(unsigned long pid) {
  if (pid != static_cast<unsigned long>(zr::platform::SystemInfo::processId())) return false;
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  return zr::detail::runOnGuiThread([]() -> bool {
    QWidget* target = QApplication::activeWindow();
    if (!isMainWindow(target)) {
      target = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (isMainWindow(w)) {
          target = w;
          break;
        }
      }
    }
    if (target == nullptr) return false;
    target->raise();
    target->activateWindow();
    return true;
  });
}

// The Qt event pump: a nested event loop on the GUI thread, a sleep elsewhere.
#include "zrutil/ui/QtEventPump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "zrutil/ui/internal/GuiThread.h"

void QtEventPump::pumpFor(unsigned milliseconds) {
  if (!zr::detail::onGuiThread()) {
    zr::platform::SleepingEventPump().pumpFor(milliseconds);
    return;
  }
  if (milliseconds == 0) {
    QCoreApplication::processEvents();
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(std::min<unsigned>(milliseconds, INT32_MAX)),
                     Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

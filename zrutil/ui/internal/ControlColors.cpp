// System colours from the application palette.
#include "zrutil/ui/internal/ControlColors.h"

#include <QApplication>
#include <QPalette>

namespace zr::detail {

// Each colour is read from the application palette at the time of the call, so a palette change
// shows in the next call.
QColor buttonFaceColor() {
  return QApplication::palette().color(QPalette::Button);
}

QColor highlight3DColor() {
  return QApplication::palette().color(QPalette::Light);
}

QColor shadow3DColor() {
  return QApplication::palette().color(QPalette::Dark);
}

QColor skinBackgroundColor() {
  return QApplication::palette().color(QPalette::Window);
}

}  // namespace zr::detail

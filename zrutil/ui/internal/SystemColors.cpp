// System colours from the application's palette.
#include "zrutil/ui/internal/SystemColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace zr::detail {

// The palette is copied once per call; index 15 gives the button face, 18 the button text, and
// every other index the window text.
COLORREF systemColor(int index) {
  const QPalette palette = QGuiApplication::palette();
  switch (index) {
    case kColor3DFace:
      return toColorRef(palette.color(QPalette::Button));
    case kColorBtnText:
      return toColorRef(palette.color(QPalette::ButtonText));
    default:
      return toColorRef(palette.color(QPalette::WindowText));
  }
}

}  // namespace zr::detail

// The beep seam: the installed handler, else Qt's beep.
#include "zrutil/ui/MessageBeep.h"

#include <QApplication>

namespace {

zr::ui::BeepHandler& handler() {
  static zr::ui::BeepHandler h;
  return h;
}

}  // namespace

BOOL MessageBeep(UINT type) {
  if (handler()) {
    handler()(type);
  } else {
    QApplication::beep();
  }
  return TRUE;
}

namespace zr::ui {

BeepHandler setBeepHandler(BeepHandler h) {
  BeepHandler previous = std::move(handler());
  handler() = std::move(h);
  return previous;
}

}  // namespace zr::ui

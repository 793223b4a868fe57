// Installing the window layer: the seams of the core get their Qt implementations.
#include "zrutil/ui/UiInstall.h"

#include <memory>

#include "zrutil/platform/EventPump.h"
#include "zrutil/platform/ForegroundWindow.h"
#include "zrutil/platform/MessageBoxPresenter.h"
#include "zrutil/ui/QtEventPump.h"
#include "zrutil/ui/QtForegroundHandler.h"
#include "zrutil/ui/QtMessageBoxPresenter.h"

namespace zr::ui {

void install() {
  zr::platform::MessageBoxPresenter::install(std::make_shared<QtMessageBoxPresenter>());
  zr::platform::EventPump::install(std::make_shared<QtEventPump>());
  zr::platform::ForegroundWindow::install(std::make_shared<QtForegroundHandler>());
  // The core's other window seams get their Qt side here as they land: the file monitor's
  // window message to its owner window and the update prompt's dialog.
}

void uninstall() {
  zr::platform::MessageBoxPresenter::install(nullptr);
  zr::platform::EventPump::install(nullptr);
  zr::platform::ForegroundWindow::install(nullptr);
}

}  // namespace zr::ui

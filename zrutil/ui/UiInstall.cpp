// Installing the window layer: the seams of the core get their Qt implementations.
#include "zrutil/ui/UiInstall.h"

#include <memory>

#include "zrutil/platform/seams/EventPump.h"
#include "zrutil/platform/seams/ForegroundWindow.h"
#include "zrutil/platform/seams/MessageBoxPresenter.h"
#include "zrutil/platform/seams/UpdatePromptPresenter.h"
#include "zrutil/platform/seams/WindowMessages.h"
#include "zrutil/ui/APrompt4UpdateDialog.h"
#include "zrutil/ui/QtEventPump.h"
#include "zrutil/ui/QtForegroundHandler.h"
#include "zrutil/ui/QtMessageBoxPresenter.h"
#include "zrutil/ui/QtWindowMessages.h"

namespace zr::ui {

// Each seam gets its own new Qt object held by a shared_ptr, so the seam shares ownership of it;
// this must run after the QApplication exists and on its thread, as the presenters and pump use
// it.
void install() {
  zr::platform::MessageBoxPresenter::install(std::make_shared<QtMessageBoxPresenter>());
  zr::platform::EventPump::install(std::make_shared<QtEventPump>());
  zr::platform::WindowMessages::install(std::make_shared<QtWindowMessages>());
  zr::platform::UpdatePromptPresenter::install(std::make_shared<QtUpdatePromptPresenter>());
  zr::platform::ForegroundWindow::install(std::make_shared<QtForegroundHandler>());
}

// Hands nullptr to the same five seams that install fills, which puts the headless defaults back;
// it must run while the QApplication still exists.
void uninstall() {
  zr::platform::MessageBoxPresenter::install(nullptr);
  zr::platform::EventPump::install(nullptr);
  zr::platform::WindowMessages::install(nullptr);
  zr::platform::UpdatePromptPresenter::install(nullptr);
  zr::platform::ForegroundWindow::install(nullptr);
}

}  // namespace zr::ui

// The process-wide handler that brings windows to the foreground.
#include "zrutil/platform/seams/ForegroundWindow.h"
#include "zrutil/platform/base/internal/InstalledHandler.h"

namespace zr::platform {

namespace {

zr::detail::InstalledHandler<ForegroundHandler>& slot() {
  // Never destroyed, so that users during static destruction still find the slot.
  static auto* s = new zr::detail::InstalledHandler<ForegroundHandler>();
  return *s;
}

}  // namespace

ForegroundHandler::~ForegroundHandler() = default;

std::shared_ptr<ForegroundHandler> ForegroundWindow::install(
    std::shared_ptr<ForegroundHandler> handler) {
  return slot().install(std::move(handler));
}

std::shared_ptr<ForegroundHandler> ForegroundWindow::current() {
  return slot().current();
}

bool ForegroundWindow::bringToForeground(unsigned long pid) {
  std::shared_ptr<ForegroundHandler> handler = current();
  return handler && handler->bringToForeground(pid);
}

}  // namespace zr::platform

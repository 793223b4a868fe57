// The process-wide handler that brings windows to the foreground.
#include "zrutil/platform/ForegroundWindow.h"

#include <mutex>

namespace zr::platform {

namespace {

// A function-local static, so the mutex is built on first use, whatever order static objects are
// initialised in.
std::mutex& handlerMutex() {
  static std::mutex m;
  return m;
}

// Empty until install is called; read and written only under handlerMutex.
std::shared_ptr<ForegroundHandler>& installed() {
  static std::shared_ptr<ForegroundHandler> handler;
  return handler;
}

}  // namespace

ForegroundHandler::~ForegroundHandler() = default;

std::shared_ptr<ForegroundHandler> ForegroundWindow::install(
    std::shared_ptr<ForegroundHandler> handler) {
  std::lock_guard<std::mutex> lock(handlerMutex());
  // The swap leaves the previous handler, possibly null, in `handler`, which is returned.
  installed().swap(handler);
  return handler;
}

std::shared_ptr<ForegroundHandler> ForegroundWindow::current() {
  std::lock_guard<std::mutex> lock(handlerMutex());
  return installed();
}

bool ForegroundWindow::bringToForeground(unsigned long pid) {
  // Copy taken under the lock, then called with the lock released: a concurrent install cannot
  // free the handler mid-call. False when none is installed.
  std::shared_ptr<ForegroundHandler> handler = current();
  return handler && handler->bringToForeground(pid);
}

}  // namespace zr::platform

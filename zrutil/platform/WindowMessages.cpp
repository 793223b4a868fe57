// The process-wide window message handler.
#include "zrutil/platform/WindowMessages.h"

#include <mutex>

namespace zr::platform {

namespace {

std::mutex& handlerMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<WindowMessageHandler>& installed() {
  static std::shared_ptr<WindowMessageHandler> handler;
  return handler;
}

}  // namespace

WindowMessageHandler::~WindowMessageHandler() = default;

std::shared_ptr<WindowMessageHandler> WindowMessages::install(
    std::shared_ptr<WindowMessageHandler> handler) {
  std::lock_guard<std::mutex> lock(handlerMutex());
  installed().swap(handler);
  return handler;
}

std::shared_ptr<WindowMessageHandler> WindowMessages::current() {
  std::lock_guard<std::mutex> lock(handlerMutex());
  return installed();
}

bool WindowMessages::send(CWnd* window, unsigned message, uintptr_t wParam, intptr_t lParam,
                          intptr_t* result) {
  if (!window) return false;
  std::shared_ptr<WindowMessageHandler> handler = current();
  if (!handler) return false;
  const intptr_t answer = handler->send(window, message, wParam, lParam);
  if (result) *result = answer;
  return true;
}

}  // namespace zr::platform

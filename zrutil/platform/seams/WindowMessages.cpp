// The process-wide window message handler.
#include "zrutil/platform/seams/WindowMessages.h"
#include "zrutil/platform/base/internal/InstalledHandler.h"

namespace zr::platform {

namespace {

// Unlike the presenters' slots, this one gets no default factory. The callers below check for a
// null handler.
zr::detail::InstalledHandler<WindowMessageHandler>& slot() {
  // Never destroyed, so that users during static destruction still find the slot.
  static auto* s = new zr::detail::InstalledHandler<WindowMessageHandler>();
  return *s;
}

}  // namespace

WindowMessageHandler::~WindowMessageHandler() = default;

// The base handler knows no native handle and answers 0.
uintptr_t WindowMessageHandler::handleOf(CWnd* /*window*/) {
  return 0;
}

// The base handler ignores the handle and control and sends to the window itself. A handler that
// overrides only send still answers sendToHandle.
intptr_t WindowMessageHandler::sendToHandle(CWnd* window, uintptr_t /*handle*/, unsigned message,
                                            uintptr_t wParam, intptr_t lParam,
                                            const SendControl& /*control*/) {
  return send(window, message, wParam, lParam);
}

std::shared_ptr<WindowMessageHandler> WindowMessages::install(
    std::shared_ptr<WindowMessageHandler> handler) {
  return slot().install(std::move(handler));
}

std::shared_ptr<WindowMessageHandler> WindowMessages::current() {
  return slot().current();
}

// False means nothing was delivered, for a null window or no installed handler, and then *result
// is left untouched. `result` may be null when the answer is not wanted.
bool WindowMessages::send(CWnd* window, unsigned message, uintptr_t wParam, intptr_t lParam,
                          intptr_t* result) {
  if (!window) return false;
  // Holding this shared_ptr keeps the handler alive for the whole call, even if another thread
  // installs a replacement meanwhile.
  std::shared_ptr<WindowMessageHandler> handler = current();
  if (!handler) return false;
  const intptr_t answer = handler->send(window, message, wParam, lParam);
  if (result) *result = answer;
  return true;
}

uintptr_t WindowMessages::handleOf(CWnd* window) {
  if (!window) return 0;
  std::shared_ptr<WindowMessageHandler> handler = current();
  // Gives 0 for a null window or no handler, the same value the base handleOf gives.
  return handler ? handler->handleOf(window) : 0;
}

bool WindowMessages::sendToHandle(CWnd* window, uintptr_t handle, unsigned message,
                                  uintptr_t wParam, intptr_t lParam, intptr_t* result,
                                  const SendControl& control) {
  if (!window) return false;
  std::shared_ptr<WindowMessageHandler> handler = current();
  if (!handler) return false;
  // Handle 0 means no target handle. The message then goes to the window through send, and
  // `control` is not used.
  const intptr_t answer =
      handle != 0 ? handler->sendToHandle(window, handle, message, wParam, lParam, control)
                  : handler->send(window, message, wParam, lParam);
  if (result) *result = answer;
  return true;
}

}  // namespace zr::platform

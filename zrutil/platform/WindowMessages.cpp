// The process-wide window message handler.
#include "zrutil/platform/WindowMessages.h"
#include "zrutil/platform/internal/InstalledHandler.h"

namespace zr::platform {

namespace {

// The slot is made without a default, so until something is installed current() is null and send
// returns false.
zr::detail::InstalledHandler<WindowMessageHandler>& slot() {
  // Never destroyed, so that users during static destruction still find the slot.
  static auto* s = new zr::detail::InstalledHandler<WindowMessageHandler>();
  return *s;
}

}  // namespace

WindowMessageHandler::~WindowMessageHandler() = default;

// Returns the handler it replaces; null leaves no handler installed.
std::shared_ptr<WindowMessageHandler> WindowMessages::install(
    std::shared_ptr<WindowMessageHandler> handler) {
  return slot().install(std::move(handler));
}

std::shared_ptr<WindowMessageHandler> WindowMessages::current() {
  return slot().current();
}

// Returns false, leaving `*result` untouched, when `window` is null or no handler is installed.
// The local copy keeps the handler alive for the call even if another thread installs a new one.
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

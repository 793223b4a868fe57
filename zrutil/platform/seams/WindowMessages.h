// WindowMessages: where the library's messages to a host's windows go (the file monitor's
// "file changed" message). The window layer installs the handler that delivers them; tests
// install their own. With none installed, nothing is sent.
//
//   class Recorder : public zr::platform::WindowMessageHandler { ... };
//   auto previous = zr::platform::WindowMessages::install(std::make_shared<Recorder>());
//   zr::platform::WindowMessages::send(owner, 2258, reinterpret_cast<uintptr_t>(name), 0);
#pragma once
/// \file
/// \ingroup layer_platform

#include <cstdint>
#include <memory>
#include <stop_token>

#include "zrutil/platform/base/ZRExport.h"

/// The framework's window. The window layer defines it; below that layer a window is an opaque
/// handle that the library only passes on to the installed handler.
class CWnd;

namespace zr::platform {

/// How a sender that may stop waiting hands its message over (WindowMessages::sendToHandle).
/// \ingroup layer_platform
struct SendControl {
  /// Once a stop is requested, the sender no longer waits: a message not yet delivered is
  /// dropped (its window never touched), one being handled finishes without the sender. An
  /// empty token: the sender waits until the window has handled the message.
  std::stop_token stop;
  /// Held by the handler until the message has been handled or dropped, also when the sender
  /// has stopped waiting: the data that wParam or lParam point to.
  std::shared_ptr<const void> keepAlive;
};

/// The seam through which the library's messages reach a host's windows: the window layer
/// implements it and installs it with WindowMessages::install; tests install recorders.
/// \ingroup layer_platform
class ZR_API WindowMessageHandler {
 public:
  /// Handlers are shared and deleted through this base.
  virtual ~WindowMessageHandler();
  /// Delivers `message` with its two parameters to `window` and returns when the window has
  /// handled it, with the window's result. Called on any thread.
  virtual intptr_t send(CWnd* window, unsigned message, uintptr_t wParam, intptr_t lParam) = 0;
  /// The handle that names `window` while it lives and is never given to another window, or 0
  /// when it has none (yet). The default: 0, windows are named by address only.
  virtual uintptr_t handleOf(CWnd* window);
  /// As send, for the window that `handle` named when it was taken (handleOf): nothing is
  /// delivered, and 0 is the answer, once that window is gone, even when another window now
  /// lives at the same address. The wait ends early at `control.stop` (0 is the answer then).
  /// The default ignores the handle and the stop token and calls send.
  virtual intptr_t sendToHandle(CWnd* window, uintptr_t handle, unsigned message, uintptr_t wParam,
                                intptr_t lParam, const SendControl& control);
};

/// The process-wide slot of the window message handler, and sending through it. All members
/// are static and thread-safe.
/// \ingroup layer_platform
class ZR_API WindowMessages {
 public:
  /// Installs `handler` for the whole process (null removes it) and returns the one it
  /// replaces. Thread-safe; a message being delivered keeps its handler alive.
  static std::shared_ptr<WindowMessageHandler> install(
      std::shared_ptr<WindowMessageHandler> handler);
  /// The handler installed now, or null; the shared pointer keeps it alive while it is used.
  static std::shared_ptr<WindowMessageHandler> current();
  /// Sends `message` with its two parameters to `window` through the installed handler and
  /// waits for the answer. False (nothing sent) without a handler or for a null window; else
  /// true, with the window's answer in `result` when given.
  static bool send(CWnd* window, unsigned message, uintptr_t wParam, intptr_t lParam,
                   intptr_t* result = nullptr);
  /// The installed handler's handle of `window` (WindowMessageHandler::handleOf); 0 without a
  /// handler, for a null window, or for one without a handle.
  static uintptr_t handleOf(CWnd* window);
  /// As send, to the window that `handle` (from handleOf, taken while `window` lived) names; a
  /// handle of 0 sends to `window` by address, as send does. With a stop token in `control`
  /// the wait can be given up (see SendControl): a sender on its way out never hangs on a
  /// window thread that waits for it.
  static bool sendToHandle(CWnd* window, uintptr_t handle, unsigned message, uintptr_t wParam,
                           intptr_t lParam, intptr_t* result = nullptr,
                           const SendControl& control = {});
};

}  // namespace zr::platform

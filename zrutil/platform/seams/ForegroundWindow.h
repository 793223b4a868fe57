// ForegroundWindow: how the library brings a process's main window to the foreground. The
// window layer installs the handler that does it; tests install their own. With none installed
// there are no windows to bring forward and nothing happens.
//
//   auto previous = zr::platform::ForegroundWindow::install(std::make_shared<MyHandler>());
//   zr::platform::ForegroundWindow::bringToForeground(pid);
#pragma once
/// \file
/// \ingroup layer_platform

#include <memory>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::platform {

/// What brings a process's window to the foreground: installed by the window layer (or a
/// test) through ForegroundWindow::install.
/// \ingroup layer_platform
class ZR_API ForegroundHandler {
 public:
  virtual ~ForegroundHandler();
  /// Brings the main window of process `pid` (its first visible top-level window) to the
  /// foreground where the handler can; true when it did. Called on any thread.
  virtual bool bringToForeground(unsigned long pid) = 0;
};

/// The process-wide slot of the installed ForegroundHandler, and the call that uses it. No
/// handler is installed at first.
/// \ingroup layer_platform
class ZR_API ForegroundWindow {
 public:
  /// Installs `handler` for the whole process (null removes it) and returns the one it
  /// replaces. Thread-safe; a call in progress keeps its handler alive.
  static std::shared_ptr<ForegroundHandler> install(std::shared_ptr<ForegroundHandler> handler);
  /// The handler installed now, or null.
  static std::shared_ptr<ForegroundHandler> current();
  /// Asks the installed handler; false without one.
  static bool bringToForeground(unsigned long pid);
};

}  // namespace zr::platform

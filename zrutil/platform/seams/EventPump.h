// EventPump: how the library lets time pass while the user interface stays alive (a delay, a
// long operation's progress). The window layer installs a pump that processes the GUI thread's
// events; until then, and on threads without events, the time is slept.
//
//   zr::platform::EventPump::current()->pumpFor(250);   // 250 ms, events processed meanwhile
#pragma once
/// \file
/// \ingroup layer_platform

#include <memory>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::platform {

/// The way time passes while the user interface stays alive, and the process-wide slot that
/// holds the installed pump (install, current). Derive from it and override pumpFor.
/// \ingroup layer_platform
class ZR_API EventPump {
 public:
  virtual ~EventPump();

  /// Returns after `milliseconds`, processing the calling thread's events meanwhile where the
  /// pump can (0: the events already waiting, if any, and no wait).
  virtual void pumpFor(unsigned milliseconds) = 0;

  /// Installs `pump` for the whole process (null reinstalls the sleeping pump) and returns the
  /// one it replaces. Thread-safe; a pump in use keeps itself alive.
  static std::shared_ptr<EventPump> install(std::shared_ptr<EventPump> pump);
  /// The pump installed now.
  static std::shared_ptr<EventPump> current();
};

/// The default pump: sleeps the time; there are no events to process.
/// \ingroup layer_platform
class ZR_API SleepingEventPump : public EventPump {
 public:
  void pumpFor(unsigned milliseconds) override;
};

}  // namespace zr::platform

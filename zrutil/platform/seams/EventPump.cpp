// The process-wide event pump and its sleeping default.
#include "zrutil/platform/seams/EventPump.h"

#include <chrono>
#include <thread>

#include "zrutil/platform/base/internal/InstalledHandler.h"

namespace zr::platform {

namespace {

zr::detail::InstalledHandler<EventPump>& slot() {
  // Never destroyed, so that users during static destruction still find a handler.
  static auto* s = new zr::detail::InstalledHandler<EventPump>(
      []() -> std::shared_ptr<EventPump> { return std::make_shared<SleepingEventPump>(); });
  return *s;
}

}  // namespace

EventPump::~EventPump() = default;

std::shared_ptr<EventPump> EventPump::install(std::shared_ptr<EventPump> pump) {
  return slot().install(std::move(pump));
}

std::shared_ptr<EventPump> EventPump::current() {
  return slot().current();
}

void SleepingEventPump::pumpFor(unsigned milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace zr::platform

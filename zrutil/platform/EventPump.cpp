// The process-wide event pump and its sleeping default.
#include "zrutil/platform/EventPump.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace zr::platform {

namespace {

std::mutex& pumpMutex() {
  static std::mutex m;
  return m;
}

// Created on first use. install and current take pumpMutex, and current hands out a copy of the
// shared_ptr, so a caller keeps a replaced pump alive.
std::shared_ptr<EventPump>& installed() {
  static std::shared_ptr<EventPump> pump = std::make_shared<SleepingEventPump>();
  return pump;
}

}  // namespace

EventPump::~EventPump() = default;

std::shared_ptr<EventPump> EventPump::install(std::shared_ptr<EventPump> pump) {
  // A null argument installs a fresh sleeping pump. The previous pump is returned.
  if (!pump) pump = std::make_shared<SleepingEventPump>();
  std::lock_guard<std::mutex> lock(pumpMutex());
  installed().swap(pump);
  return pump;
}

std::shared_ptr<EventPump> EventPump::current() {
  std::lock_guard<std::mutex> lock(pumpMutex());
  return installed();
}

// Zero returns at once.
void SleepingEventPump::pumpFor(unsigned milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace zr::platform

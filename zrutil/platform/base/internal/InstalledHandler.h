// InstalledHandler: the process-wide slot behind each installable seam of the library (the
// message-box presenter, the diagnostic sink, the event pump, the window messages, ...): a shared
// pointer swapped and read under a mutex, so that a call in progress keeps the handler it took
// alive while another thread installs a new one.
//
//   zr::detail::InstalledHandler<EventPump> slot([] { return std::make_shared<Sleeping>(); });
//   auto previous = slot.install(mine);   // null puts the default back
#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace zr::detail {

template <class T>
class InstalledHandler {
 public:
  /// Makes the handler used while none is installed; null when the seam has no default.
  using MakeDefault = std::shared_ptr<T> (*)();

  explicit InstalledHandler(MakeDefault makeDefault = nullptr)
      : makeDefault_(makeDefault), handler_(makeDefault ? makeDefault() : nullptr) {}

  /// Installs `handler` (null: the default, or none) and returns the one it replaces.
  std::shared_ptr<T> install(std::shared_ptr<T> handler) {
    if (!handler && makeDefault_) handler = makeDefault_();
    std::lock_guard<std::mutex> lock(mutex_);
    handler_.swap(handler);
    return handler;
  }

  /// The handler installed now.
  std::shared_ptr<T> current() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return handler_;
  }

 private:
  const MakeDefault makeDefault_;
  mutable std::mutex mutex_;
  std::shared_ptr<T> handler_;
};

}  // namespace zr::detail

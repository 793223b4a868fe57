// Runs work on the GUI thread (the QApplication's) and hands its result back: directly when the
// caller is that thread, else queued to it with the caller waiting until it is done, or until
// the caller's stop token says it no longer waits.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>

namespace zr::detail {

/// Whether a QCoreApplication exists and the calling thread is its thread.
bool onGuiThread();

/// Calls `work` on the GUI thread from another thread and returns true when it has run there.
/// The hand-over goes through a standard mutex and condition (as a blocking queued call would,
/// but visible to the thread sanitizer); the GUI thread must be running its event loop, or
/// `stop` must end the wait. Once a stop is requested the call returns false at once: work not
/// yet started is dropped and never runs, work already running finishes on the GUI thread on
/// its own. Work that may outlive the wait (a `stop` that can be requested) must own what it
/// uses: capture by value, never the caller's locals by reference.
bool runOnGuiThreadAndWait(std::function<void()> work, std::stop_token stop = {});

/// Calls `work` on the GUI thread and returns its result (see runOnGuiThreadAndWait), or a
/// value-initialised result when the wait was given up at `stop`. Needs a QCoreApplication.
template <class Work>
auto runOnGuiThread(Work work, std::stop_token stop = {}) {
  if (onGuiThread()) return work();
  using Result = decltype(work());
  // The job owns its result (and its copy of `work`): it may finish after a stopped wait.
  auto result = std::make_shared<Result>();
  return runOnGuiThreadAndWait([result, work] { *result = work(); }, std::move(stop)) ? *result
                                                                                      : Result{};
}

}  // namespace zr::detail

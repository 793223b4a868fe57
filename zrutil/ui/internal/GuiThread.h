// Runs work on the GUI thread (the QApplication's) and hands its result back: directly when the
// caller is that thread, else queued to it with the caller waiting until it is done.
#pragma once

#include <functional>

namespace zr::detail {

/// Whether a QCoreApplication exists and the calling thread is its thread.
bool onGuiThread();

/// Calls `work` on the GUI thread from another thread and returns when it has run there. The
/// hand-over goes through a standard mutex and condition (as a blocking queued call would, but
/// visible to the thread sanitizer); the GUI thread must be running its event loop.
void runOnGuiThreadAndWait(const std::function<void()>& work);

/// Calls `work` on the GUI thread and returns its result (see runOnGuiThreadAndWait). Needs a
/// QCoreApplication.
template <class Work>
auto runOnGuiThread(Work work) {
  if (onGuiThread()) return work();
  decltype(work()) result{};
  runOnGuiThreadAndWait([&] { result = work(); });
  return result;
}

}  // namespace zr::detail

// Runs work on the GUI thread (the QApplication's) and hands its result back: directly when the
// caller is that thread, else queued to it with the caller waiting until it is done.
#pragma once

#include <QCoreApplication>
#include <QThread>

namespace zr::detail {

/// Whether a QCoreApplication exists and the calling thread is its thread.
inline bool onGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

/// Calls `work` on the GUI thread and returns its result; the caller (another thread) blocks
/// until the GUI thread's event loop has run it. Needs a QCoreApplication.
template <class Work>
auto runOnGuiThread(Work work) {
  if (onGuiThread()) return work();
  decltype(work()) result{};
  QMetaObject::invokeMethod(QCoreApplication::instance(), work, Qt::BlockingQueuedConnection,
                            &result);
  return result;
}

}  // namespace zr::detail

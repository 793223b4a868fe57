// Work handed to the GUI thread: a queue under a standard mutex, an event that makes the GUI
// thread run it, and a condition the callers wait on (or stop waiting on at their stop token).
#include "zrutil/ui/internal/GuiThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

// ThreadSanitizer cannot see Qt's own locking (Qt is not built with it): the hand-over of an
// event from the thread that made it to the GUI thread is told to it explicitly.
#if defined(__SANITIZE_THREAD__)
#define ZR_TELL_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZR_TELL_TSAN 1
#endif
#endif
#if defined(ZR_TELL_TSAN)
#include <sanitizer/tsan_interface.h>
#endif

namespace zr::detail {

namespace {

// The event `e` is handed to another thread (release) or taken over from one (acquire).
void handOver(const void* e) {
#if defined(ZR_TELL_TSAN)
  __tsan_release(const_cast<void*>(e));
#else
  (void)e;
#endif
}
void takeOver(const void* e) {
#if defined(ZR_TELL_TSAN)
  __tsan_acquire(const_cast<void*>(e));
#else
  (void)e;
#endif
}

// Shared by the caller and the GUI thread: a caller that stops waiting leaves a running job to
// the GUI thread, which finishes it and lets it go.
struct Job {
  std::function<void()> work;
  bool done = false;
};

std::mutex g_mutex;
std::condition_variable_any g_doneCondition;
std::deque<std::shared_ptr<Job>> g_jobs;

QEvent::Type runJobsEvent() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// Lives on the GUI thread; each of its events runs the jobs waiting.
class Invoker : public QObject {
 public:
  bool event(QEvent* e) override {
    takeOver(e);
    if (e->type() != runJobsEvent()) return QObject::event(e);
    for (;;) {
      std::shared_ptr<Job> job;
      {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_jobs.empty()) return true;
        job = g_jobs.front();
        g_jobs.pop_front();
      }
      job->work();
      {
        std::lock_guard<std::mutex> lock(g_mutex);
        job->done = true;
      }
      g_doneCondition.notify_all();
    }
  }
};

Invoker* invoker() {
  static Invoker* instance = [] {
    auto* made = new Invoker;  // lives as long as the process
    made->moveToThread(QCoreApplication::instance()->thread());
    return made;
  }();
  return instance;
}

}  // namespace

bool onGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool runOnGuiThreadAndWait(std::function<void()> work, std::stop_token stop) {
  auto job = std::make_shared<Job>();
  job->work = std::move(work);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_jobs.push_back(job);
  }
  auto* event = new QEvent(runJobsEvent());
  handOver(event);
  QCoreApplication::postEvent(invoker(), event);
  std::unique_lock<std::mutex> lock(g_mutex);
  if (g_doneCondition.wait(lock, stop, [&] { return job->done; })) return true;
  // Given up: a job still queued never runs; one that runs now is left to the GUI thread.
  const auto queued = std::find(g_jobs.begin(), g_jobs.end(), job);
  if (queued != g_jobs.end()) g_jobs.erase(queued);
  return false;
}

}  // namespace zr::detail

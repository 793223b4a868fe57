// Work handed to the GUI thread: a queue under a standard mutex, an event that makes the GUI
// thread run it, and a condition the callers wait on.
#include "zrutil/ui/internal/GuiThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace zr::detail {

namespace {

struct Job {
  const std::function<void()>* work;
  bool done = false;
};

std::mutex g_mutex;
std::condition_variable g_doneCondition;
std::deque<Job*> g_jobs;

QEvent::Type runJobsEvent() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// Lives on the GUI thread; each of its events runs the jobs waiting.
class Invoker : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != runJobsEvent()) return QObject::event(e);
    for (;;) {
      Job* job = nullptr;
      {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_jobs.empty()) return true;
        job = g_jobs.front();
        g_jobs.pop_front();
      }
      (*job->work)();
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

void runOnGuiThreadAndWait(const std::function<void()>& work) {
  Job job{&work};
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_jobs.push_back(&job);
  }
  QCoreApplication::postEvent(invoker(), new QEvent(runJobsEvent()));
  std::unique_lock<std::mutex> lock(g_mutex);
  g_doneCondition.wait(lock, [&] { return job.done; });
}

}  // namespace zr::detail

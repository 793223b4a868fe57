// Messages to windows: SendMessage and the window-message seam deliver on the GUI thread with
// the sender waiting, a window that is gone gets nothing, and the file monitor's "file changed"
// reaches its owner window with the path.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "support/ScratchDir.h"
#include "zrutil/host/AFileMonitor.h"
#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/seams/WindowMessages.h"
#include "zrutil/ui/CWnd.h"
#include "zrutil/ui/UiInstall.h"

namespace {

class RecordingWindow : public CWnd {
 public:
  RecordingWindow() { Attach(new QWidget, true); }
  std::atomic<unsigned> message{0};
  std::atomic<QThread*> thread{nullptr};
  std::u16string text;  // the path of a 2258, copied while it is valid

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    message = msg;
    thread = QThread::currentThread();
    if (msg == AFileMonitor::st_nFileChangedMsgID && wParam) {
      text = reinterpret_cast<const char16_t*>(wParam);
    }
    return static_cast<LRESULT>(wParam) + lParam;
  }
};

// Runs `work` on a thread of its own while the GUI thread keeps its event loop running.
template <class Work>
void fromWorker(Work work) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
  worker.join();
}

TEST(WindowMessagesThreadTest, SendMessageRunsOnTheGuiThreadAndAnswers) {
  RecordingWindow window;
  EXPECT_EQ(window.SendMessage(1077, 40, 2), 42) << "on the GUI thread: at once";
  LRESULT answer = 0;
  fromWorker([&] { answer = window.SendMessage(1078, 5, 1); });
  EXPECT_EQ(answer, 6);
  EXPECT_EQ(window.message.load(), 1078u);
  EXPECT_EQ(window.thread.load(), QCoreApplication::instance()->thread());
}

TEST(WindowMessagesThreadTest, TheSeamDeliversAndAWindowThatIsGoneGetsNothing) {
  zr::ui::install();
  auto window = std::make_unique<RecordingWindow>();
  intptr_t result = 0;
  bool sent = false;
  fromWorker([&] { sent = zr::platform::WindowMessages::send(window.get(), 2300, 7, 0, &result); });
  EXPECT_TRUE(sent);
  EXPECT_EQ(result, 7);
  EXPECT_EQ(window->message.load(), 2300u);

  CWnd* gone = window.get();
  window.reset();
  EXPECT_FALSE(CWnd::IsLive(gone));
  fromWorker([&] { zr::platform::WindowMessages::send(gone, 2300, 7, 0, &result); });
  EXPECT_EQ(result, 0) << "a deleted window is never called";
  zr::ui::uninstall();
}

// A message for a window that is gone never reaches a window made later at the same address
// (handles are never reused): neither SendMessage waiting for the GUI thread, nor the seam, nor
// the file monitor.
TEST(WindowMessagesThreadTest, AWindowMadeAtAGoneWindowsAddressGetsNothingOfIt) {
  zr::ui::install();
  alignas(RecordingWindow) unsigned char place[sizeof(RecordingWindow)];
  auto* first = new (place) RecordingWindow;
  const uintptr_t handle = zr::platform::WindowMessages::handleOf(first);
  ASSERT_NE(handle, 0u);
  ScratchDir dir;
  const std::string path = dir.path() + "/job.prn";
  AFileMonitor monitor(first);
  ASSERT_EQ(monitor.AddFilePath(AString(zr::platform::FileSystem::fromNative(path).c_str())), 1);
  first->~RecordingWindow();

  auto* second = new (place) RecordingWindow;  // the same address, a new handle
  ASSERT_NE(zr::platform::WindowMessages::handleOf(second), handle);
  intptr_t result = -1;
  fromWorker(
      [&] { zr::platform::WindowMessages::sendToHandle(second, handle, 2300, 7, 0, &result); });
  EXPECT_EQ(result, 0);
  std::ofstream(path) << "changed";
  fromWorker([&] { monitor.TestForChanges(); });
  EXPECT_EQ(second->message.load(), 0u) << "the gone window's messages reached the new one";
  EXPECT_EQ(second->SendMessage(2301, 1, 1), 2) << "its own messages still reach it";
  second->~RecordingWindow();
  zr::ui::uninstall();
}

TEST(WindowMessagesThreadTest, SendMessageWaitingForTheGuiThreadSkipsAWindowMadeInItsPlace) {
  alignas(RecordingWindow) unsigned char place[sizeof(RecordingWindow)];
  auto* first = new (place) RecordingWindow;
  std::atomic<bool> done{false};
  LRESULT answer = -1;
  std::thread worker([&] {
    answer = first->SendMessage(2302, 5, 0);
    done = true;
  });
  // The call now waits in the GUI thread's queue, which runs only below.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  first->~RecordingWindow();
  auto* second = new (place) RecordingWindow;
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
  worker.join();
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(second->message.load(), 0u);
  second->~RecordingWindow();
}

TEST(WindowMessagesThreadTest, FileMonitorTellsItsOwnerWindowWithThePath) {
  zr::ui::install();
  ScratchDir dir;
  const std::string path = dir.path() + "/job.prn";
  RecordingWindow window;
  {
    AFileMonitor monitor(&window);
    const std::u16string wide = zr::platform::FileSystem::fromNative(path);
    ASSERT_EQ(monitor.AddFilePath(AString(wide.c_str())), 1);
    std::ofstream(path) << "a job that was not there";
    // A polling pass on another thread, as the monitor's worker makes it.
    fromWorker([&] { monitor.TestForChanges(); });
    EXPECT_EQ(window.message.load(), AFileMonitor::st_nFileChangedMsgID);
    EXPECT_EQ(window.thread.load(), QCoreApplication::instance()->thread());
    EXPECT_EQ(window.text, wide);
  }
  zr::ui::uninstall();
}

// Ends the test program when the GUI thread has not got past a step in 10 s: a hang is a
// failure of its own, not the run's time limit.
class HangGuard {
 public:
  explicit HangGuard(const char* step)
      : watcher_([this, step] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_.wait_for(lock, std::chrono::seconds(10), [this] { return passed_; })) {
            std::fprintf(stderr, "hung for 10 s: %s\n", step);
            std::_Exit(1);
          }
        }) {}
  ~HangGuard() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      passed_ = true;
    }
    done_.notify_all();
    watcher_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool passed_ = false;
  std::thread watcher_;
};

// The GUI thread is busy (or its event loop has ended) while the monitor's worker waits for it
// with a report; then the GUI thread uses the monitor, stops it and deletes it. None of that
// may wait for the worker's report, which is dropped: the window never sees it. A stopped
// monitor reports the dropped change after its next Start.
TEST(WindowMessagesThreadTest, FileMonitorUsedStoppedAndDeletedWhileItsReportWaits) {
  zr::ui::install();
  ScratchDir dir;
  const std::string path = dir.path() + "/job.prn";
  const std::u16string wide = zr::platform::FileSystem::fromNative(path);
  const std::u16string other = zr::platform::FileSystem::fromNative(dir.path() + "/other.prn");
  RecordingWindow window;

  auto monitor = std::make_unique<AFileMonitor>(&window);
  ASSERT_EQ(monitor->AddFilePath(AString(wide.c_str())), 1);
  ASSERT_EQ(monitor->Start(), 1);
  std::ofstream(path) << "a job";
  // No events run on this thread now: the worker's pass (within a second) waits for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  {
    HangGuard guard("the monitor used from the GUI thread while its report waits");
    EXPECT_EQ(monitor->AddFilePath(AString(other.c_str())), 1);
    EXPECT_EQ(monitor->RemoveFilePath(AString(other.c_str())), 1);
    monitor->TestForChanges();
    EXPECT_EQ(monitor->Stop(), 1);
  }
  QTest::qWait(300);
  EXPECT_EQ(window.message.load(), 0u) << "a report of a stopped monitor reached the window";
  EXPECT_EQ(monitor->Start(), 1);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return window.message.load() == AFileMonitor::st_nFileChangedMsgID; }, 10000))
      << "the change dropped at Stop was not reported after Start";
  EXPECT_EQ(window.text, wide);

  window.message = 0;
  std::ofstream(path, std::ios::app) << ", longer";
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  {
    HangGuard guard("deleting the monitor on the GUI thread while its report waits");
    monitor.reset();
  }
  QTest::qWait(300);
  EXPECT_EQ(window.message.load(), 0u) << "a report of a deleted monitor reached the window";
  zr::ui::uninstall();
}

}  // namespace

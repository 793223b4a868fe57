// Tests of the file monitor: the change test at an injected time, polling passes on real files
// with their times set in the past (no dependence on the clock's pace), removal, the window
// message through an installed handler and a null owner, and the worker thread (suite
// AFileMonitorThreadTest, run under ThreadSanitizer).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/ScratchDir.h"
#include "zrutil/host/AFileMonitor.h"
#include "zrutil/platform/os/CalendarTime.h"
#include "zrutil/platform/seams/WindowMessages.h"

namespace {

namespace fs = std::filesystem;

AString wide(const std::string& s) {
  return AString::fromUtf8(s);
}

// Writes `bytes` and dates the file an hour back, so that its change is past the quiet time.
void writeOld(const std::string& path, const std::string& bytes, int hoursBack = 1) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  const auto when = fs::file_time_type::clock::now() - std::chrono::hours(hoursBack);
  fs::last_write_time(path, when);
}

// Records the names it is told about.
class RecordingMonitor : public AFileMonitor {
 public:
  using AFileMonitor::AFileMonitor;
  ~RecordingMonitor() override { Stop(); }
  void NotifyFileChanged(const CFileStatus& status) override {
    std::lock_guard<std::mutex> lock(m);
    names.push_back(AString(status.m_szFullName).toUtf8());
  }
  std::vector<std::string> taken() {
    std::lock_guard<std::mutex> lock(m);
    return std::exchange(names, {});
  }
  std::mutex m;
  std::vector<std::string> names;
};

// Records the messages sent to windows.
class RecordingHandler : public zr::platform::WindowMessageHandler {
 public:
  intptr_t send(CWnd* window, unsigned message, uintptr_t wParam, intptr_t lParam) override {
    std::lock_guard<std::mutex> lock(m);
    sent.push_back(
        {window, message, AString(reinterpret_cast<const char16_t*>(wParam)).toUtf8(), lParam});
    return 0;
  }
  struct Sent {
    CWnd* window;
    unsigned message;
    std::string name;
    intptr_t lParam;
  };
  std::mutex m;
  std::vector<Sent> sent;
};

TEST(AFileMonitorTest, ChangeTestAtAGivenTime) {
  const long long now = 1'000'000;
  CFileStatus old, cur;
  old.m_mtime = now - 100;
  old.m_size = 10;
  struct Case {
    long long newMtime;
    uint64_t newSize;
    int changed;
  } cases[] = {
      {now - 100, 10, 0},  // nothing changed
      {now - 2, 10, 1},    // time changed, quiet for more than a second
      {now - 1, 10, 0},    // quiet for exactly a second: not yet
      {now, 10, 0},        // just written, same size: later
      {now, 11, 1},        // size changed: at once
      {now - 100, 0, 1},   // same time, other size
  };
  for (const Case& c : cases) {
    cur.m_mtime = c.newMtime;
    cur.m_size = c.newSize;
    EXPECT_EQ(AFileMonitor::IsFileChanged(old, cur, now), c.changed)
        << c.newMtime << " " << c.newSize;
  }
}

TEST(AFileMonitorTest, PassesReportEachChangeOnce) {
  ScratchDir scratch;
  const std::string file = scratch.at("job.prn");
  RecordingMonitor monitor(nullptr);
  EXPECT_EQ(monitor.AddFilePath(wide(file)), 1);  // not there yet: an empty baseline
  monitor.TestForChanges();
  EXPECT_TRUE(monitor.taken().empty());
  writeOld(file, "abc");
  monitor.TestForChanges();
  EXPECT_EQ(monitor.taken(), std::vector<std::string>{file});
  monitor.TestForChanges();
  EXPECT_TRUE(monitor.taken().empty());  // reported once
  // Rewritten with the same size just now: reported once it has been quiet.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "xyz";
  fs::last_write_time(file, fs::file_time_type::clock::now());
  monitor.TestForChanges();
  EXPECT_TRUE(monitor.taken().empty());
  fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  monitor.TestForChanges();
  EXPECT_EQ(monitor.taken(), std::vector<std::string>{file});
}

TEST(AFileMonitorTest, RemoveAndOddPathsKeepItRunning) {
  ScratchDir scratch;
  const std::string file = scratch.at("a.txt");
  const std::string folder = scratch.at("d");
  const std::string longPath = scratch.path() + "/" + std::string(300, 'x');
  RecordingMonitor monitor(nullptr);
  EXPECT_EQ(monitor.RemoveFilePath(wide(file)), 0);  // not watched
  monitor.AddFilePath(wide(file));
  monitor.AddFilePath(wide(file));  // watched twice
  monitor.AddFilePath(wide(longPath));
  fs::create_directory(folder);
  writeOld(folder + "/f", "1");
  monitor.AddFilePath(wide(folder));
  // A file replaced by a folder, a deleted folder, a path too long for a status.
  fs::create_directory(file);
  fs::remove_all(folder);
  monitor.TestForChanges();
  monitor.TestForChanges();
  EXPECT_EQ(monitor.RemoveFilePath(wide(file)), 1);  // both entries
  EXPECT_EQ(monitor.RemoveFilePath(wide(file)), 0);
  EXPECT_EQ(monitor.RemoveFilePath(wide(longPath)), 1);
  EXPECT_EQ(monitor.RemoveFilePath(wide(longPath)), 0);
}

// A notification may remove the entry being reported and add another one.
class ReentrantMonitor : public AFileMonitor {
 public:
  ReentrantMonitor(const std::string& other) : AFileMonitor(nullptr), other_(other) {}
  void NotifyFileChanged(const CFileStatus& status) override {
    ++calls;
    RemoveFilePath(AString(status.m_szFullName));
    AddFilePath(AString::fromUtf8(other_));
  }
  int calls = 0;

 private:
  std::string other_;
};

TEST(AFileMonitorTest, NotificationMayChangeTheList) {
  ScratchDir scratch;
  ReentrantMonitor monitor(scratch.at("b"));
  monitor.AddFilePath(wide(scratch.at("a")));
  writeOld(scratch.at("a"), "1");
  monitor.TestForChanges();
  EXPECT_EQ(monitor.calls, 1);
  EXPECT_EQ(monitor.RemoveFilePath(wide(scratch.at("a"))), 0);
  EXPECT_EQ(monitor.RemoveFilePath(wide(scratch.at("b"))), 1);
}

TEST(AFileMonitorTest, MessageToTheOwnerWindow) {
  ScratchDir scratch;
  const std::string file = scratch.at("image.tif");
  auto handler = std::make_shared<RecordingHandler>();
  auto previous = zr::platform::WindowMessages::install(handler);
  CWnd* owner = reinterpret_cast<CWnd*>(0x1234);
  {
    AFileMonitor monitor(owner);
    AFileMonitor ownerless(nullptr);
    monitor.AddFilePath(wide(file));
    ownerless.AddFilePath(wide(file));
    writeOld(file, "12345");
    monitor.TestForChanges();
    ownerless.TestForChanges();
    ownerless.TestForChanges();
  }
  zr::platform::WindowMessages::install(previous);
  ASSERT_EQ(handler->sent.size(), 1u);  // none from the monitor without an owner
  EXPECT_EQ(handler->sent[0].window, owner);
  EXPECT_EQ(handler->sent[0].message, 2258u);
  EXPECT_EQ(handler->sent[0].name, file);
  EXPECT_EQ(handler->sent[0].lParam, 0);
}

// The completion routine frees the copy of the name that came with a change notice, and only
// that (the sanitizer builds see a leak or a wrong free).
TEST(AFileMonitorTest, SendAsyncProcFreesTheNoticesCopyOfTheName) {
  AFileMonitor::SendAsyncProc(nullptr, AFileMonitor::st_nFileChangedMsgID,
                              reinterpret_cast<ULONG_PTR>(new CString(u"/srv/jobs/banner.eps")), 1);
  AFileMonitor::SendAsyncProc(nullptr, AFileMonitor::st_nFileChangedMsgID, 0, 0);
  auto* other = new CString(u"kept");
  AFileMonitor::SendAsyncProc(nullptr, AFileMonitor::st_nFileChangedMsgID + 1,
                              reinterpret_cast<ULONG_PTR>(other), 0);
  EXPECT_EQ(*other, u"kept");
  delete other;
}

TEST(AFileMonitorTest, StopWithoutStart) {
  AFileMonitor monitor(nullptr);
  EXPECT_EQ(monitor.Stop(), 1);
  EXPECT_EQ(monitor.Stop(), 1);
}

TEST(AFileMonitorThreadTest, WorkerReportsWhileHostAddsAndRemoves) {
  ScratchDir scratch;
  const std::string file = scratch.at("job.prn");
  RecordingMonitor monitor(nullptr);
  monitor.AddFilePath(wide(file));
  EXPECT_EQ(monitor.Start(), 1);
  EXPECT_EQ(monitor.Start(), 1);  // already running
  writeOld(file, "data");
  EXPECT_TRUE(eventually([&] { return !monitor.taken().empty(); }));
  // The host's thread changes the list while the worker polls.
  std::thread host([&] {
    for (int i = 0; i < 50; ++i) {
      monitor.AddFilePath(wide(scratch.at("other")));
      monitor.RemoveFilePath(wide(scratch.at("other")));
    }
  });
  host.join();
  EXPECT_EQ(monitor.Stop(), 1);
  // Stopped: a change is no longer reported, and the list survives a restart.
  writeOld(file, "longer data", 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(monitor.taken().empty());
  EXPECT_EQ(monitor.Start(), 1);
  EXPECT_TRUE(eventually([&] { return !monitor.taken().empty(); }));
}

// A handler that keeps the worker longer than Stop waits: Stop returns, the destructor waits.
TEST(AFileMonitorThreadTest, DestructorWaitsForAWorkerThatOutlastsStop) {
  ScratchDir scratch;
  const std::string file = scratch.at("slow");
  std::atomic<bool> inHandler{false}, handlerDone{false};
  class SlowHandler : public zr::platform::WindowMessageHandler {
   public:
    SlowHandler(std::atomic<bool>& in, std::atomic<bool>& done) : in_(in), done_(done) {}
    intptr_t send(CWnd*, unsigned, uintptr_t, intptr_t) override {
      in_ = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1800));
      done_ = true;
      return 0;
    }
    std::atomic<bool>& in_;
    std::atomic<bool>& done_;
  };
  auto previous =
      zr::platform::WindowMessages::install(std::make_shared<SlowHandler>(inHandler, handlerDone));
  {
    AFileMonitor monitor(reinterpret_cast<CWnd*>(0x1));
    monitor.AddFilePath(wide(file));
    writeOld(file, "x");
    monitor.Start();
    ASSERT_TRUE(eventually([&] { return inHandler.load(); }));
    EXPECT_EQ(monitor.Stop(), 1);   // after its 1000 ms, the handler still runs
    EXPECT_EQ(monitor.Start(), 1);  // a new worker beside the old one
  }
  EXPECT_TRUE(handlerDone.load());
  zr::platform::WindowMessages::install(previous);
}

}  // namespace

// Thread objects: start suspended, exit codes through controllers, suspension that really stops
// the thread, self-suspension, ExitThread, priorities and names, the main-thread test; and, in
// KXThreadTerminateTest, DeleteThread in each state of the thread (kept out of the suites the
// thread sanitizer runs: a thread ended by the raw exit call never reports its end to it).
#include "zrutil/runtime/KXThread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/ScratchDir.h"
#include "zrutil/platform/os/Thread.h"

namespace {

using namespace std::chrono_literals;

// Shared between a test and its thread function.
struct Shared {
  // Set by the thread function on entry, so the test knows the thread has really begun running.
  std::atomic<bool> started{false};
  // Set by the test to let the waiting or counting loop end.
  std::atomic<bool> release{false};
  std::atomic<bool> finished{false};
  // Incremented without pause by countForever; a counter that stops changing shows the thread is
  // not being scheduled.
  std::atomic<long> counter{0};
  // The thread's own IsMainThread() result; -1 until the thread records it.
  std::atomic<int> mainThread{-1};
  // Returned by waitForRelease, so it becomes the thread's exit code.
  std::atomic<int> exitWith{0};
};

// Polls every millisecond until released, then returns exitWith as the exit code.
int waitForRelease(KXThread&, void* p) {
  auto& s = *static_cast<Shared*>(p);
  s.mainThread = IsMainThread();
  s.started = true;
  while (!s.release) std::this_thread::sleep_for(1ms);
  s.finished = true;
  return s.exitWith;
}

int countForever(KXThread&, void* p) {
  auto& s = *static_cast<Shared*>(p);
  s.started = true;
  while (!s.release) s.counter.fetch_add(1);
  return 0;
}

// On Linux, PRIO_PROCESS with a thread id reads that one thread's nice value. errno is cleared
// because -1 is a valid nice value.
int niceOf(DWORD tid) {
  errno = 0;
  return getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
}

TEST(KXThreadThreadTest, RunsOnlyAfterResumeAndControllerSeesItsLifeAndExitCode) {
  Shared s;
  s.exitWith = 5;
  auto* t = new KXSimpleThread(&waitForRelease, &s, nullptr, THREAD_PRIORITY_NORMAL);
  KXThreadController* c = t->CreateThreadController();
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(s.started);
  EXPECT_EQ(c->IsRunning(), 0);
  DWORD code = 99;
  EXPECT_EQ(c->GetExitCode(code), 0);

  // Created suspended: the count is 1, and it counts on.
  EXPECT_EQ(t->Suspend(), 1u);
  EXPECT_EQ(t->Resume(), 2u);
  EXPECT_EQ(t->Resume(), 1u);
  ASSERT_TRUE(eventually([&] { return s.started.load(); }));
  EXPECT_EQ(c->IsRunning(), 1);
  EXPECT_EQ(c->GetThread(), t);
  EXPECT_EQ(s.mainThread, 0);
  EXPECT_EQ(IsMainThread(), 1);

  s.release = true;
  // Once the function returns, GetExitCode returns 1 with the value, and GetThread turns null.
  ASSERT_TRUE(eventually([&] { return c->GetExitCode(code) == 1; }));
  EXPECT_EQ(code, 5u);
  EXPECT_EQ(c->IsRunning(), 0);
  EXPECT_EQ(c->GetThread(), nullptr);

  // The controller outlives the thread, and so does a copy of it.
  KXThreadController copy(*c);
  // On an ended thread, Suspend and Resume return kFailed and SetThreadPriority returns 0.
  // DeleteThread(3) does not replace the stored exit code 5.
  EXPECT_EQ(c->Suspend(), KXThread::kFailed);
  EXPECT_EQ(copy.Resume(), KXThread::kFailed);
  EXPECT_EQ(copy.SetThreadPriority(THREAD_PRIORITY_LOWEST), 0);
  copy.DeleteThread(3);
  EXPECT_EQ(copy.GetExitCode(code), 1);
  EXPECT_EQ(code, 5u);
  delete c;
}

TEST(KXThreadThreadTest, SuspendStopsTheThreadUntilAsManyResumes) {
  Shared s;
  auto* t = new KXSimpleThread(&countForever, &s, nullptr, THREAD_PRIORITY_NORMAL);
  KXThreadController* c = t->CreateThreadController();
  EXPECT_EQ(c->Resume(), 1u);
  ASSERT_TRUE(eventually([&] { return s.counter > 1000; }));

  // Suspend returns 0 from a running thread and 1 on the second call, so two Resumes are needed
  // before it moves again.
  EXPECT_EQ(c->Suspend(), 0u);
  EXPECT_EQ(c->Suspend(), 1u);
  const long stopped = s.counter;
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(s.counter, stopped);  // parked: not one more step

  EXPECT_EQ(c->Resume(), 2u);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(s.counter, stopped);  // still one suspension left
  EXPECT_EQ(c->Resume(), 1u);
  ASSERT_TRUE(eventually([&] { return s.counter > stopped; }));
  // With the count already 0, Resume changes nothing and returns 0.
  EXPECT_EQ(c->Resume(), 0u);  // not suspended: nothing to do

  s.release = true;
  DWORD code = 0;
  ASSERT_TRUE(eventually([&] { return c->GetExitCode(code) == 1; }));
  delete c;
}

TEST(KXThreadThreadTest, ControllerDeletedWhileItsThreadRunsLeavesTheThreadAlone) {
  Shared s;
  s.exitWith = 8;
  auto* t = new KXSimpleThread(&waitForRelease, &s, nullptr, THREAD_PRIORITY_NORMAL);
  KXThreadController* early = t->CreateThreadController();
  KXThreadController* observer = t->CreateThreadController();
  t->Resume();
  ASSERT_TRUE(eventually([&] { return s.started.load(); }));
  // Deleting one controller of a running thread must not end or free it; the second controller
  // still sees the same thread and, later, its exit code 8.
  delete early;  // the thread object must survive this
  EXPECT_EQ(observer->GetThread(), t);
  s.release = true;
  DWORD code = 0;
  ASSERT_TRUE(eventually([&] { return observer->GetExitCode(code) == 1; }));
  EXPECT_EQ(code, 8u);
  EXPECT_TRUE(s.finished);
  delete observer;
}

int suspendSelf(KXThread& self, void* p) {
  auto& s = *static_cast<Shared*>(p);
  s.started = true;
  self.Suspend();  // until the test resumes it
  s.finished = true;
  return 0;
}

TEST(KXThreadThreadTest, ThreadThatSuspendsItselfWaitsForAnotherToResumeIt) {
  Shared s;
  auto* t = new KXSimpleThread(&suspendSelf, &s, nullptr, THREAD_PRIORITY_NORMAL);
  KXThreadController* c = t->CreateThreadController();
  c->Resume();
  ASSERT_TRUE(eventually([&] { return s.started.load(); }));
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(s.finished);
  // The resume may reach the thread just before it parks: then it does not park at all.
  ASSERT_TRUE(eventually([&] {
    c->Resume();
    return s.finished.load();
  }));
  DWORD code = 1;
  ASSERT_TRUE(eventually([&] { return c->GetExitCode(code) == 1; }));
  EXPECT_EQ(code, 0u);
  delete c;
}

// Ends its own thread from inside Run through ExitThread. The destructor flags when the object is
// finally freed.
struct Exiter : KXThread {
  explicit Exiter(std::atomic<bool>* destroyed) : KXThread(THREAD_PRIORITY_NORMAL), d(destroyed) {}
  int Run() override {
    ExitThread(7);
    return 1;  // never reached
  }
  ~Exiter() override { *d = true; }
  std::atomic<bool>* d;
};

TEST(KXThreadThreadTest, ExitThreadEndsTheThreadAndTheControllerFreesTheObject) {
  std::atomic<bool> destroyed{false};
  auto* t = new Exiter(&destroyed);
  KXThreadController* c = t->CreateThreadController();
  t->Resume();
  DWORD code = 0;
  ASSERT_TRUE(eventually([&] { return c->GetExitCode(code) == 1; }));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(c->IsRunning(), 0);
  // After ExitThread the object stays alive, and the controller still returns it. It is destroyed
  // only when the controller is deleted, as the next lines show.
  EXPECT_EQ(c->GetThread(), t);  // left behind, not deleted
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(c->Suspend(), KXThread::kFailed);
  delete c;
  EXPECT_TRUE(destroyed);
}

int readOwnName(KXThread&, void* p) {
  // 16 bytes: the kernel keeps at most 15 bytes of a thread name plus the terminating NUL.
  char buf[16] = {};
  pthread_getname_np(pthread_self(), buf, sizeof buf);
  *static_cast<std::string*>(p) = buf;
  return 0;
}

TEST(KXThreadThreadTest, DescriptionIsCutToFifteenBytesAtACharacterBoundary) {
  struct Row {
    std::string utf8, kernel;
  } rows[] = {
      {"render", "render"},
      {"exactly-15-byte", "exactly-15-byte"},
      {"sixteen-bytes-xx", "sixteen-bytes-x"},
      {"aaaaaaaaaaaaa\xC3\xA9", "aaaaaaaaaaaaa\xC3\xA9"},  // 15 bytes, ends in é
      {"aaaaaaaaaaaaaa\xC3\xA9", "aaaaaaaaaaaaaa"},        // é would need bytes 15-16
      {"aaaaaaaaaaaa\xE2\x82\xAC\xE2\x82\xAC", "aaaaaaaaaaaa\xE2\x82\xAC"},  // euro signs
  };
  for (const Row& row : rows) {
    // nameForKernel keeps at most 15 bytes and never splits a UTF-8 sequence. With twelve 'a's and
    // two 3-byte euro signs, bytes 13-15 hold the first sign and the second would need bytes
    // 16-18, so it is dropped whole.
    EXPECT_EQ(zr::platform::Thread::nameForKernel(row.utf8), row.kernel) << row.utf8;
  }

  std::string seen;
  auto* t =
      new KXSimpleThread(&readOwnName, &seen, u"Zeichenprüfung-läuft", THREAD_PRIORITY_NORMAL);
  KXThreadController* c = t->CreateThreadController();
  t->Resume();
  DWORD code = 0;
  ASSERT_TRUE(eventually([&] { return c->GetExitCode(code) == 1; }));
  EXPECT_EQ(seen,
            "Zeichenpr\xC3\xBC"
            "fung");  // 15 bytes would split the ä
  delete c;
}

TEST(KXThreadThreadTest, PrioritiesAreNiceValuesOfTheThread) {
  Shared s;
  auto* t = new KXSimpleThread(&waitForRelease, &s, nullptr, THREAD_PRIORITY_BELOW_NORMAL);
  KXThreadController* c = t->CreateThreadController();
  const DWORD tid = t->GetThreadId();
  ASSERT_NE(tid, 0u);
  // THREAD_PRIORITY_BELOW_NORMAL becomes nice 5 on the new thread alone, and the creating thread
  // stays at 0.
  EXPECT_EQ(niceOf(tid), 5);
  EXPECT_EQ(niceOf(static_cast<DWORD>(gettid())), 0);  // the creator keeps its own
  EXPECT_EQ(c->SetThreadPriority(THREAD_PRIORITY_IDLE), 1);
  EXPECT_EQ(niceOf(tid), 19);
  // Lowering a nice value needs privileges: either it is granted, or the thread stays put.
  const int granted = c->SetThreadPriority(THREAD_PRIORITY_HIGHEST);
  EXPECT_EQ(niceOf(tid), granted ? -10 : 19);
  c->Resume();
  s.release = true;
  DWORD code = 0;
  ASSERT_TRUE(eventually([&] { return c->GetExitCode(code) == 1; }));
  delete c;
}

TEST(KXThreadThreadTest, DelaySleepsAtLeastTheTime) {
  const auto before = std::chrono::steady_clock::now();
  KXThread::Delay(30);
  EXPECT_GE(std::chrono::steady_clock::now() - before, 30ms);
  // Zero and negative delays must return without sleeping or failing.
  KXThread::Delay(0);
  KXThread::Delay(-5);
}

TEST(KXThreadThreadTest, ForkedChildOfTheMainThreadIsItsMainThread) {
  Shared s;
  auto* t = new KXSimpleThread(&countForever, &s, nullptr, THREAD_PRIORITY_NORMAL);
  KXThreadController* c = t->CreateThreadController();
  c->Resume();
  ASSERT_TRUE(eventually([&] { return s.counter > 0; }));
  // The fork happens while another thread is parked. The child, a copy of the calling main thread,
  // must still identify itself as the main thread.
  c->Suspend();  // forked while a thread is parked
  EXPECT_EQ(inChild([] { return IsMainThread() == 1 ? 0 : 1; }), 0);
  c->Resume();
  s.release = true;
  DWORD code = 0;
  ASSERT_TRUE(eventually([&] { return c->GetExitCode(code) == 1; }));
  delete c;
}

// ---- DeleteThread ----

bool taskExists(DWORD tid) {
  struct stat st;
  // Each live thread of this process has an entry under /proc/self/task, so a missing entry means
  // the thread is gone.
  return stat(("/proc/self/task/" + std::to_string(tid)).c_str(), &st) == 0;
}

class KXThreadTerminateTest : public ::testing::Test {
 protected:
  // DeleteThread writes its log to Temp/kxLog.log under the app folder, and the folder is created
  // first.
  void SetUp() override { std::filesystem::create_directory(scratch.at("Temp")); }
  std::string log() const { return readAll(scratch.at("Temp/kxLog.log")); }

  ScratchDir scratch;
  ScopedEnv appDir{"ZRUTIL_APPDIR", scratch.path().c_str()};
};

TEST_F(KXThreadTerminateTest, DeleteThreadEndsARunningSuspendedOrUnstartedThread) {
  enum class State { Running, Suspended, NeverResumed };
  for (State state : {State::Running, State::Suspended, State::NeverResumed}) {
    Shared s;
    auto* t = new KXSimpleThread(&countForever, &s, u"victim", THREAD_PRIORITY_NORMAL);
    KXThreadController* c = t->CreateThreadController();
    const DWORD tid = t->GetThreadId();
    if (state != State::NeverResumed) {
      c->Resume();
      ASSERT_TRUE(eventually([&] { return s.counter > 0; }));
    }
    if (state == State::Suspended) c->Suspend();
    // Each pass checks that the thread is gone by the time the call returns, that the controller
    // reports the given code 9, and that the log has a "|Delete thread <tid>" line.
    c->DeleteThread(9);

    EXPECT_FALSE(taskExists(tid));  // gone when DeleteThread returns
    EXPECT_EQ(c->GetThread(), nullptr);
    EXPECT_EQ(c->IsRunning(), 0);
    DWORD code = 0;
    EXPECT_EQ(c->GetExitCode(code), 1);
    EXPECT_EQ(code, 9u);
    EXPECT_NE(log().find("|Delete thread " + std::to_string(tid) + "\r\n"), std::string::npos);
    // A never-resumed thread must be ended without its function ever running.
    EXPECT_EQ(state == State::NeverResumed, !s.started);
    delete c;
  }
  // The thread's description, "victim", also appears as a line of its own in the log.
  EXPECT_NE(log().find("|victim\r\n"), std::string::npos);
}

int deleteSelf(KXThread& self, void* p) {
  static_cast<Shared*>(p)->started = true;
  // DeleteThread called on the thread itself does not return, so finished stays false and the exit
  // code is 4.
  self.DeleteThread(4);
  static_cast<Shared*>(p)->finished = true;  // never reached
  return 0;
}

TEST_F(KXThreadTerminateTest, DeleteThreadOnItsOwnThreadEndsIt) {
  Shared s;
  auto* t = new KXSimpleThread(&deleteSelf, &s, nullptr, THREAD_PRIORITY_NORMAL);
  KXThreadController* c = t->CreateThreadController();
  const DWORD tid = t->GetThreadId();
  t->Resume();
  ASSERT_TRUE(eventually([&] { return !taskExists(tid); }));
  EXPECT_FALSE(s.finished);
  DWORD code = 0;
  EXPECT_EQ(c->GetExitCode(code), 1);
  EXPECT_EQ(code, 4u);
  EXPECT_EQ(c->GetThread(), nullptr);
  delete c;
}

TEST_F(KXThreadTerminateTest, DeleteThreadAfterExitThreadFreesTheObject) {
  std::atomic<bool> destroyed{false};
  auto* t = new Exiter(&destroyed);
  KXThreadController* c = t->CreateThreadController();
  t->Resume();
  DWORD code = 0;
  ASSERT_TRUE(eventually([&] { return c->GetExitCode(code) == 1; }));
  // After ExitThread has left the object alive, DeleteThread frees it at once, before the
  // controller itself is deleted.
  c->DeleteThread(2);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(c->GetThread(), nullptr);
  delete c;
}

}  // namespace

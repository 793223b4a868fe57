// Named mutexes: where the shared objects live, how names become file names (long ones too),
// objects that cannot be made or are refused, exclusion of other threads and processes, holders
// that die while holding, processes that start at once, and a forked child's unlock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/DiagnosticLines.h"
#include "support/ScratchDir.h"
#include "zrutil/platform/os/NamedMutex.h"

using zr::platform::NamedMutex;

namespace {

TEST(NamedMutexTest, LockFolderIsPrivate) {
  ScratchDir scratch;
  const std::string& base = scratch.path();
  {
    ScopedEnv env("XDG_RUNTIME_DIR", base.c_str());
    EXPECT_EQ(NamedMutex::lockDirectory(), base + "/zrutil");
    struct stat st;
    ASSERT_EQ(stat((base + "/zrutil").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    NamedMutex m("KX_LOG");
    EXPECT_EQ(m.lockFilePath(), base + "/zrutil/KX_LOG.mutex");
    NamedMutex odd("a/b c");
    EXPECT_EQ(odd.lockFilePath(), base + "/zrutil/a%2Fb%20c.mutex");
    ASSERT_EQ(stat(m.lockFilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  {
    // A runtime folder that others may write is not used.
    chmod(base.c_str(), 0777);
    ScopedEnv env("XDG_RUNTIME_DIR", base.c_str());
    EXPECT_EQ(NamedMutex::lockDirectory(), "/tmp/zrutil-" + std::to_string(geteuid()));
  }
}

TEST(NamedMutexTest, RecursiveAndTryLock) {
  NamedMutex m("zrutil-test-recursive");
  m.lock();
  EXPECT_TRUE(m.try_lock());
  m.unlock();
  m.unlock();
  EXPECT_TRUE(m.try_lock());
  m.unlock();
}

TEST(NamedMutexTest, HolderDeathReleasesTheLock) {
  NamedMutex& m = NamedMutex::shared("zrutil-test-death");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    m.lock();
    (void)!write(ready[1], "L", 1);
    sleep(2);
    _exit(0);  // dies holding the lock
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_FALSE(m.try_lock());
  kill(child, SIGKILL);
  int status;
  waitpid(child, &status, 0);
  DiagnosticLines diagnostics;
  EXPECT_TRUE(m.try_lock());
  m.unlock();
  m.lock();  // handed over once: a plain lock now
  m.unlock();
  const std::vector<std::string> lines = diagnostics.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"zrutil-test-death\": its holder died"), std::string::npos) << lines[0];
  close(ready[0]);
  close(ready[1]);
}

// A thread that ends while holding the mutex hands it over as abandoned to the next locker,
// in its own process as in another.
TEST(NamedMutexTest, AThreadThatEndsHoldingItHandsItOver) {
  ScratchDir scratch;
  ScopedEnv env("XDG_RUNTIME_DIR", scratch.path().c_str());
  NamedMutex m("zrutil-test-thread-end");
  DiagnosticLines diagnostics;
  std::thread([&] { m.lock(); }).join();  // ends holding it
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(m.try_lock() ? 0 : 1);  // not the parent's thread: taken over
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  m.lock();  // the child ended holding it too
  m.unlock();
  EXPECT_EQ(diagnostics.lines().size(), 1u) << "the parent's own take-over";
}

// What lies at an object's path is used only when it is this user's regular file of the
// object's size and layout; anything else is refused, never used or changed.
TEST(NamedMutexTest, ForeignObjectsAreRefused) {
  ScratchDir scratch;
  ScopedEnv env("XDG_RUNTIME_DIR", scratch.path().c_str());
  const std::string dir = NamedMutex::lockDirectory();
  ASSERT_FALSE(dir.empty());
  NamedMutex model("model");  // a real object, to copy and spoil
  ASSERT_FALSE(model.lockFilePath().empty());
  struct stat st;
  ASSERT_EQ(stat(model.lockFilePath().c_str(), &st), 0);
  const size_t size = static_cast<size_t>(st.st_size);
  const auto writeFile = [](const std::string& path, const std::string& bytes, mode_t mode) {
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), mode);
  };
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    int error;
  } rows[] = {
      {"link",
       [&](const std::string& p) { (void)!symlink(model.lockFilePath().c_str(), p.c_str()); },
       ELOOP},
      {"short", [&](const std::string& p) { writeFile(p, "ZRMUTEX", 0600); }, EINVAL},
      {"zeros", [&](const std::string& p) { writeFile(p, std::string(size, '\0'), 0600); }, EINVAL},
      {"shared", [&](const std::string& p) { writeFile(p, std::string(size, '\0'), 0644); },
       EINVAL},
      {"fifo", [&](const std::string& p) { mkfifo(p.c_str(), 0600); }, EINVAL},
  };
  for (const auto& row : rows) {
    const std::string path = dir + "/" + row.name + ".mutex";
    row.make(path);
    struct stat before;
    ASSERT_EQ(lstat(path.c_str(), &before), 0) << row.name;
    NamedMutex m(row.name);
    EXPECT_EQ(m.lockFilePath(), "") << row.name;
    try {
      m.lock();
      ADD_FAILURE() << row.name << ": used";
      m.unlock();
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), row.error) << row.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    struct stat after;
    ASSERT_EQ(lstat(path.c_str(), &after), 0) << row.name;
    EXPECT_EQ(after.st_size, before.st_size) << row.name << ": changed";
  }
}

// Processes that make the same new mutex at the same moment all get the one mutex, and it
// excludes: no increment of a shared counter is lost.
TEST(NamedMutexTest, ProcessesThatStartAtOnceShareOneMutex) {
  ScratchDir scratch;
  ScopedEnv env("XDG_RUNTIME_DIR", scratch.path().c_str());
  const std::string counter = scratch.path() + "/counter";
  std::ofstream(counter) << 0;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  constexpr int kProcesses = 8, kRounds = 100;
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(go[1]);
      char c;
      (void)!read(go[0], &c, 1);  // all start when the pipe closes
      try {
        NamedMutex m("zrutil-test-at-once");
        for (int r = 0; r < kRounds; ++r) {
          std::lock_guard guard(m);
          long value = 0;
          std::ifstream(counter) >> value;
          std::ofstream(counter) << value + 1;
        }
      } catch (...) {
        _exit(2);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  close(go[0]);
  close(go[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  long value = 0;
  std::ifstream(counter) >> value;
  EXPECT_EQ(value, kProcesses * kRounds);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(NamedMutex::lockDirectory())) {
    left.push_back(e.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"zrutil-test-at-once.mutex"}) << "a temporary was left";
}

TEST(NamedMutexTest, LongNamesGetAFixedLengthFileThatStillExcludes) {
  ScratchDir scratch;
  ScopedEnv env("XDG_RUNTIME_DIR", scratch.path().c_str());
  const std::string dir = scratch.path() + "/zrutil/";
  std::string cjk;
  for (int i = 0; i < 30; ++i) cjk += "\xE6\xBC\xA2";  // 30 CJK characters, 270 bytes as %XX
  const std::string fits(249, 'a');                    // "aaa....mutex" is 255 bytes: kept

  NamedMutex a(cjk), b(cjk), other(cjk + "x"), plain(fits);
  EXPECT_EQ(plain.lockFilePath(), dir + fits + ".mutex");
  ASSERT_FALSE(a.lockFilePath().empty());
  const std::string file = a.lockFilePath().substr(dir.size());
  EXPECT_LE(file.size(), 255u);
  EXPECT_EQ(file.find('/'), std::string::npos);
  EXPECT_EQ(file.rfind("%E6%BC%A2", 0), 0u) << file;  // starts with the readable text
  EXPECT_EQ(b.lockFilePath(), a.lockFilePath());
  EXPECT_NE(other.lockFilePath(), a.lockFilePath());
  struct stat st;
  EXPECT_EQ(stat(a.lockFilePath().c_str(), &st), 0);

  // Two objects of one name are one mutex: the holding thread may take it through either, any
  // other thread is excluded through both.
  a.lock();
  EXPECT_TRUE(b.try_lock());
  b.unlock();
  bool otherThreadGotIt = true, otherName = false;
  std::thread([&] {
    otherThreadGotIt = b.try_lock();
    otherName = other.try_lock();
    if (otherName) other.unlock();
  }).join();
  EXPECT_FALSE(otherThreadGotIt);
  EXPECT_TRUE(otherName);
  a.unlock();
  EXPECT_TRUE(b.try_lock());
  b.unlock();
}

TEST(NamedMutexTest, ALockFileThatCannotBeMadeIsAnError) {
  ScratchDir scratch;
  ScopedEnv env("XDG_RUNTIME_DIR", scratch.path().c_str());
  const std::string blocker = NamedMutex::lockDirectory() + "/blocked.mutex";
  ASSERT_EQ(mkdir(blocker.c_str(), 0700), 0);  // a folder where the shared object goes

  NamedMutex m("blocked");
  EXPECT_EQ(m.lockFilePath(), "");
  EXPECT_THROW(m.lock(), std::system_error);
  EXPECT_THROW(m.try_lock(), std::system_error);
  try {
    m.lock();
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EISDIR);
    EXPECT_NE(std::string(e.what()).find("blocked.mutex"), std::string::npos) << e.what();
  }
  // Nothing was left held: once the folder is gone the mutex works.
  ASSERT_EQ(rmdir(blocker.c_str()), 0);
  m.lock();
  EXPECT_EQ(m.lockFilePath(), blocker);
  m.unlock();
}

TEST(NamedMutexTest, ForkedChildNeverReleasesItsParentsLock) {
  ScratchDir scratch;
  ScopedEnv env("XDG_RUNTIME_DIR", scratch.path().c_str());
  NamedMutex m("zrutil-test-fork");
  NamedMutex second("zrutil-test-fork");  // another object of the same name
  m.lock();
  int results[2];
  ASSERT_EQ(pipe(results), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The inherited hold is the parent's: unlocking it releases nothing, and this process stays
    // excluded through either mutex object.
    close(results[0]);
    m.unlock();
    char report[2] = {m.try_lock() ? 'T' : 'F', second.try_lock() ? 'T' : 'F'};
    (void)!write(results[1], report, sizeof report);
    _exit(0);
  }
  close(results[1]);
  char report[2] = {};
  EXPECT_EQ(read(results[0], report, sizeof report), 2);
  close(results[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(std::string(report, 2), "FF");  // the child was excluded
  bool taken = true;
  std::thread([&] { taken = second.try_lock(); }).join();
  EXPECT_FALSE(taken);  // and the parent still holds the lock
  m.unlock();
  std::thread([&] {
    taken = second.try_lock();
    if (taken) second.unlock();
  }).join();
  EXPECT_TRUE(taken);
}

// Threads of one process take turns through the named mutex as through any mutex (the thread
// sanitizer sees the counter guarded), also through two objects of one name.
TEST(NamedMutexThreadTest, ThreadsTakeTurns) {
  ScratchDir scratch;
  ScopedEnv env("XDG_RUNTIME_DIR", scratch.path().c_str());
  NamedMutex a("zrutil-test-turns"), b("zrutil-test-turns");
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      NamedMutex& m = t % 2 ? a : b;
      for (int i = 0; i < 2000; ++i) {
        std::lock_guard guard(m);
        ++counter;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 8000);
}

// A child forked while another thread of its parent holds the mutex takes it as soon as that
// thread lets it go.
TEST(NamedMutexThreadTest, AChildForkedWhileAnotherThreadHoldsItTakesItOnRelease) {
  ScratchDir scratch;
  ScopedEnv env("XDG_RUNTIME_DIR", scratch.path().c_str());
  NamedMutex m("zrutil-test-fork-thread");
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    m.lock();
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m.unlock();
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(10);
    if (m.try_lock()) _exit(3);  // the parent's thread holds it
    m.lock();                    // until it lets go
    m.unlock();
    _exit(0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  release = true;
  holder.join();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "3: the child got a lock held elsewhere; a signal: it never got the lock";
}

}  // namespace

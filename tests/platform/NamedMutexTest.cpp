// Named mutexes: where the lock files live, how names become file names (long ones too),
// failures to make the lock file, exclusion of another process, and a forked child's unlock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "support/ScratchDir.h"
#include "zrutil/platform/NamedMutex.h"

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
    EXPECT_EQ(m.lockFilePath(), base + "/zrutil/KX_LOG.lock");
    NamedMutex odd("a/b c");
    EXPECT_EQ(odd.lockFilePath(), base + "/zrutil/a%2Fb%20c.lock");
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
  EXPECT_TRUE(m.try_lock());
  m.unlock();
  close(ready[0]);
  close(ready[1]);
}

TEST(NamedMutexTest, LongNamesGetAFixedLengthFileThatStillExcludes) {
  ScratchDir scratch;
  ScopedEnv env("XDG_RUNTIME_DIR", scratch.path().c_str());
  const std::string dir = scratch.path() + "/zrutil/";
  std::string cjk;
  for (int i = 0; i < 30; ++i) cjk += "\xE6\xBC\xA2";  // 30 CJK characters, 270 bytes as %XX
  const std::string fits(250, 'a');                    // "aaa....lock" is 255 bytes: kept

  NamedMutex a(cjk), b(cjk), other(cjk + "x"), plain(fits);
  EXPECT_EQ(plain.lockFilePath(), dir + fits + ".lock");
  ASSERT_FALSE(a.lockFilePath().empty());
  const std::string file = a.lockFilePath().substr(dir.size());
  EXPECT_LE(file.size(), 255u);
  EXPECT_EQ(file.find('/'), std::string::npos);
  EXPECT_EQ(file.rfind("%E6%BC%A2", 0), 0u) << file;  // starts with the readable text
  EXPECT_EQ(b.lockFilePath(), a.lockFilePath());
  EXPECT_NE(other.lockFilePath(), a.lockFilePath());
  struct stat st;
  EXPECT_EQ(stat(a.lockFilePath().c_str(), &st), 0);

  // Two descriptions of one lock file exclude each other, in one process as in two.
  a.lock();
  EXPECT_FALSE(b.try_lock());
  EXPECT_TRUE(other.try_lock());
  other.unlock();
  a.unlock();
  EXPECT_TRUE(b.try_lock());
  b.unlock();
}

TEST(NamedMutexTest, ALockFileThatCannotBeMadeIsAnError) {
  ScratchDir scratch;
  ScopedEnv env("XDG_RUNTIME_DIR", scratch.path().c_str());
  const std::string blocker = NamedMutex::lockDirectory() + "/blocked.lock";
  ASSERT_EQ(mkdir(blocker.c_str(), 0700), 0);  // a folder where the lock file goes

  NamedMutex m("blocked");
  EXPECT_EQ(m.lockFilePath(), "");
  EXPECT_THROW(m.lock(), std::system_error);
  EXPECT_THROW(m.try_lock(), std::system_error);
  try {
    m.lock();
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EISDIR);
    EXPECT_NE(std::string(e.what()).find("blocked.lock"), std::string::npos) << e.what();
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
  NamedMutex second("zrutil-test-fork");  // another description of the same lock file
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
  EXPECT_FALSE(second.try_lock());          // and the parent still holds the lock
  m.unlock();
  EXPECT_TRUE(second.try_lock());
  second.unlock();
}

}  // namespace

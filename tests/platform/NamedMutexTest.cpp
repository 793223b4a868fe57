// Named mutexes: where the lock files live, how names become file names, and exclusion of
// another process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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

}  // namespace

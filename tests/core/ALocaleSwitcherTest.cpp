// Locale switchers: LC_NUMERIC inside and after the switch, and the exclusive switcher's
// user-wide lock shutting out another process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "zrutil/core/ALocaleSwitcherEx.h"
#include "zrutil/core/SingletonEx.h"

namespace {

std::string numericLocale() {
  return std::setlocale(LC_NUMERIC, nullptr);
}

// A locale other than "C" that the machine has, or empty.
std::string otherLocale() {
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "POSIX"}) {
    if (std::setlocale(LC_NUMERIC, name) && numericLocale() != "C") return numericLocale();
  }
  return std::string();
}

class ALocaleSwitcherTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = numericLocale(); }
  void TearDown() override { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  std::string saved_;
};

TEST_F(ALocaleSwitcherTest, FromCStaysC) {
  std::setlocale(LC_NUMERIC, "C");
  {
    ALocaleSwitcher s;
    EXPECT_EQ(numericLocale(), "C");
    EXPECT_EQ(s.GetPreviousLocale().Compare(u"C"), 0);
  }
  EXPECT_EQ(numericLocale(), "C");
}

TEST_F(ALocaleSwitcherTest, FromOtherGoesToUserDefault) {
  std::string other = otherLocale();
  if (other.empty()) GTEST_SKIP() << "no locale other than C";
  std::setlocale(LC_NUMERIC, other.c_str());
  std::string userDefault = std::setlocale(LC_NUMERIC, "");
  std::setlocale(LC_NUMERIC, other.c_str());
  {
    ALocaleSwitcherEx s;
    EXPECT_EQ(numericLocale(), "C");
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", 2.5);
    EXPECT_STREQ(buf, "2.5");
    EXPECT_EQ(s.GetPreviousLocale().Compare(AString(other.c_str())), 0);
  }
  EXPECT_EQ(numericLocale(), userDefault);
}

TEST_F(ALocaleSwitcherTest, ExclusiveSwitcherIsRecursiveOnOneThread) {
  ALocaleSwitcherEx outer;
  ALocaleSwitcherEx inner;  // must not deadlock
  EXPECT_EQ(numericLocale(), "C");
}

// A child process holds the exclusive switcher; this process's switcher waits until the child
// lets go. A child that dies while holding it releases it too.
TEST_F(ALocaleSwitcherTest, ExclusiveSwitcherExcludesAnotherProcess) {
  int toParent[2], toChild[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char c = 0;
    {
      ALocaleSwitcherEx held;
      (void)!write(toParent[1], "L", 1);
      (void)!read(toChild[0], &c, 1);  // hold until told to let go
    }
    (void)!write(toParent[1], "U", 1);
    (void)!read(toChild[0], &c, 1);
    ALocaleSwitcherEx dying;  // taken again, then the process dies holding it
    (void)!write(toParent[1], "D", 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(toParent[0], &c, 1), 1);
  ASSERT_EQ(c, 'L');

  std::atomic<bool> entered{false};
  std::thread waiter([&] {
    ALocaleSwitcherEx s;
    entered = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(entered.load()) << "the switcher got in while another process held it";
  EXPECT_FALSE(zr::platform::NamedMutex::shared(ALocaleSwitcherEx::kMutexName).try_lock());
  ASSERT_EQ(write(toChild[1], "go", 1), 1);
  waiter.join();
  EXPECT_TRUE(entered.load());
  ASSERT_EQ(read(toParent[0], &c, 1), 1);
  EXPECT_EQ(c, 'U');

  ASSERT_EQ(write(toChild[1], "go", 1), 1);
  ASSERT_EQ(read(toParent[0], &c, 1), 1);
  EXPECT_EQ(c, 'D');
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  { ALocaleSwitcherEx afterDeath; }  // returns: the dead holder's lock is gone
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

struct ACounter {
  int value = 0;
};
class ACounterSingleton : public SingletonEx<ACounter> {};

TEST(SingletonExThreadTest, OneInstanceAcrossThreads) {
  std::vector<std::thread> threads;
  std::atomic<ACounter*> seen[8];
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] { seen[i] = &ACounterSingleton::GetInstance(); });
  }
  for (auto& t : threads) t.join();
  for (auto& s : seen) EXPECT_EQ(s.load(), &ACounterSingleton::GetInstance());
  static_assert(!std::is_copy_constructible_v<ACounterSingleton>);
  static_assert(!std::is_move_constructible_v<ACounterSingleton>);
}

}  // namespace

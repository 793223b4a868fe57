// UniqueFd: the descriptor is closed exactly once, by whoever owns it last.
#include "zrutil/platform/os/UniqueFd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

using zr::platform::UniqueFd;

namespace {

bool isOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFdTest, ClosesOnceWhateverWayItLeaves) {
  int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  {
    UniqueFd a(raw);
    UniqueFd b(std::move(a));  // moved: only b closes
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), raw);
    EXPECT_TRUE(isOpen(raw));
  }
  EXPECT_FALSE(isOpen(raw)) << "the last owner did not close it";

  raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int other = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  {
    UniqueFd a(raw);
    a.reset(other);  // the first is closed at once
    EXPECT_FALSE(isOpen(raw));
    UniqueFd b;
    b = std::move(a);
    EXPECT_EQ(b.get(), other);
    const int given = b.release();  // no longer owned: left open
    EXPECT_EQ(given, other);
    EXPECT_EQ(b.close(), 0);
  }
  EXPECT_TRUE(isOpen(other));
  UniqueFd last(other);
  EXPECT_EQ(last.close(), 0);
  EXPECT_FALSE(isOpen(other));
  EXPECT_EQ(last.close(), 0) << "a second close closes nothing (it could be another's number)";
  EXPECT_FALSE(UniqueFd(AT_FDCWD)) << "a negative value owns nothing";
}

}  // namespace

// Tests of the fixed-capacity number stack: its exact failure texts, unchanged state after a
// refused operation, and independent copies.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <climits>
#include <string>

#include "zrutil/collections/AStack.h"

namespace {

template <class F>
std::string failure(F f) {
  try {
    f();
  } catch (const AStackException& e) {
    return e.what();
  }
  return "(no exception)";
}

TEST(AStack, FullAndEmptyTextsLeaveTheStackUnchanged) {
  AStack stack(2);
  EXPECT_TRUE(stack.Is_Empty());
  EXPECT_EQ(failure([&] { stack.Top(); }), "Empty stack");
  EXPECT_EQ(failure([&] { stack.Pop(); }), "AStack is empty");
  stack.Push(1.5);
  stack.Push(2.5);
  EXPECT_TRUE(stack.Is_Full());
  EXPECT_EQ(failure([&] { stack.Push(3.5); }), "AStack is full");
  EXPECT_EQ(stack.Top(), 2.5);
  EXPECT_EQ(stack.Pop(), 2.5);
  EXPECT_EQ(stack.Pop(), 1.5);
  EXPECT_TRUE(stack.Is_Empty());
  stack.Push(4.0);
  stack.Make_Empty();
  EXPECT_TRUE(stack.Is_Empty());
  EXPECT_EQ(failure([&] { stack.Top(); }), "Empty stack");

  // A stack without room is full and empty at once.
  AStack none(0);
  EXPECT_TRUE(none.Is_Empty());
  EXPECT_TRUE(none.Is_Full());
  EXPECT_EQ(failure([&] { none.Push(1); }), "AStack is full");
  EXPECT_THROW(none.Pop(), std::runtime_error);  // the calculator catches the standard base
}

#if defined(__SANITIZE_ADDRESS__)
#define ZR_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZR_TEST_ASAN 1
#endif
#endif

TEST(AStack, UnobtainableBufferThrowsOutOfSpace) {
#ifdef ZR_TEST_ASAN
  GTEST_SKIP() << "the sanitizer's allocator aborts on a refused allocation";
#else
  // Cap the address space for the moment so that the 32 GiB buffer is refused on any machine.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  rlimit capped = old;
  const rlim_t cap = rlim_t{16} << 30;
  if (capped.rlim_cur == RLIM_INFINITY || capped.rlim_cur > cap) capped.rlim_cur = cap;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
  const std::string text = failure([] { AStack huge(UINT_MAX); });
  ASSERT_EQ(setrlimit(RLIMIT_AS, &old), 0);
  EXPECT_EQ(text, "Out of space!\n");
#endif
}

TEST(AStack, CopiesHaveTheirOwnBuffer) {
  AStack a(3);
  a.Push(1);
  a.Push(2);
  AStack b(a);
  b.Push(3);
  EXPECT_TRUE(b.Is_Full());
  EXPECT_FALSE(a.Is_Full());
  EXPECT_EQ(a.Pop(), 2);

  AStack c(10);
  c = b;
  EXPECT_EQ(c.GetCapacity(), 3u);
  EXPECT_EQ(c.Pop(), 3);
  EXPECT_EQ(b.Top(), 3);
  const AStack& alias = c;
  c = alias;  // self-assignment keeps the values
  EXPECT_EQ(c.Pop(), 2);
  EXPECT_EQ(c.Pop(), 1);
  EXPECT_TRUE(c.Is_Empty());
}

}  // namespace

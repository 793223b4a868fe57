// AString buffers shared between threads: copies, assignments and releases of shared strings
// run concurrently while each thread writes to its own copies (forcing copy-on-write), and
// conversions of one const string to 8-bit text on several threads at once. Run under
// ThreadSanitizer by the CI.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/ScratchDir.h"
#include "zrutil/core/AString.h"

extern char** environ;

namespace {

TEST(AStringThreadTest, SharedBuffersSurviveConcurrentCopiesAndWrites) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  const std::vector<AString> shared = {AString(u"alpha"), AString(u"beta gamma delta"),
                                       AString(u'z', 200), AString(u"\u00e9t\u00e9")};
  std::vector<std::u16string> originals;
  for (const AString& s : shared) originals.push_back(s.toU16String());

  std::atomic<bool> go{false};
  std::vector<std::vector<AString>> kept(kThreads);
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      std::vector<AString> mine;
      AString assigned;
      for (int r = 0; r < kRounds; ++r) {
        const AString& src = shared[static_cast<size_t>(r + t) % shared.size()];
        AString copy(src);                               // shares
        assigned = copy;                                 // shares, releasing the previous buffer
        copy.SetAt(0, static_cast<char16_t>(u'A' + t));  // private copy
        if (copy[0] != u'A' + t || assigned.toU16String() != src.toU16String()) ++failures[t];
        copy += u'!';
        mine.push_back(r % 2 ? copy : assigned);
        if (mine.size() > 16) mine.erase(mine.begin());  // releases on this thread
      }
      kept[static_cast<size_t>(t)] = mine;  // handed to the main thread
    });
  }
  go = true;
  for (std::thread& th : threads) th.join();

  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0) << "thread " << t;
    for (const AString& s : kept[static_cast<size_t>(t)]) {
      // Either an untouched share of a source or this thread's edited copy of one.
      const bool edited = s[0] == u'A' + t && s.Right(1) == u"!";
      bool matches = false;
      for (const std::u16string& o : originals) {
        if (edited)
          matches |= s.Mid(1, s.GetLength() - 2).toU16String() == o.substr(1);
        else
          matches |= s.toU16String() == o;
      }
      EXPECT_TRUE(matches) << s;
    }
  }
  for (size_t i = 0; i < shared.size(); ++i) EXPECT_EQ(shared[i].toU16String(), originals[i]);
}

// Run by CountsTakenBeforeTheFirstThreadHoldAfterIt in a fresh process, which has no second
// thread yet: the copies below change the count without atomic instructions. Then threads copy
// and release the same buffer at once; when all are gone the count must be exactly 1 again,
// which the in-place edit at the end shows (a count above 1 would copy the buffer first).
TEST(AStringThreadTest, DISABLED_CountsTakenBeforeTheFirstThreadProbe) {
  const char* marker = std::getenv("ZRUTIL_TEST_PROBE_MARKER");
  ASSERT_NE(marker, nullptr);
  const auto tasks = std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                   std::filesystem::directory_iterator());
  ASSERT_EQ(tasks, 1);  // no second thread yet
  AString base(u"shared between threads");
  const char16_t* chars = base.GetString();
  {
    std::vector<AString> copies(1000, base);  // counted before any thread exists
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&copies, t] {
        AString held;
        for (int r = 0; r < 20000; ++r) {
          AString copy(copies[static_cast<size_t>(r * 7 + t) % copies.size()]);
          held = copy;
        }
      });
    }
    for (std::thread& th : threads) th.join();
  }
  base.SetAt(0, u'S');
  EXPECT_EQ(base.GetString(), chars);  // edited in place: no other share was left
  EXPECT_EQ(base, u"Shared between threads");
  if (!HasFailure()) std::ofstream(marker) << "1";
}

TEST(AStringThreadTest, CountsTakenBeforeTheFirstThreadHoldAfterIt) {
  ScratchDir scratch;
  const std::string marker = scratch.at("probe-passed");
  std::string env = "ZRUTIL_TEST_PROBE_MARKER=" + marker;
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(env.data());
  envp.push_back(nullptr);
  std::string filter =
      "--gtest_filter=AStringThreadTest.DISABLED_CountsTakenBeforeTheFirstThreadProbe";
  std::string all = "--gtest_also_run_disabled_tests";
  std::string self = "/proc/self/exe";
  char* argv[] = {self.data(), all.data(), filter.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(std::ifstream(marker).good());
}

TEST(AStringThreadTest, LastReleaseOnAnotherThreadFreesTheBuffer) {
  // Under ASan/TSan: the copy released last frees the buffer exactly once, whichever thread
  // releases it, and the others read intact text until then.
  std::atomic<int> wrong{0};
  for (int round = 0; round < 200; ++round) {
    const AString expected = AString::FastFormat(u"round %d", round);
    AString* s = new AString(expected.GetString());
    AString a(*s), b(*s);
    std::thread t1([&, c = std::move(a)]() mutable {
      if (c != expected) ++wrong;
      c.Empty();
    });
    std::thread t2([&, c = std::move(b)] {
      if (c != expected) ++wrong;
    });
    delete s;
    t1.join();
    t2.join();
  }
  EXPECT_EQ(wrong.load(), 0);
}

TEST(AStringThreadTest, ConstStringConvertsOnManyThreadsAtOnce) {
  // Each round starts with a string that has never been converted, so the threads also race to
  // make its conversion caches. Every pointer a thread got stays readable while the others
  // convert the unchanged string again.
  constexpr int kThreads = 4;
  constexpr int kRounds = 100;
  const char* locale = std::setlocale(LC_CTYPE, nullptr);
  const std::string savedLocale = locale ? locale : "C";
  const bool utf8Locale = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  const std::string expected = "caf\xC3\xA9 " + std::string(300, 'x') + " \xF0\x9F\x98\x80";
  std::atomic<int> wrong{0};
  for (int round = 0; round < kRounds; ++round) {
    const AString text(expected.c_str());
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        ready.fetch_add(1);
        while (ready.load() < kThreads) std::this_thread::yield();
        const char* first = t % 2 ? text.toUtf8() : static_cast<const char*>(text);
        for (int i = 0; i < 4; ++i) {
          if (text.toStdString() != expected || std::strcmp(text.toUtf8(), expected.c_str()) != 0)
            ++wrong;
          if (utf8Locale && std::strcmp(text.toLocal8Bit(), expected.c_str()) != 0) ++wrong;
        }
        if (std::strcmp(first, expected.c_str()) != 0) ++wrong;
      });
    }
    for (std::thread& th : threads) th.join();
  }
  std::setlocale(LC_CTYPE, savedLocale.c_str());
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace

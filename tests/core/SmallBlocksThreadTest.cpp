// Tests of the short-buffer slabs under AString: blocks made on one thread and freed on another
// (a producer and a consumer), threads that end with blocks still out, strings made by a
// thread-exit destructor after its thread's slabs were given up, and memory that stays bounded
// while strings keep moving between threads. Run under ThreadSanitizer by the CI.
#include "zrutil/core/internal/SmallBlocks.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "zrutil/core/AString.h"

using zr::detail::SmallBlocks;

namespace {

TEST(SmallBlocksThreadTest, BlocksOfEverySizeAreDistinctAndKeepTheirBytes) {
  std::vector<std::pair<unsigned char*, size_t>> blocks;
  for (size_t round = 0; round < 4000; ++round) {
    const size_t bytes = 1 + round % SmallBlocks::kLargest;
    auto* p = static_cast<unsigned char*>(SmallBlocks::allocate(bytes));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    std::memset(p, static_cast<int>(round & 0xFF), bytes);
    blocks.emplace_back(p, bytes);
    if (round % 3 == 0) {  // free some in between, so that freed blocks are handed out again
      auto [q, n] = blocks[round / 2];
      if (q) {
        SmallBlocks::release(q);
        blocks[round / 2].first = nullptr;
      }
    }
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    auto [p, n] = blocks[i];
    if (!p) continue;
    for (size_t k = 0; k < n; ++k) ASSERT_EQ(p[k], static_cast<unsigned char>(i & 0xFF)) << i;
    SmallBlocks::release(p);
  }
}

TEST(SmallBlocksThreadTest, StringsMadeOnOneThreadAndFreedOnAnotherStayBounded) {
  // A producer makes batches of strings and hands them to a consumer, which frees them: every
  // free is from another thread. The slabs held must not grow with the rounds.
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::vector<AString>> queue;
  bool done = false;
  std::thread consumer([&] {
    for (;;) {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return done || !queue.empty(); });
      if (queue.empty()) return;
      std::vector<AString> batch = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      cv.notify_all();
      for (const AString& s : batch) ASSERT_EQ(s.Left(4), u"job ");
    }  // the batch is freed here, on this thread
  });
  size_t heldAfterWarmUp = 0, heldAtEnd = 0;
  std::thread producer([&] {
    for (int round = 0; round < 60; ++round) {
      std::vector<AString> batch;
      for (int i = 0; i < 20000; ++i) batch.push_back(AString::FastFormat(u"job %d.%d", round, i));
      {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return queue.size() < 2; });  // at most two batches in flight
        queue.push_back(std::move(batch));
      }
      cv.notify_all();
      if (round == 10) heldAfterWarmUp = SmallBlocks::slabsHeld();
    }
    heldAtEnd = SmallBlocks::slabsHeld();  // before this thread ends and gives its slabs up
  });
  producer.join();
  {
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_all();
  consumer.join();
  // Bounded: blocks freed by the consumer are used again, so the fiftieth batch needs no more
  // slabs than the tenth (each batch takes about 15).
  EXPECT_LT(heldAtEnd, heldAfterWarmUp + 60);
}

TEST(SmallBlocksThreadTest, ThreadsThatEndWithBlocksOutLeaveThemUsable) {
  const size_t before = SmallBlocks::slabsHeld();
  std::vector<AString> kept;
  for (int t = 0; t < 8; ++t) {
    std::thread([&kept, t] {
      std::vector<AString> made;
      for (int i = 0; i < 3000; ++i)
        made.push_back(AString::FastFormat(u"thread %d string %d", t, i));
      kept.insert(kept.end(), made.begin(), made.end());  // shares; the thread then ends
    }).join();
  }
  for (size_t i = 0; i < kept.size(); i += 997) EXPECT_EQ(kept[i].Left(7), u"thread ");
  kept.clear();  // the last blocks of slabs whose threads have ended: those slabs go
  EXPECT_LE(SmallBlocks::slabsHeld(), before + 1);
}

struct MakesAStringAtThreadExit {
  AString* out = nullptr;
  ~MakesAStringAtThreadExit() {
    if (out) *out = AString::FastFormat(u"made at exit %d", 42);
  }
};

TEST(SmallBlocksThreadTest, StringsMadeByThreadExitDestructorsOutliveTheThread) {
  AString made;
  std::thread([&made] {
    // Constructed after the string buffers are first used, so destroyed before their end.
    (void)AString(u"first use").GetLength();
    thread_local MakesAStringAtThreadExit late;
    late.out = &made;
    thread_local MakesAStringAtThreadExit early;  // (for symmetry: destroyed first)
  }).join();
  EXPECT_EQ(made, u"made at exit 42");
}

}  // namespace

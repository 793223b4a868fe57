// Calculators on several threads at once: each thread has its own instance, the unit table and
// the per-thread locale caches are shared read-only, so every thread gets the same results.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "zrutil/geometry/ACalculator.h"
#include "zrutil/platform/text/LocaleInfo.h"

namespace {

TEST(ACalculatorThreadTest, IndependentInstancesAgreeAcrossThreads) {
  AUnits::initialize();
  constexpr int kThreads = 4;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &mismatches] {
      for (int i = 0; i < 300; ++i) {
        ACalculator calc;
        double value = 0;
        int unit = 0;
        const int ok = calc.Calculate(u"1in + 25.4mm * (1 + 1)", value, unit);
        if (ok != 1 || value != 3.0 || unit != 0) ++mismatches[static_cast<size_t>(t)];
        if (zr::platform::LocaleInfo::userDecimalSeparator() == 0)
          ++mismatches[static_cast<size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << t;
}

}  // namespace

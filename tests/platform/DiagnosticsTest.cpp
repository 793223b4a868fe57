// Tests of the diagnostic sink: the standard-error default, installing and restoring a sink,
// and a sink that throws.
#include "zrutil/platform/base/Diagnostics.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using zr::platform::DiagnosticSink;

// Keeps every line it receives, in order, for comparison.
struct Collect : DiagnosticSink {
  std::vector<std::string> lines;
  void write(std::string_view line) override { lines.emplace_back(line); }
};

// Its write always throws, which shows that report contains the exception.
struct Throwing : DiagnosticSink {
  void write(std::string_view) override { throw std::runtime_error("sink down"); }
};

// Each report becomes one line ending in '\n'. This relies on earlier tests putting back the sink
// they replaced.
TEST(DiagnosticsTest, DefaultSinkWritesOneLineToStandardError) {
  testing::internal::CaptureStderr();
  DiagnosticSink::report("zrutil test: first");
  DiagnosticSink::report("zrutil test: second");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "zrutil test: first\nzrutil test: second\n");
}

TEST(DiagnosticsTest, InstalledSinkTakesTheLinesUntilReplaced) {
  auto collect = std::make_shared<Collect>();
  // install returns the sink it replaced. The test keeps it so the sink can be restored at the end
  // and later tests see it again.
  auto previous = DiagnosticSink::install(collect);
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(DiagnosticSink::current(), collect);
  testing::internal::CaptureStderr();
  DiagnosticSink::report("one");
  DiagnosticSink::install(std::make_shared<Throwing>());
  DiagnosticSink::report("lost");  // the sink's exception stays inside report
  // "lost" reaches neither the replaced collector nor standard error.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(collect->lines, std::vector<std::string>{"one"});

  // Null reinstalls the standard-error sink.
  DiagnosticSink::install(nullptr);
  testing::internal::CaptureStderr();
  DiagnosticSink::report("back");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "back\n");
  // Puts back the sink that was active before the test.
  DiagnosticSink::install(previous);
}

}  // namespace

// DiagnosticLines: collects the library's diagnostic lines while it lives. It installs itself as
// the process's diagnostic sink and puts the previous one back when it goes; thread-safe.
//
//   DiagnosticLines diagnostics;
//   ... the code under test ...
//   EXPECT_EQ(diagnostics.count("its holder died"), 1);
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "zrutil/platform/base/Diagnostics.h"

class DiagnosticLines {
 public:
  DiagnosticLines() : previous_(zr::platform::DiagnosticSink::install(sink_)) {}
  ~DiagnosticLines() { zr::platform::DiagnosticSink::install(previous_); }
  DiagnosticLines(const DiagnosticLines&) = delete;
  DiagnosticLines& operator=(const DiagnosticLines&) = delete;

  /// The lines written so far.
  std::vector<std::string> lines() const {
    std::lock_guard guard(sink_->mutex);
    return sink_->lines;
  }
  /// How many of them contain `part`.
  int count(std::string_view part) const {
    const std::vector<std::string> all = lines();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const std::string& l) {
      return l.find(part) != std::string::npos;
    }));
  }

 private:
  struct Sink : zr::platform::DiagnosticSink {
    void write(std::string_view line) override {
      std::lock_guard guard(mutex);
      lines.emplace_back(line);
    }
    mutable std::mutex mutex;
    std::vector<std::string> lines;
  };
  std::shared_ptr<Sink> sink_ = std::make_shared<Sink>();
  std::shared_ptr<zr::platform::DiagnosticSink> previous_;
};

// The process-wide diagnostic sink and the standard-error default.
#include "zrutil/platform/Diagnostics.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace zr::platform {

namespace {

// Never destroyed, so that lines reported during static destruction still have a sink.
std::mutex& sinkMutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::shared_ptr<DiagnosticSink>& installed() {
  static auto* sink = new std::shared_ptr<DiagnosticSink>(std::make_shared<StandardErrorSink>());
  return *sink;
}

}  // namespace

DiagnosticSink::~DiagnosticSink() = default;

std::shared_ptr<DiagnosticSink> DiagnosticSink::install(std::shared_ptr<DiagnosticSink> sink) {
  if (!sink) sink = std::make_shared<StandardErrorSink>();
  std::lock_guard<std::mutex> lock(sinkMutex());
  installed().swap(sink);
  return sink;
}

std::shared_ptr<DiagnosticSink> DiagnosticSink::current() {
  std::lock_guard<std::mutex> lock(sinkMutex());
  return installed();
}

void DiagnosticSink::report(std::string_view line) noexcept {
  try {
    current()->write(line);
  } catch (...) {
  }
}

// One write per line so that lines of several threads do not interleave.
void StandardErrorSink::write(std::string_view line) {
  std::string text;
  text.reserve(line.size() + 1);
  text.append(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace zr::platform

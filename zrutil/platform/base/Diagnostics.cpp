// The process-wide diagnostic sink and the standard-error default.
#include "zrutil/platform/base/Diagnostics.h"

#include <cstdio>
#include <string>

#include "zrutil/platform/base/internal/InstalledHandler.h"

namespace zr::platform {

namespace {

zr::detail::InstalledHandler<DiagnosticSink>& slot() {
  // Never destroyed, so that users during static destruction still find a handler.
  static auto* s = new zr::detail::InstalledHandler<DiagnosticSink>(
      []() -> std::shared_ptr<DiagnosticSink> { return std::make_shared<StandardErrorSink>(); });
  return *s;
}

}  // namespace

DiagnosticSink::~DiagnosticSink() = default;

std::shared_ptr<DiagnosticSink> DiagnosticSink::install(std::shared_ptr<DiagnosticSink> sink) {
  return slot().install(std::move(sink));
}

std::shared_ptr<DiagnosticSink> DiagnosticSink::current() {
  return slot().current();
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

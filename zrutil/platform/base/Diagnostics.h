// DiagnosticSink: where the library's diagnostic lines go (a registry database found damaged, an
// unknown code page setting: events a host may want to show or record, that are not log lines).
// Hosts and tests install their own sink; until then each line is written to standard error.
//
//   class Collect : public zr::platform::DiagnosticSink {
//     void write(std::string_view line) override { lines.emplace_back(line); }
//   };
//   auto previous = zr::platform::DiagnosticSink::install(std::make_shared<Collect>());
//   ...                                   // lines arrive at the sink, one per event
//   zr::platform::DiagnosticSink::install(previous);
#pragma once
/// \file
/// \ingroup layer_platform

#include <memory>
#include <string_view>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::platform {

/// The receiver of the library's diagnostic lines, and the process-wide slot that holds the
/// installed one (install, current, report). Derive from it and override write.
/// \ingroup layer_platform
class ZR_API DiagnosticSink {
 public:
  virtual ~DiagnosticSink();

  /// Takes one line about one event: UTF-8 text without a line end. Called from any thread, and
  /// possibly while the library holds an internal lock: a sink must not call back into the
  /// library part that reported (the registry, say).
  virtual void write(std::string_view line) = 0;

  /// Installs `sink` for the whole process (null reinstalls the standard-error sink) and returns
  /// the one it replaces. Thread-safe; a line being written keeps its sink alive.
  static std::shared_ptr<DiagnosticSink> install(std::shared_ptr<DiagnosticSink> sink);
  /// The sink installed now.
  static std::shared_ptr<DiagnosticSink> current();

  /// Hands `line` to the installed sink. An exception from the sink is swallowed (the line is
  /// lost), so that reporting never changes the outcome of the call that reported.
  static void report(std::string_view line) noexcept;
};

/// The default sink: writes each line and a line feed to standard error in one write.
/// \ingroup layer_platform
class ZR_API StandardErrorSink : public DiagnosticSink {
 public:
  void write(std::string_view line) override;
};

}  // namespace zr::platform

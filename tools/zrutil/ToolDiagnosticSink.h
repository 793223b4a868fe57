// ToolDiagnosticSink: where the library's diagnostic lines go while a command runs: standard
// error, as for any program, but for the shared log's notice that its folder is missing. The
// library logs some events of the commands (a refused connection) into the shared log, whose
// Temp folder an installed tool usually lacks; that notice on every run would be noise in a
// script's error output, and `zrutil log` tells its own failure in its own words.
//
//   zr::platform::DiagnosticSink::install(std::make_shared<tool::ToolDiagnosticSink>());
#pragma once

#include <string_view>

#include "zrutil/platform/base/Diagnostics.h"

namespace tool {

/// A standard-error sink that leaves out the lines the shared log reports about itself
/// (those that begin with "KX_LOG: ").
class ToolDiagnosticSink : public zr::platform::StandardErrorSink {
 public:
  void write(std::string_view line) override;
};

}  // namespace tool

// ToolDiagnosticSink: the library's diagnostic lines on standard error, less the shared log's own.
#include "ToolDiagnosticSink.h"

namespace tool {

void ToolDiagnosticSink::write(std::string_view line) {
  if (line.substr(0, 8) == "KX_LOG: ") return;
  StandardErrorSink::write(line);
}

}  // namespace tool

// zrutil uuid: new random identifiers, as the library's ZRGenerateID makes them.
#include <charconv>
#include <cstdio>

#include "Tool.h"
#include "ToolArgs.h"
#include "zrutil/core/AString.h"
#include "zrutil/host/UTMisc.h"

namespace tool {

namespace {

// The most identifiers one run prints.
constexpr long kMaxCount = 1000000;

}  // namespace

int runUuid(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("uuid");
  ToolArgs a(args, {"-n"}, {"--json"});
  if (!a.ok()) return usage("uuid", a.error());
  if (!a.positional().empty()) return usage("uuid", "takes no arguments");
  long count = 1;
  if (a.hasValue("-n")) {
    const std::string text = a.value("-n");
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || count < 1 || count > kMaxCount)
      return usage("uuid", "-n takes a count from 1 to " + std::to_string(kMaxCount) + ", not '" +
                               text + "'");
  }
  const bool json = a.has("--json");
  DumpNode report("uuids", 0, false);
  for (long i = 0; i < count; ++i) {
    AString id;
    if (!ZRGenerateID(id)) return fail("uuid", "the system gave no random bytes");
    if (json) {
      report.child(DumpNode("uuid", 0, false)).add("value", utf8(id.view()));
    } else {
      std::printf("%s\n", utf8(id.view()).c_str());
    }
  }
  if (json) print(report, true);
  return kOk;  // the output is checked where every command's is, when the run ends
}

}  // namespace tool

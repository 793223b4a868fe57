// zrutil colors and zrutil language: the ink table (built in and from Colors.ini) and the
// language lookups, as the library answers them for this installation.
#include <cstdio>

#include "Tool.h"
#include "ToolArgs.h"
#include "zrutil/core/AString.h"
#include "zrutil/docscan/CvColors.h"
#include "zrutil/host/ALanguage.h"
#include "zrutil/platform/text/CodePage.h"

namespace tool {

namespace {

// Masks the value to 32 bits and prints at least six upper-case hex digits after "0x". For
// example, 0xFF gives "0x0000FF", and 0x1234567 gives "0x1234567".
std::string hex6(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06lX", value & 0xFFFFFFFFul);
  return text;
}

}  // namespace

int runColors(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("colors");
  ToolArgs a(args, {}, {"--json"});
  if (!a.ok()) return usage("colors", a.error());
  if (!a.positional().empty()) return usage("colors", "takes no arguments");
  DumpNode report("colors", 0, false);
  int count = 0;
  // The call sets count, and exactly count entries of the returned table are read.
  const ZRCvInk* inks = GetCvBuiltInColors(count);
  for (int i = 0; i < count; ++i) {
    report.child(DumpNode("ink", 0, false))
        .add("index", inks[i].index)
        .add("name", inks[i].name)
        .add("colour", hex6(inks[i].colour))
        .add("source", "built-in");
  }
  std::vector<std::string> names;
  std::vector<int> indexes, colours, extra1, extra2;
  // This fills five parallel vectors. Each one is indexed by the position in names, so entry i of
  // every vector belongs to one ink.
  ReadMoreColors(names, indexes, colours, extra1, extra2);
  for (size_t i = 0; i < names.size(); ++i) {
    // Names are in the ANSI code page; the tool prints UTF-8.
    const std::u16string name =
        zr::platform::CodePage::ansiToUtf16(names[i].data(), names[i].size());
    report.child(DumpNode("ink", 0, false))
        .add("index", indexes[i])
        .add("name", utf8(name))
        .add("colour", hex6(static_cast<unsigned>(colours[i])))
        .add("source", "Colors.ini")
        .add("extra1", extra1[i])
        .add("extra2", extra2[i]);
  }
  print(report, a.has("--json"));
  return kOk;
}

int runLanguage(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("language");
  ToolArgs a(args, {}, {"--json"});
  if (!a.ok()) return usage("language", a.error());
  if (!a.positional().empty()) return usage("language", "takes no arguments");
  AString base;
  int doubleByte = 0;
  // base is filled by this call as an out-parameter. The double-byte field below comes from
  // IsDoubleByteLanguage, not from doubleByte.
  const AString folder = getLanguageFolder(base, doubleByte);
  DumpNode report("language", 0, false);
  // The cast to unsigned sends the id through the integer add, so it is printed as a JSON number.
  report.add("id", static_cast<unsigned>(GetApplicationLanguage()))
      .add("code", utf8(getLanguage().view()))
      .add("cl", utf8(getCLLanguage()))
      .add("folder", utf8(folder.view()))
      .add("base", utf8(base.view()))
      .addBool("double-byte", IsDoubleByteLanguage() != 0)
      .add("current", utf8(GetCurrentLanguage().view()));
  print(report, a.has("--json"));
  return kOk;
}

}  // namespace tool

// zrutil archive dump: walks a stored archive and reports what it holds.
#include "ArchiveDumper.h"
#include "Tool.h"
#include "ToolArgs.h"
#include "zrutil/platform/win/CArchiveException.h"

namespace tool {

int runArchive(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("archive");
  ToolArgs a(args, {"--class-table", "--version", "--class"}, {"--json", "--wide"});
  if (!a.ok()) return usage("archive", a.error());
  if (a.positional().size() != 2 || a.positional()[0] != "dump") {
    return usage("archive", "expected: archive dump FILE");
  }
  const std::string& path = a.positional()[1];
  std::vector<unsigned char> bytes;
  std::string error;
  if (!readFile(path, bytes, error)) return fail(path, error);
  // The default version is "240"; allowing only digits and at most six of them keeps the std::stoi
  // below from throwing or overflowing an int.
  const std::string version = a.value("--version", "240");
  if (version.empty() || version.find_first_not_of("0123456789") != std::string::npos ||
      version.size() > 6) {
    return usage("archive", "--version takes a number");
  }
  // --wide makes tag and body lengths eight bytes wide for the whole walk.
  ArchiveDumper dumper(std::move(bytes), a.has("--wide"));
  DumpNode report("archive", 0, false);
  report.add("file", path).add("version", std::stoi(version));
  // `where` names the file that an error is blamed on: it points at the class-table file only
  // while that file is read, and goes back to the archive afterwards.
  std::string where = path;
  try {
    // A class table given with --class-table replaces any table in the archive; without it, a
    // table is read only when the archive starts like one.
    if (a.hasValue("--class-table")) {
      where = a.value("--class-table");
      std::vector<unsigned char> table;
      if (!readFile(where, table, error)) return fail(where, error);
      report.child(dumper.readClassTable(table));
      where = path;
    } else if (dumper.startsWithClassTable()) {
      report.child(dumper.readClassTableHere());
    }
    if (a.hasValue("--class")) {
      // With --class, the whole file is decoded as the body of one object of that class instead of
      // as a run of objects.
      report.child(dumper.dumpBody(a.value("--class")));
    } else {
      report.child(dumper.dumpObjects());
    }
  } catch (const ArchiveDumper::Error& e) {
    // The partial report is printed before the failure, so everything decoded before the damage is
    // still shown.
    print(report, a.has("--json"));
    const std::u16string cause = CArchiveException::CauseText(e.cause);
    return fail(where, "damaged at byte " + std::to_string(e.offset) + ": " + e.what() +
                           " (archive cause " + std::to_string(e.cause) + ", " + utf8(cause) + ")");
  }
  print(report, a.has("--json"));
  return kOk;
}

}  // namespace tool

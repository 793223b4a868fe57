// zrutil demo: the road of one settings request, shown step by step. A host-style settings
// object is stored with writePrefs into a throw-away per-user registry, read back with
// readPrefs into a fresh object, compared, and its two stored items are shown decoded.
#include <stdlib.h>

#include <filesystem>

#include "ArchiveDumper.h"
#include "Tool.h"
#include "ToolArgs.h"
#include "zrutil/archive/AArchive.h"
#include "zrutil/collections/AObList.h"
#include "zrutil/collections/AStringArray.h"
#include "zrutil/core/ARoot.h"
#include "zrutil/platform/win/CWinApp.h"
#include "zrutil/platform/win/Registry.h"
#include "zrutil/settings/ALibraryClasses.h"
#include "zrutil/settings/APreferenceManager.h"

// One output profile of the demo's settings: a name and a gamma.
class DemoProfile : public ARoot {
  ZR_DECLARE_PERSISTENT(DemoProfile)
 public:
  AString name;
  double gamma = 1.0;

  // One method serves both directions, so the `<<` order under tag 1 (name, then gamma) must match
  // the `>>` order. Otherwise a read puts the bytes into the wrong member. It returns 0 as soon as
  // the base part fails and 1 otherwise.
  int torviSerialize(AArchive& ar) override {
    ar.TagStart();
    ar.Tag(0);
    if (!ARoot::torviSerialize(ar)) return 0;
    if (ar.IsStoring()) {
      ar.Tag(1) << name << gamma;
    } else {
      ar.Tag(1) >> name >> gamma;
    }
    ar.TagEnd();
    return 1;
  }
};
ZR_IMPLEMENT_PERSISTENT(DemoProfile)

// The settings object a host would keep: members of several kinds, a string array and an owning
// list of profiles, each group under its own tag.
class DemoSettings : public ARoot {
  ZR_DECLARE_PERSISTENT(DemoSettings)
 public:
  DemoSettings() : profiles(1) {}
  int jobCount = 0;
  double inkLimit = 0.0;
  AString printer;
  AStringArray recentFiles;
  AObList profiles;

  // Tags 1 and 2 branch on direction. Tags 3 and 4 sit outside the branch because the array and
  // the list each run their own torviSerialize, which handles both storing and loading. Tag
  // numbers and their order must stay the same on both sides, since readPrefs reads back exactly
  // what writePrefs stored.
  int torviSerialize(AArchive& ar) override {
    ar.TagStart();
    ar.Tag(0);
    if (!ARoot::torviSerialize(ar)) return 0;
    if (ar.IsStoring()) {
      ar.Tag(1) << jobCount << inkLimit;
      ar.Tag(2) << printer;
    } else {
      ar.Tag(1) >> jobCount >> inkLimit;
      ar.Tag(2) >> printer;
    }
    ar.Tag(3);
    recentFiles.torviSerialize(ar);
    ar.Tag(4);
    profiles.torviSerialize(ar);
    ar.TagEnd();
    return 1;
  }

  // Builds one node with the three scalar fields, then one child per recent file and per profile,
  // in list order. A list entry that is not a DemoProfile is skipped without a trace.
  DumpNode describe(const char* kind) const {
    DumpNode n(kind, 0, false);
    n.add("job-count", jobCount).add("ink-limit", inkLimit).add("printer", printer.toUtf8());
    for (int i = 0; i < recentFiles.GetSize(); ++i) {
      n.child(DumpNode("recent-file", 0, false)).add("path", recentFiles.GetAt(i).toUtf8());
    }
    for (POSITION pos = profiles.GetHeadPosition(); pos;) {
      const auto* p = dynamic_cast<const DemoProfile*>(profiles.GetNext(pos));
      if (p)
        n.child(DumpNode("profile", 0, false)).add("name", p->name.toUtf8()).add("gamma", p->gamma);
    }
    return n;
  }

  // Doubles are compared with exact `!=`, so any change in a stored bit makes the objects differ.
  // Profiles must match in count and in order.
  bool sameAs(const DemoSettings& o) const {
    if (jobCount != o.jobCount || inkLimit != o.inkLimit || !(printer == o.printer)) return false;
    if (recentFiles.GetSize() != o.recentFiles.GetSize()) return false;
    for (int i = 0; i < recentFiles.GetSize(); ++i) {
      if (!(recentFiles.GetAt(i) == o.recentFiles.GetAt(i))) return false;
    }
    if (profiles.GetCount() != o.profiles.GetCount()) return false;
    POSITION a = profiles.GetHeadPosition();
    POSITION b = o.profiles.GetHeadPosition();
    // The counts were checked above, so both positions run out together. Unlike describe, an entry
    // that is not a DemoProfile on either side makes the objects differ rather than being skipped.
    while (a && b) {
      const auto* x = dynamic_cast<const DemoProfile*>(profiles.GetNext(a));
      const auto* y = dynamic_cast<const DemoProfile*>(o.profiles.GetNext(b));
      if (!x || !y || !(x->name == y->name) || x->gamma != y->gamma) return false;
    }
    return true;
  }
};
ZR_IMPLEMENT_PERSISTENT(DemoSettings)

namespace tool {

namespace {

// Turns a class name met while loading into a new object. The two demo classes are made here. Any
// other name, including a null one, is handed unchanged to ZRCreateLibraryObject.
ARoot* demoFactory(const char16_t* name) {
  const std::u16string_view n(name ? name : u"");
  if (n == u"DemoSettings") return new DemoSettings;
  if (n == u"DemoProfile") return new DemoProfile;
  return ZRCreateLibraryObject(name);
}

// Opens the Preferences_x64 subkey read-only and queries one value. The subkey is closed whether
// or not the query succeeded. The result is false if the subkey is missing or the query fails.
bool readItem(HKEY appKey, const char16_t* name, std::vector<unsigned char>& bytes) {
  HKEY prefs = nullptr;
  if (RegOpenKeyEx(appKey, u"Preferences_x64", 0, KEY_READ, &prefs) != ERROR_SUCCESS) return false;
  unsigned type = 0;
  const bool ok = zr::platform::queryValue(prefs, name, type, bytes) == ERROR_SUCCESS;
  RegCloseKey(prefs);
  return ok;
}

}  // namespace

int runDemo(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("demo");
  ToolArgs a(args, {}, {"--json", "--keep"});
  if (!a.ok()) return usage("demo", a.error());
  if (!a.positional().empty()) return usage("demo", "demo takes no arguments");
  const bool json = a.has("--json");

  // A registry of our own in a fresh folder, so that the user's settings are never touched.
  std::string pattern = (std::filesystem::temp_directory_path() / "zrutil-demo.XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, which is why it needs the non-const buffer. After
  // success, pattern holds the real folder name.
  if (!mkdtemp(pattern.data())) return fail(pattern, "cannot make the demo folder");
  const std::string folder = pattern;
  const std::string registry = folder + "/registry.sqlite";
  // The third argument 1 overwrites any value the caller's environment already had, and this is
  // set before any registry call below.
  setenv("ZRUTIL_USER_REGISTRY", registry.c_str(), 1);

  DumpNode report("demo", 0, false);
  report.add("registry", registry);
  int status = kOk;
  {
    // The factory stays installed for the whole block, so readPrefs can make DemoProfile objects.
    // It is cleared with nullptr at the end of the block.
    GLInitArchive(demoFactory);
    CWinApp app(u"zrutil-demo");
    app.SetRegistryKey(u"ZRUTIL Demo");
    APreferenceManager::initialize(&app);

    DemoSettings settings;
    settings.jobCount = 42;
    settings.inkLimit = 287.5;
    settings.printer = u"Signmaker 640 \u00e9dition";
    settings.recentFiles.Add(u"/srv/jobs/banner.eps");
    settings.recentFiles.Add(u"/srv/jobs/decal \u2116 7.ps");
    // Vinyl goes in first and Canvas second. sameAs compares in this order.
    for (const auto& [name, gamma] : {std::pair{u"Vinyl", 1.8}, std::pair{u"Canvas", 2.2}}) {
      auto* p = new DemoProfile;
      p->name = name;
      p->gamma = gamma;
      settings.profiles.AddTail(p);
    }
    report.child(settings.describe("1-written"));
    // The return value is not checked here. A failed write shows up later as a read that differs
    // or as items that cannot be read.
    APreferenceManager::writePrefs(&settings);

    DemoSettings back;
    const int read = APreferenceManager::readPrefs(&back);
    DumpNode& readNode = report.child(back.describe("2-read-back"));
    readNode.add("read-prefs", read);
    // A readPrefs result of 0 counts as different even if back happens to equal the written
    // object. For example, read = 1 with all fields equal gives identical true.
    const bool same = read != 0 && settings.sameAs(back);
    report.child(DumpNode("3-compared", 0, false)).addBool("identical", same);
    if (!same) status = fail("demo", "the settings read back differ from those written");

    // This may be null, which is handled by the check below, and it is closed at the end of the
    // block.
    HKEY appKey = app.GetAppRegistryKey();
    std::vector<unsigned char> item, table;
    // With `||` short-circuiting, the class table is read only when the main item was read.
    if (!appKey || !readItem(appKey, u"DemoSettings", item) ||
        !readItem(appKey, u"DemoSettings#ClassTable", table)) {
      status = fail(registry, "the stored items cannot be read");
    } else {
      DumpNode& stored = report.child(DumpNode("4-stored-items", 0, false));
      stored.add("item", "DemoSettings").add("class-table-item", "DemoSettings#ClassTable");
      try {
        // The class table is given to the dumper before the body is decoded, in the same order as
        // prefs show uses.
        ArchiveDumper dumper(item, false);
        stored.child(dumper.readClassTable(table));
        stored.child(dumper.dumpBody("DemoSettings"));
      } catch (const ArchiveDumper::Error& e) {
        status =
            fail("DemoSettings", "damaged at byte " + std::to_string(e.offset) + ": " + e.what());
      }
    }
    if (appKey) RegCloseKey(appKey);
    APreferenceManager::cleanup();
    GLInitArchive(nullptr);
  }
  // With --keep the folder stays and its path is reported. Otherwise removal errors are swallowed
  // through ec.
  if (a.has("--keep")) {
    report.add("kept", folder);
  } else {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  print(report, json);
  return status;
}

}  // namespace tool

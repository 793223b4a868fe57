// A small host program: a settings class of its own, stored with writePrefs and read back with
// readPrefs through the settings store. ZRUTIL_USER_REGISTRY names the registry file to use
// (else the user's own).
#include <zrutil/zrutil.h>

#include <cstdio>
#include <string_view>

// The host's settings. The members go under a tag, so that a later version can add tags that
// this one skips when it reads.
class PrintSettings : public ARoot {
  ZR_DECLARE_PERSISTENT(PrintSettings)
 public:
  AString printer;
  int copies = 1;
  double inkLimit = 300.0;

  int torviSerialize(AArchive& ar) override {
    ar.TagStart();
    ar.Tag(0);
    if (!ARoot::torviSerialize(ar)) return 0;
    if (ar.IsStoring()) {
      ar.Tag(1) << printer << copies << inkLimit;
    } else {
      ar.Tag(1) >> printer >> copies >> inkLimit;
    }
    ar.TagEnd();
    return 1;
  }
};
ZR_IMPLEMENT_PERSISTENT(PrintSettings)

// The host's class factory: its own classes by name, the library's own for the rest.
ARoot* makeByName(const char16_t* name) {
  if (std::u16string_view(name) == u"PrintSettings") return PrintSettings::stcreateInstance();
  return ZRCreateLibraryObject(name);
}

int main() {
  GLInitArchive(&makeByName);  // once, before any archive is read
  CWinApp app(u"Example Host");
  app.SetRegistryKey(u"Example Company");  // Software\Example Company\Example Host\...
  APreferenceManager::initialize(&app);

  PrintSettings settings;
  settings.printer = u"Cutter 1";
  settings.copies = 3;
  settings.inkLimit = 287.5;
  APreferenceManager::writePrefs(&settings);

  PrintSettings back;
  const bool same = APreferenceManager::readPrefs(&back) && back.printer == settings.printer &&
                    back.copies == settings.copies && back.inkLimit == settings.inkLimit;
  AString line;
  line.Format(u"%s: %d copies, ink limit %.1f%%", back.printer.GetString(), back.copies,
              back.inkLimit);
  std::printf("%s (%s)\n", line.toUtf8(), same ? "read back" : "DIFFERS");

  APreferenceManager::cleanup();
  GLInitArchive(nullptr);
  return same ? 0 : 1;
}

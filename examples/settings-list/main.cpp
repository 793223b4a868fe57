// A print server's settings: a list of cutters (an owning AObList of objects of the host's own
// class) and the sheet margins (a contained object), stored with writePrefs and read back with
// readPrefs. Shows the two rules of owning lists: reading a list appends to what it holds, and
// RemoveAll unlinks the objects without deleting them. ZRUTIL_USER_REGISTRY names the registry
// file to use (else the user's own).
#include <zrutil/zrutil.h>

#include <cstdio>
#include <string_view>

// One cutter. Counts its live objects, so that the program can show that each is deleted once.
class Cutter : public ARoot {
  ZR_DECLARE_PERSISTENT(Cutter)
 public:
  static inline int live = 0;
  AString name;
  double speed = 0.0;  // cm/s

  Cutter() { ++live; }
  Cutter(const char16_t* n, double s) : name(n), speed(s) { ++live; }
  Cutter(const Cutter&) = delete;
  Cutter& operator=(const Cutter&) = delete;
  ~Cutter() override { --live; }

  int torviSerialize(AArchive& ar) override {
    ar.TagStart();
    ar.Tag(0);
    if (!ARoot::torviSerialize(ar)) return 0;
    if (ar.IsStoring()) {
      ar.Tag(1) << name << speed;
    } else {
      ar.Tag(1) >> name >> speed;
    }
    ar.TagEnd();
    return 1;
  }
};
ZR_IMPLEMENT_PERSISTENT(Cutter)

// The sheet margins in inches, an object the settings contain.
class Margins : public ARoot {
  ZR_DECLARE_PERSISTENT(Margins)
 public:
  double left = 0.5, top = 0.5;

  int torviSerialize(AArchive& ar) override {
    ar.TagStart();
    ar.Tag(0);
    if (!ARoot::torviSerialize(ar)) return 0;
    if (ar.IsStoring()) {
      ar.Tag(1) << left << top;
    } else {
      ar.Tag(1) >> left >> top;
    }
    ar.TagEnd();
    return 1;
  }
};
ZR_IMPLEMENT_PERSISTENT(Margins)

class ServerSettings : public ARoot {
  ZR_DECLARE_PERSISTENT(ServerSettings)
 public:
  AString spoolFolder = u"/srv/spool";
  AObList cutters{1};              // owning: deletes its cutters when it goes
  Margins* margins = new Margins;  // contained, owned by the settings

  ServerSettings() { cutters.AddTail(new Cutter(u"Cutter 1", 40.0)); }  // the default set-up
  ServerSettings(const ServerSettings&) = delete;
  ServerSettings& operator=(const ServerSettings&) = delete;
  ~ServerSettings() override { delete margins; }

  // Empties the list and deletes its cutters. RemoveAll would only unlink them, and they would
  // leak; RemoveFrom the head deletes each, as the owning list's destructor does.
  void clearCutters() { cutters.RemoveFrom(cutters.GetHeadPosition()); }

  int torviSerialize(AArchive& ar) override {
    ar.TagStart();
    ar.Tag(0);
    if (!ARoot::torviSerialize(ar)) return 0;
    if (ar.IsStoring()) {
      ar.Tag(1) << spoolFolder;
      ar.Tag(2) << margins;  // with its class name, kept in the item's class table
      ar.Tag(3);
      cutters.torviSerialize(ar);
    } else {
      ar.Tag(1) >> spoolFolder;
      if (ar.GetTag(2)) {
        // The settings delete what they read: read it as owned, so that no one else may.
        ARoot* read = ar.torviReadOwnedObject(this);
        if (auto* m = dynamic_cast<Margins*>(read)) {
          delete margins;
          margins = m;
        } else {
          delete read;
        }
      }
      if (ar.GetTag(3)) {
        // Reading a list appends to what it holds: without this, the default cutter would
        // stay in front of the stored ones.
        clearCutters();
        cutters.torviSerialize(ar);
      }
    }
    ar.TagEnd();
    return 1;
  }
};
ZR_IMPLEMENT_PERSISTENT(ServerSettings)

// The host's class factory: its own classes by name, the library's own (AObList) for the rest.
ARoot* makeByName(const char16_t* name) {
  const std::u16string_view n(name);
  if (n == u"ServerSettings") return ServerSettings::stcreateInstance();
  if (n == u"Cutter") return Cutter::stcreateInstance();
  if (n == u"Margins") return Margins::stcreateInstance();
  return ZRCreateLibraryObject(name);
}

int main() {
  GLInitArchive(&makeByName);
  CWinApp app(u"Print Server");
  app.SetRegistryKey(u"Example Company");  // Software\Example Company\Print Server\...
  APreferenceManager::initialize(&app);
  bool ok = true;
  {
    ServerSettings settings;
    settings.cutters.AddTail(new Cutter(u"Cutter 2", 60.0));
    settings.margins->left = 0.25;
    APreferenceManager::writePrefs(&settings);
    // writePrefs returns nothing: ask whether the settings reached the store.
    const LSTATUS saved = APreferenceManager::lastWriteStatus();
    std::printf("writePrefs: %s (status %d)\n", saved == ERROR_SUCCESS ? "saved" : "NOT SAVED",
                static_cast<int>(saved));
    ok = saved == ERROR_SUCCESS;

    ServerSettings back;  // holds the default cutter until the stored list replaces it
    const int read = APreferenceManager::readPrefs(&back);
    std::printf("readPrefs: %d; margins %.2f x %.2f in; cutters:", read, back.margins->left,
                back.margins->top);
    for (POSITION pos = back.cutters.GetHeadPosition(); pos != nullptr;) {
      auto* cutter = static_cast<Cutter*>(back.cutters.GetNext(pos));
      std::printf(" %s (%.0f cm/s)", cutter->name.toUtf8(), cutter->speed);
    }
    std::printf("\n");
    ok = ok && read != 0 && back.cutters.GetCount() == 2 && back.margins->left == 0.25;

    // Handing the cutters to another owner: the new list takes the pointers, and RemoveAll
    // lets the old one forget them without deleting them.
    AObList taken(1);
    taken.AddTail(&back.cutters);
    back.cutters.RemoveAll();
    std::printf("moved %d cutters, %d left behind\n", taken.GetCount(), back.cutters.GetCount());
  }
  // Every cutter made, read or moved was deleted exactly once.
  std::printf("cutters still alive: %d\n", Cutter::live);
  ok = ok && Cutter::live == 0;

  APreferenceManager::cleanup();
  GLInitArchive(nullptr);
  return ok ? 0 : 1;
}

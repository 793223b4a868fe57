// Tests of the settings store: items written and read back (also across processes), class
// tables, suffixes, the flag items, damaged items, killed writers, concurrent writers, and the
// registry helpers.
#include "zrutil/settings/APreferenceManager.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/ArchiveTestSupport.h"
#include "support/DiagnosticLines.h"
#include "support/FaultSteps.h"
#include "support/ScratchDir.h"
#include "zrutil/collections/ADWordArray.h"
#include "zrutil/collections/AObList.h"
#include "zrutil/collections/AStringArray.h"
#include "zrutil/core/ARoot.h"
#include "zrutil/platform/win/CMemFile.h"
#include "zrutil/platform/win/CWinApp.h"
#include "zrutil/settings/ALibraryClasses.h"
#include "zrutil/settings/GLRegistry.h"

// The host classes live outside the anonymous namespace: their registered names and creation
// functions are defined by the persistence macros whether the tests call them or not.

// A host's object kept in a list of its settings.
class PrefHostItem : public ARoot {
  ZR_DECLARE_PERSISTENT(PrefHostItem)
 public:
  AString label;
  int weight = 0;

  // Tag 0 holds the base class's data and tag 1 the label and weight; storing and loading take the
  // same order, so the two branches must stay in step.
  int torviSerialize(AArchive& ar) override {
    ar.TagStart();
    ar.Tag(0);
    ARoot::torviSerialize(ar);
    ar.Tag(1);
    if (ar.IsStoring()) {
      ar << label << weight;
    } else {
      ar >> label >> weight;
    }
    ar.TagEnd();
    return 1;
  }
};
ZR_IMPLEMENT_PERSISTENT(PrefHostItem)

// A host's settings object with members of several kinds, a string list and owned objects.
class PrefHostSettings : public ARoot {
  ZR_DECLARE_PERSISTENT(PrefHostSettings)
 public:
  int count = 0;
  double scale = 0;
  long long stamp = 0;
  AString name;
  AStringArray recent;
  AObList items{1};

  // Tags 2 and 3 hold the string list and the owned items, which puts PrefHostItem into the
  // archive's class table, checked in the first test below.
  int torviSerialize(AArchive& ar) override {
    ar.TagStart();
    ar.Tag(0);
    ARoot::torviSerialize(ar);
    ar.Tag(1);
    if (ar.IsStoring()) {
      ar << count << scale << stamp << name;
    } else {
      ar >> count >> scale >> stamp >> name;
    }
    ar.Tag(2);
    recent.torviSerialize(ar);
    ar.Tag(3);
    items.torviSerialize(ar);
    ar.TagEnd();
    return 1;
  }
};
ZR_IMPLEMENT_PERSISTENT(PrefHostSettings)

// Settings without contained objects.
class PrefFlatSettings : public ARoot {
  ZR_DECLARE_PERSISTENT(PrefFlatSettings)
 public:
  int value = 0;

  int torviSerialize(AArchive& ar) override {
    ar.TagStart();
    ar.Tag(0);
    ARoot::torviSerialize(ar);
    ar.Tag(1);
    if (ar.IsStoring()) {
      ar << value;
    } else {
      ar >> value;
    }
    ar.TagEnd();
    return 1;
  }
};
ZR_IMPLEMENT_PERSISTENT(PrefFlatSettings)

// Settings whose writing fails half-way, as when memory runs out.
class PrefFailingSettings : public ARoot {
  ZR_DECLARE_PERSISTENT(PrefFailingSettings)
 public:
  // Writes an int and then throws, so the archive already holds some bytes when writePrefs sees
  // the exception; the return is never reached.
  int torviSerialize(AArchive& ar) override {
    ar << 1234;
    AfxThrowArchiveException(CArchiveException::genericException, u"");
    return 1;
  }
};
ZR_IMPLEMENT_PERSISTENT(PrefFailingSettings)

namespace {

/// UTF-8 text as an AString.
AString text(const std::string& s) {
  return AString(s.c_str());
}

// Maps the three host classes that can be read back to new objects; any other name goes to
// ZRCreateLibraryObject.
ARoot* hostFactory(const char16_t* name) {
  const AString n(name);
  if (n == u"PrefHostItem") return new PrefHostItem;
  if (n == u"PrefHostSettings") return new PrefHostSettings;
  if (n == u"PrefFlatSettings") return new PrefFlatSettings;
  return ZRCreateLibraryObject(name);
}

// Version `v` of the settings; its archive is about 10 KB.
void fill(PrefHostSettings& s, int v) {
  // Every member comes from v alone, so versionOf can rebuild the same version: for v = 2, scale
  // is 3.0, stamp 10000000002 and the item weights 200 to 219.
  s.count = v;
  s.scale = 1.5 * v;
  s.stamp = 10000000000LL + v;
  s.name = text("settings " + std::to_string(v));
  // Both lists are cleared first, so refilling an object gives exactly version v, with no entries
  // left from an earlier fill.
  s.recent.RemoveAll();
  for (int i = 0; i < 150; ++i)
    s.recent.Add(text("/home/user/job-" + std::to_string(v) + "-" + std::to_string(i) + ".ps"));
  s.items.RemoveAll();
  for (int i = 0; i < 20; ++i) {
    auto* item = new PrefHostItem;
    item->label = text("item " + std::to_string(v) + "." + std::to_string(i));
    item->weight = v * 100 + i;
    s.items.AddTail(item);
  }
}

// The version `s` holds whole, or -1 when any member disagrees with that version.
int versionOf(PrefHostSettings& s) {
  // The count is taken as the version and a copy of that version is rebuilt; any member that
  // disagrees, as in a mix of two versions, makes the result -1.
  PrefHostSettings expected;
  fill(expected, s.count);
  // The list sizes are compared first, so the item walk below ends on both lists together.
  bool same = s.scale == expected.scale && s.stamp == expected.stamp && s.name == expected.name &&
              s.recent.GetSize() == expected.recent.GetSize() &&
              s.items.GetCount() == expected.items.GetCount();
  for (int i = 0; same && i < s.recent.GetSize(); ++i) {
    same = s.recent.GetAt(i) == expected.recent.GetAt(i);
  }
  POSITION a = s.items.GetHeadPosition();
  POSITION b = expected.items.GetHeadPosition();
  while (same && a && b) {
    auto* x = dynamic_cast<PrefHostItem*>(s.items.GetNext(a));
    auto* y = dynamic_cast<PrefHostItem*>(expected.items.GetNext(b));
    // A failed dynamic_cast gives null, which also counts as a mismatch.
    same = x && y && x->label == y->label && x->weight == y->weight;
  }
  return same ? s.count : -1;
}

// Each test gets its own scratch folder, and the two variables point the user and machine stores
// at database files in it.
class APreferenceManagerTest : public ::testing::Test {
 protected:
  ScratchDir scratch;
  // Members are built in declaration order; userDb must come before user, which is given its
  // c_str().
  std::string userDb = scratch.at("user.sqlite");
  ScopedEnv user{"ZRUTIL_USER_REGISTRY", userDb.c_str()};
  ScopedEnv machine{"ZRUTIL_MACHINE_REGISTRY", scratch.at("machine.sqlite").c_str()};
  // With the registry key set below, the items live under Software\Acme\Designer\Preferences_x64,
  // the key the helpers open.
  CWinApp app{u"Designer"};

  void SetUp() override {
    app.SetRegistryKey(u"Acme");
    // The factory is set before initialize, and TearDown undoes the two in the opposite order.
    GLInitArchive(hostFactory);
    APreferenceManager::initialize(&app);
  }
  void TearDown() override {
    APreferenceManager::cleanup();
    GLInitArchive(nullptr);
  }

  // The stored bytes of item `name`; `found` tells whether the value exists.
  static Bytes item(const char16_t* name, bool* found = nullptr, HKEY root = HKEY_CURRENT_USER) {
    // Opens the preferences key read-only; found stays false, and the result empty, when the key
    // or the value is missing.
    HKEY key = nullptr;
    Bytes out;
    bool ok = false;
    if (RegOpenKeyEx(root, u"Software\\Acme\\Designer\\Preferences_x64", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
      unsigned char* data = nullptr;
      unsigned size = 0;
      ok = GLGetProfileBinary(key, name, &data, &size) != 0;
      if (ok) out.assign(data, data + size);
      // The value's bytes were allocated by GLGetProfileBinary; they are copied out and freed
      // here.
      std::free(data);
      GLCloseKey(key);
    }
    if (found) *found = ok;
    return out;
  }
  static void setItem(const char16_t* name, Bytes bytes) {
    HKEY key = GLGetSectionKey(HKEY_CURRENT_USER, u"Software\\Acme\\Designer\\Preferences_x64");
    // A fatal assertion in a helper returns only from the helper, so the calling test continues.
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(GLWriteProfileBinary(key, name, bytes.data(), static_cast<unsigned>(bytes.size())),
              1);
    GLCloseKey(key);
  }
};

// Waits for `pid` and returns its exit status, or -1 when it did not exit normally.
int exitStatus(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child that was killed or stopped counts as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(APreferenceManagerTest, SettingsWrittenByOneProcessAreReadByAnother) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PrefHostSettings s;
    fill(s, 7);
    APreferenceManager::writePrefs(&s);
    // _exit runs neither atexit handlers nor destructors, so the child does not tear down the
    // fixture the parent still uses.
    _exit(0);
  }
  ASSERT_EQ(exitStatus(child), 0);

  bool found = false;
  item(u"PrefHostSettings#ClassTable", &found);
  EXPECT_TRUE(found);
  PrefHostSettings back;
  // Reading in the parent shows that the settings reached the database file, not just the child's
  // memory.
  EXPECT_EQ(APreferenceManager::readPrefs(&back), 1);
  EXPECT_EQ(versionOf(back), 7);
  // No item is left open after a read.
  EXPECT_EQ(APreferenceManager::isItemOpen(), 0);

  // The table item holds the name list, then the schema list, each in its archive form.
  AStringArray names;
  ADWordArray schemas;
  // The table is read in the order it was written: names first, then schemas.
  loadBytes(item(u"PrefHostSettings#ClassTable"), [&](AArchive& ar) {
    names.torviSerialize(ar);
    schemas.torviSerialize(ar);
  });
  ASSERT_EQ(names.GetSize(), 2);
  // The first name is "NULL"; the host's item class comes next.
  EXPECT_EQ(names.GetAt(0), AString(u"NULL"));
  EXPECT_EQ(names.GetAt(1), AString(u"PrefHostItem"));
  EXPECT_EQ(schemas.GetSize(), 2);
}

// The database fails under writePrefs at each of its writes and syncs in turn: the settings
// read back are whole, old or new; lastWriteStatus reports success only for a write that was
// saved; and the helper that writes a value answers 0.
TEST_F(APreferenceManagerTest, AFailingDiskLeavesWholeSettings) {
  PrefHostSettings v1, v2;
  fill(v1, 1);
  fill(v2, 2);
  APreferenceManager::writePrefs(&v1);
  // steps lists each write and sync of the database during writePrefs(&v2), and each one is failed
  // in turn below.
  const auto steps = faultSteps([&] { APreferenceManager::writePrefs(&v2); },
                                {FaultOperation::write, FaultOperation::sync});
  ASSERT_FALSE(steps.empty());
  // The run that counted the steps saved its write.
  EXPECT_EQ(APreferenceManager::lastWriteStatus(), ERROR_SUCCESS);
  int reported = 0;
  for (const Fault& f : steps) {
    // v1 is written back before each fault, so reading version 2 afterwards can only come from the
    // faulted write.
    APreferenceManager::writePrefs(&v1);
    LSTATUS status;
    {
      // Scoped to this block, so it sees only the diagnostics of the faulted write.
      DiagnosticLines diagnostics;
      ArmedFault armed(f);
      APreferenceManager::writePrefs(&v2);
      status = APreferenceManager::lastWriteStatus();
      EXPECT_EQ(diagnostics.count("was not saved"), status == ERROR_SUCCESS ? 0 : 1) << f;
    }
    if (status != ERROR_SUCCESS) ++reported;
    PrefHostSettings back;
    EXPECT_EQ(APreferenceManager::readPrefs(&back), 1) << f;
    const int version = versionOf(back);
    EXPECT_TRUE(version == 1 || version == 2) << f << ": " << version;
    if (status == ERROR_SUCCESS) {
      EXPECT_EQ(version, 2) << f;  // success means saved
    }
  }
  // At least one fault must be reported, or the faults never reached the database.
  EXPECT_GT(reported, 0);
  HKEY key = GLGetSectionKey(HKEY_CURRENT_USER, u"Software\\Acme\\Designer\\Preferences_x64");
  ASSERT_NE(key, nullptr);
  unsigned char bytes[] = {1, 2, 3};
  for (int error : {ENOSPC, EIO}) {
    ArmedFault armed(Fault{FaultOperation::write, 1, error});
    // Both ENOSPC and EIO on the first write make the helper answer 0; without the fault the same
    // write answers 1.
    EXPECT_EQ(GLWriteProfileBinary(key, u"Blob", bytes, sizeof bytes), 0) << error;
  }
  EXPECT_EQ(GLWriteProfileBinary(key, u"Blob", bytes, sizeof bytes), 1);
  RegCloseKey(key);
}

TEST_F(APreferenceManagerTest, ItemNamesAndTables) {
  PrefFlatSettings flat;
  flat.value = 5;
  // An item is named after its class, then "#" and the suffix when there is one.
  APreferenceManager::writePrefs(&flat);
  PrefHostSettings host;
  fill(host, 3);
  APreferenceManager::writePrefs(&host, u"Night");
  flat.value = 6;
  APreferenceManager::writePrefs(&flat, u"Night");

  struct Row {
    const char16_t* name;
    bool stored;
  } rows[] = {
      {u"PrefFlatSettings", true},
      {u"PrefFlatSettings#ClassTable", false},  // its archive collected no classes
      {u"PrefHostSettings#Night", true},
      {u"PrefHostSettings#ClassTable", false},  // a suffix item has no table
      {u"PrefHostSettings#Night#ClassTable", false},
      {u"PrefFlatSettings#Night", true},
  };
  for (const Row& r : rows) {
    bool found = false;
    item(r.name, &found);
    EXPECT_EQ(found, r.stored) << AString(r.name).toUtf8();
  }

  PrefFlatSettings a;
  PrefFlatSettings b;
  EXPECT_EQ(APreferenceManager::readPrefs(&a), 1);
  // The suffix selects the item: "Night" holds 6 while the plain item still holds 5.
  EXPECT_EQ(APreferenceManager::readPrefs(&b, u"Night"), 1);
  EXPECT_EQ(a.value, 5);
  EXPECT_EQ(b.value, 6);
  // The settings' plain members come back from a suffix item; its objects cannot.
  PrefHostSettings night;
  // Reading the suffix item answers 0, yet the plain members come back; count is the 3 written
  // above and the item list stays empty.
  EXPECT_EQ(APreferenceManager::readPrefs(&night, u"Night"), 0);
  EXPECT_EQ(night.count, 3);
  EXPECT_EQ(night.items.GetCount(), 0);
}

TEST_F(APreferenceManagerTest, MissingItemsLeaveValuesAlone) {
  PrefHostSettings s;
  s.count = 41;
  DiagnosticLines diagnostics;
  EXPECT_EQ(APreferenceManager::readPrefs(&s), 0);
  // Neither the plain item nor the suffix item exists, so both reads answer 0 and count keeps 41.
  EXPECT_EQ(APreferenceManager::readPrefs(&s, u"None"), 0);
  EXPECT_EQ(s.count, 41);
  EXPECT_TRUE(diagnostics.lines().empty());  // a first start is not a failure
  int flag = 9;
  // A missing flag item answers 1 and leaves the value alone.
  EXPECT_EQ(APreferenceManager::readBackupSettingsFlag(flag), 1);
  EXPECT_EQ(flag, 9);
  int option = 4;
  // A first argument of 0 reads the option and 1 writes it; with nothing stored, reading leaves
  // option at 4.
  EXPECT_EQ(APreferenceManager::serializeAutoUpdates(0, option), 1);
  EXPECT_EQ(option, 4);
  // Opening a missing item to read gives null and leaves nothing open.
  EXPECT_EQ(APreferenceManager::openItem(0, u"Nothing", 1), nullptr);
  EXPECT_EQ(APreferenceManager::isItemOpen(), 0);
}

TEST_F(APreferenceManagerTest, FlagItemsAreOneTaggedNumber) {
  // Writes the flag 1; the option 3 is written next.
  APreferenceManager::writeBackupSettingsFlag(1);
  int option = 3;
  EXPECT_EQ(APreferenceManager::serializeAutoUpdates(1, option), 1);
  // The expected bytes use the same framing as the settings classes: start, tag 0, the number,
  // end.
  const Bytes expected = storeBytes([](AArchive& ar) {
    ar.TagStart();
    ar.Tag(0);
    ar << 1;
    ar.TagEnd();
  });
  // Compared as hex, so a failure prints readable bytes.
  EXPECT_EQ(hex(item(u"BackupSettingsFlag")), hex(expected));

  int flag = 0;
  EXPECT_EQ(APreferenceManager::readBackupSettingsFlag(flag), 1);
  EXPECT_EQ(flag, 1);
  option = 0;
  // Reading the option back gives the 3 written above.
  EXPECT_EQ(APreferenceManager::serializeAutoUpdates(0, option), 1);
  EXPECT_EQ(option, 3);
}

TEST_F(APreferenceManagerTest, ItemsOfTheMachineStoreStayApart) {
  // A first argument of 1 writes; a third of 0 selects the machine store, as the two lookups below
  // show.
  AArchive* ar = APreferenceManager::openItem(1, u"Shared", 0);
  ASSERT_NE(ar, nullptr);
  *ar << 77;
  APreferenceManager::closeItem();
  // Starts true, so the check below shows that item() cleared it.
  bool found = true;
  item(u"Shared", &found);
  EXPECT_FALSE(found);
  item(u"Shared", &found, HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(found);
  // Reading with the third argument 0 opens the same machine item.
  ar = APreferenceManager::openItem(0, u"Shared", 0);
  ASSERT_NE(ar, nullptr);
  int v = 0;
  *ar >> v;
  APreferenceManager::closeItem();
  EXPECT_EQ(v, 77);
}

TEST_F(APreferenceManagerTest, OneItemAtATimeAndTheMemoryFileStartsAfreshAfterEach) {
  AArchive* ar = APreferenceManager::openItem(1, u"Big", 1);
  ASSERT_NE(ar, nullptr);
  // While one item is open, a second open gives null.
  EXPECT_EQ(APreferenceManager::openItem(1, u"Other", 1), nullptr);
  for (int i = 0; i < 1000; ++i) *ar << i;
  APreferenceManager::closeItem();
  APreferenceManager::closeItem();  // nothing open: nothing happens
  // 1000 ints of 4 bytes each give 4000 bytes.
  EXPECT_EQ(item(u"Big").size(), 4000u);

  // After the close the shared memory file is empty again, and it grows 512 bytes at a time.
  auto* mem = dynamic_cast<CMemFile*>(static_cast<CFile*>(*APreferenceManager::memoryFile()));
  ASSERT_NE(mem, nullptr);
  EXPECT_EQ(mem->GetLength(), 0u);
  EXPECT_EQ(mem->GetGrowBytes(), 512u);
  ar = APreferenceManager::openItem(1, u"Small", 1);
  ASSERT_NE(ar, nullptr);
  *ar << 1;
  APreferenceManager::closeItem();
  // Four bytes, one int, so nothing of "Big" carried over into the new item.
  EXPECT_EQ(item(u"Small").size(), 4u);
}

TEST_F(APreferenceManagerTest, FailedWriteStoresNothingAndFreesTheStore) {
  PrefFlatSettings before;
  before.value = 1;
  // A suffix item written before the failure, which must still read back after it.
  APreferenceManager::writePrefs(&before, u"X");
  PrefFailingSettings failing;
  try {
    APreferenceManager::writePrefs(&failing);
    // Reached only when writePrefs did not pass the exception on.
    ADD_FAILURE() << "the object's exception should pass on";
  } catch (CException* e) {
    // The exception is caught as a pointer and released with Delete.
    e->Delete();
  }
  bool found = true;
  item(u"PrefFailingSettings", &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(APreferenceManager::isItemOpen(), 0);
  PrefFlatSettings after;
  EXPECT_EQ(APreferenceManager::readPrefs(&after, u"X"), 1);
  EXPECT_EQ(after.value, 1);
}

TEST_F(APreferenceManagerTest, DamagedItemsReadAsNothing) {
  PrefHostSettings s;
  fill(s, 2);
  APreferenceManager::writePrefs(&s);
  const Bytes object = item(u"PrefHostSettings");
  const Bytes table = item(u"PrefHostSettings#ClassTable");
  // Over 8000 bytes, so cutting at 4000 leaves the object half written.
  ASSERT_GT(object.size(), 8000u);

  struct Row {
    const char* what;
    const char16_t* name;
    Bytes bytes;
  } rows[] = {
      {"object cut in half", u"PrefHostSettings", Bytes(object.begin(), object.begin() + 4000)},
      {"object cut after its first bytes", u"PrefHostSettings",
       Bytes(object.begin(), object.begin() + 3)},
      {"table cut", u"PrefHostSettings#ClassTable", Bytes(table.begin(), table.end() - 5)},
      {"table of garbage", u"PrefHostSettings#ClassTable", Bytes(table.size(), 0xFF)},
  };
  for (const Row& r : rows) {
    // Each row damages one item; both are restored after the read, so the next row starts from
    // whole items.
    setItem(r.name, r.bytes);
    PrefHostSettings back;
    DiagnosticLines diagnostics;
    EXPECT_EQ(APreferenceManager::readPrefs(&back), 0) << r.what;
    // Each damaged read reports "could not be read" once and leaves no item open.
    EXPECT_EQ(diagnostics.count("could not be read"), 1) << r.what;
    EXPECT_EQ(APreferenceManager::isItemOpen(), 0) << r.what;
    setItem(u"PrefHostSettings", object);
    setItem(u"PrefHostSettings#ClassTable", table);
  }
  PrefHostSettings back;
  EXPECT_EQ(APreferenceManager::readPrefs(&back), 1);
  // After the rows both items are whole again and read back as version 2.
  EXPECT_EQ(versionOf(back), 2);

  setItem(u"BackupSettingsFlag", Bytes{1, 2});
  int flag = 5;
  // A two-byte flag item answers 0 and leaves the flag at 5.
  EXPECT_EQ(APreferenceManager::readBackupSettingsFlag(flag), 0);
  EXPECT_EQ(flag, 5);
  setItem(u"AutoUpdateOption", Bytes{1, 2});
  // A damaged option item still answers 1 and leaves the value at 5.
  EXPECT_EQ(APreferenceManager::serializeAutoUpdates(0, flag), 1);
  EXPECT_EQ(flag, 5);
}

TEST_F(APreferenceManagerTest, DeleteItemRemovesASubkeyOfThePreferences) {
  HKEY prefs = GLGetSectionKey(HKEY_CURRENT_USER, u"Software\\Acme\\Designer\\Preferences_x64");
  ASSERT_NE(prefs, nullptr);
  // Creates the subkey "Window" under the preferences key.
  HKEY sub = GLGetSectionKey(prefs, u"Window");
  ASSERT_NE(sub, nullptr);
  GLCloseKey(sub);
  PrefFlatSettings flat;
  APreferenceManager::writePrefs(&flat);
  // With the second argument 1, deleteItem removes the subkey.
  APreferenceManager::deleteItem(u"Window", 1);
  APreferenceManager::deleteItem(u"PrefFlatSettings", 1);  // a value, not a subkey: stays
  HKEY out = nullptr;
  EXPECT_EQ(RegOpenKeyEx(prefs, u"Window", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND);
  bool found = false;
  item(u"PrefFlatSettings", &found);
  EXPECT_TRUE(found);
  GLCloseKey(prefs);
}

TEST_F(APreferenceManagerTest, PreferencesKeyDeletedMeanwhileIsMadeAgain) {
  PrefFlatSettings s;
  s.value = 1;
  APreferenceManager::writePrefs(&s);
  // Deletes the whole preferences key, items and all.
  ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, u"Software\\Acme\\Designer\\Preferences_x64"),
            ERROR_SUCCESS);
  PrefFlatSettings back;
  // With the key gone, the read answers 0.
  EXPECT_EQ(APreferenceManager::readPrefs(&back), 0);
  s.value = 2;
  // Writing makes the key again, and the value reads back.
  APreferenceManager::writePrefs(&s);
  EXPECT_EQ(APreferenceManager::readPrefs(&back), 1);
  EXPECT_EQ(back.value, 2);
}

TEST_F(APreferenceManagerTest, KilledWriterLeavesOldOrNewVersionNeverTorn) {
  PrefHostSettings first;
  fill(first, 1);
  APreferenceManager::writePrefs(&first);
  // A fixed seed, so every run repeats the same delays of 0 to 20 ms.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delayUs(0, 20000);
  for (int round = 0; round < 24; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      PrefHostSettings a;
      PrefHostSettings b;
      fill(a, 1);
      fill(b, 2);
      // Tells the parent once the loop runs, so that every kill lands among the writes.
      APreferenceManager::writePrefs(&b);
      const char one = 1;
      if (write(ready[1], &one, 1) != 1) _exit(1);
      // Alternates a and b without end; only the SIGKILL below stops the child.
      for (int i = 0;; ++i) APreferenceManager::writePrefs(i % 2 ? &b : &a);
    }
    close(ready[1]);
    char byte = 0;
    // A failed read means the child ended before its signal; the child is still killed and reaped
    // before the assertion below reports it.
    const bool started = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (started) std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    kill(child, SIGKILL);
    int status = 0;
    // The child is reaped before the checks, so a failing round leaves no zombie behind.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(started) << "round " << round << ": the writer did not start";
    PrefHostSettings back;
    // Whatever write the kill interrupted, a whole version 1 or 2 must read back.
    ASSERT_EQ(APreferenceManager::readPrefs(&back), 1) << "round " << round;
    const int v = versionOf(back);
    ASSERT_TRUE(v == 1 || v == 2) << "round " << round << ": torn settings";
  }
}

TEST_F(APreferenceManagerTest, FourProcessesWritingAtOnceLoseNoItem) {
  constexpr int kProcesses = 4;
  constexpr int kWrites = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PrefFlatSettings s;
      for (int n = 0; n < kWrites; ++n) {
        // Each process writes its own item "p0" to "p3"; the last value written by process 2 is
        // 2024.
        s.value = p * 1000 + n;
        APreferenceManager::writePrefs(&s, text("p" + std::to_string(p)));
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) EXPECT_EQ(exitStatus(child), 0);
  for (int p = 0; p < kProcesses; ++p) {
    PrefFlatSettings back;
    EXPECT_EQ(APreferenceManager::readPrefs(&back, text("p" + std::to_string(p))), 1);
    // The last write of each process must survive all the others.
    EXPECT_EQ(back.value, p * 1000 + kWrites - 1);
  }
}

TEST_F(APreferenceManagerTest, NothingHappensBeforeInitialize) {
  // Undoes the fixture's initialize, so the calls below run with no store.
  APreferenceManager::cleanup();
  PrefFlatSettings s;
  s.value = 3;
  APreferenceManager::writePrefs(&s);
  EXPECT_EQ(APreferenceManager::readPrefs(&s), 0);
  EXPECT_EQ(APreferenceManager::openItem(1, u"x", 1), nullptr);
  EXPECT_EQ(APreferenceManager::memoryFile(), nullptr);
  int flag = 2;
  EXPECT_EQ(APreferenceManager::readBackupSettingsFlag(flag), 1);
  EXPECT_EQ(flag, 2);
  // Initialised again, so the cleanup in TearDown is paired.
  APreferenceManager::initialize(&app);
}

TEST_F(APreferenceManagerTest, ProfileHelpers) {
  HKEY key = GLGetSectionKey(HKEY_CURRENT_USER, u"Software\\Acme\\Designer\\Layout");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(GLWriteProfileString(key, u"Paper", u"A4"), 1);
  EXPECT_EQ(GLGetProfileString(key, u"Paper", u"Letter"), AString(u"A4"));
  // A missing value gives the default.
  EXPECT_EQ(GLGetProfileString(key, u"Missing", u"Letter"), AString(u"Letter"));
  // data and size are preset to non-null and nonzero, so the checks below show that a failed read
  // resets both.
  unsigned char* data = reinterpret_cast<unsigned char*>(1);
  unsigned size = 99;
  // A string is not binary, and a missing value is a failure: both give null and 0.
  EXPECT_EQ(GLGetProfileBinary(key, u"Paper", &data, &size), 0);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
  unsigned char bytes[] = {4, 5};
  EXPECT_EQ(GLWriteProfileBinary(key, u"Bin", bytes, 2), 1);
  // A binary value is not a string, so the default comes back.
  EXPECT_EQ(GLGetProfileString(key, u"Bin", u"none"), AString(u"none"));
  // A null string deletes the value; a second delete finds nothing and answers 0.
  EXPECT_EQ(GLWriteProfileString(key, u"Paper", nullptr), 1);  // deletes
  EXPECT_EQ(GLGetProfileString(key, u"Paper", u"Letter"), AString(u"Letter"));
  EXPECT_EQ(GLWriteProfileString(key, u"Paper", nullptr), 0);  // nothing left to delete
  HKEY parent = GLGetSectionKey(HKEY_CURRENT_USER, u"Software\\Acme\\Designer");
  // The key is closed before its section is deleted from the parent.
  GLCloseKey(key);
  EXPECT_EQ(GLDeleteSectionKey(parent, u"Layout"), 1);
  // Deleting a section that is already gone answers 0.
  EXPECT_EQ(GLDeleteSectionKey(parent, u"Layout"), 0);
  GLCloseKey(parent);
  // A null key answers 0.
  EXPECT_EQ(GLGetProfileBinary(nullptr, u"x", &data, &size), 0);
}

}  // namespace

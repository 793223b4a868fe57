// Tests of .reg files: hand-written files of both headers with every value type, continuation
// lines, escapes and deletions; export of a key and import into a fresh store with the same
// content; a settings object crossing in a file; bad files and failing disks that change
// nothing.
#include "zrutil/settings/ARegistryFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/FaultSteps.h"
#include "support/ScratchDir.h"
#include "zrutil/collections/AObList.h"
#include "zrutil/collections/AStringArray.h"
#include "zrutil/platform/win/CWinApp.h"
#include "zrutil/settings/ALibraryClasses.h"
#include "zrutil/settings/APreferenceManager.h"

namespace {

using zr::platform::RegEdit;
using zr::platform::RegEditResult;
using Bytes = std::vector<unsigned char>;
// One value of a store: key path, name, type, bytes.
using Entry = std::tuple<std::u16string, std::u16string, unsigned, Bytes>;

// A version 5.00 file: UTF-16LE with a byte-order mark, its lines ended by CRLF.
Bytes utf16File(const std::vector<std::u16string>& lines) {
  // The byte-order mark comes first, then each code unit is written low byte first, so u"A" gives
  // 41,00 followed by 0d,00,0a,00; every line, the last one too, gets its CRLF, so the file always
  // ends with a line break.
  Bytes out{0xFF, 0xFE};
  for (const std::u16string& line : lines) {
    for (char16_t c : line + u"\r\n") {
      out.push_back(static_cast<unsigned char>(c & 0xFF));
      out.push_back(static_cast<unsigned char>(c >> 8));
    }
  }
  return out;
}

// This uses the same little-endian encoding as utf16File, but with no mark, line ends or
// terminator; callers append the two zero bytes themselves where a stored text must carry one.
Bytes utf16Bytes(std::u16string_view text) {
  Bytes out;
  for (char16_t c : text) {
    out.push_back(static_cast<unsigned char>(c & 0xFF));
    out.push_back(static_cast<unsigned char>(c >> 8));
  }
  return out;
}

// Each char is copied as one raw byte, so "\xfc" stays the single byte 0xFC; the REGEDIT4 files in
// code page 1252 are built this way.
Bytes bytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Every key and value of the per-user store, in the order readTree gives them; an empty key
// shows as an entry with type 0xFFFF.
std::vector<Entry> snapshot() {
  std::vector<zr::platform::RegTreeKey> tree;
  // A failing read is recorded as a test failure, but the snapshot still goes on with whatever the
  // tree holds.
  EXPECT_EQ(zr::platform::readTree(HKEY_CURRENT_USER, nullptr, tree), ERROR_SUCCESS);
  std::vector<Entry> out;
  for (const auto& k : tree) {
    // Only keys without values get the placeholder, so parents such as the root (path "") and
    // "Software" still show up in comparisons; a key with values appears only through its values.
    if (k.values.empty()) out.emplace_back(k.path, u"", 0xFFFF, Bytes());
    for (const auto& v : k.values) out.emplace_back(k.path, v.name, v.type, v.data);
  }
  return out;
}

// Members are built in declaration order, so the scratch directory exists before both environment
// variables point into it; each test therefore starts with databases of its own.
class ARegistryFileTest : public ::testing::Test {
 protected:
  ScratchDir scratch;
  ScopedEnv user{"ZRUTIL_USER_REGISTRY", scratch.at("user.sqlite").c_str()};
  ScopedEnv machine{"ZRUTIL_MACHINE_REGISTRY", scratch.at("machine.sqlite").c_str()};

  // Imports `bytes`, expecting success.
  std::vector<ARegistryFile::Change> import(const Bytes& bytes, bool dryRun = false) {
    std::vector<ARegistryFile::Change> changes;
    std::string error;
    // The error text is streamed only when the call fails; the changes are returned in dry runs as
    // well as real ones.
    EXPECT_TRUE(ARegistryFile::importBytes(bytes, dryRun, changes, error)) << error;
    return changes;
  }

  // Points the per-user store at a new, empty database.
  void freshStore(const std::string& name) {
    // Overwrite is 1, so the variable set by `user` is replaced; the name must not have been used
    // yet in this scratch directory, or the store will not be empty.
    setenv("ZRUTIL_USER_REGISTRY", scratch.at(name).c_str(), 1);
  }
};

TEST_F(ARegistryFileTest, HandWrittenFilesOfBothHeadersGiveEveryType) {
  import(utf16File({
      u"Windows Registry Editor Version 5.00",
      u"",
      u"; the Acme applications' settings",
      u"[HKEY_CURRENT_USER\\Software\\Acme]",
      u"@=\"default \\\"quoted\\\" C:\\\\Temp\"",
      u"\"Count\"=dword:0000002a",
      u"\"Say \\\"hi\\\"\\\\\" = \"x\"",
      u"\"Blob\"=hex:00,01,02,\\",
      u"  ff,FE,\\",
      u"  7f",
      u"\"Empty\"=hex:",
      u"\"None\"=hex(0):01,02",
      u"\"Text\"=hex(1):61,00",
      u"\"Path\"=hex(2):25,00,41,00,25,00,00,00",
      u"\"Big\"=hex(5):00,00,00,2a",
      u"\"Link\"=hex(6):61,00",
      u"\"List\"=hex(7):61,00,00,00,62,00,00,00,00,00",
      u"\"Res\"=hex(8):01",
      u"\"Full\"=hex(9):02",
      u"\"Req\"=hex(A):03",
      u"\"Q\"=hex(b):01,00,00,00,00,00,00,80    ; a comment after a value",
      u"\"Wide\"=\"Grüße ✓\"",
      u"",
      u"[HKCU\\Software\\Acme\\Empty Key]",
      u"",
      u"[HKEY_CURRENT_USER\\Software\\Acme\\Nested\\Deeper]",
      u"\"n\"=dword:ffffffff",
  }));
  // A REGEDIT4 file in the ANSI code page (1252), with LF line ends: its text values, typed
  // or in hex, become UTF-16.
  import(
      bytesOf("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Old]\n\"Text\"=\"Gr\xfc\xdf"
              "e\"\n"
              "\"Exp\"=hex(2):25,50,fc,25,00\n\"Multi\"=hex(7):61,00,fc,00,00\n"
              "\"Bin\"=hex:fc\n"));

  // A quoted value is stored with a UTF-16 terminator, so "x" becomes 78,00,00,00; hex(1) values,
  // by contrast, keep exactly the bytes written, as "Text" shows.
  auto text = [](std::u16string_view s) {
    Bytes b = utf16Bytes(s);
    b.insert(b.end(), {0, 0});
    return b;
  };
  const std::u16string acme = u"Software\\Acme";
  // Values come in name order within a key, and keys come in path order with parents before
  // children. Counts are little-endian ("Count" 0000002a gives 2a,00,00,00), while hex(5) keeps
  // its bytes as written. "Empty Key" and the intermediate "Nested" appear only as placeholders.
  // In the REGEDIT4 part, hex(2) and hex(7) are converted from 1252 into UTF-16, terminator
  // included, and plain hex:fc stays one raw byte.
  const std::vector<Entry> expected = {
      {u"", u"", 0xFFFF, {}},
      {u"Software", u"", 0xFFFF, {}},
      {acme, u"", REG_SZ, text(u"default \"quoted\" C:\\Temp")},
      {acme, u"Big", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 0x2a}},
      {acme, u"Blob", REG_BINARY, {0, 1, 2, 0xff, 0xfe, 0x7f}},
      {acme, u"Count", REG_DWORD, {0x2a, 0, 0, 0}},
      {acme, u"Empty", REG_BINARY, {}},
      {acme, u"Full", REG_FULL_RESOURCE_DESCRIPTOR, {2}},
      {acme, u"Link", REG_LINK, {0x61, 0}},
      {acme, u"List", REG_MULTI_SZ, {0x61, 0, 0, 0, 0x62, 0, 0, 0, 0, 0}},
      {acme, u"None", REG_NONE, {1, 2}},
      {acme, u"Path", REG_EXPAND_SZ, {0x25, 0, 0x41, 0, 0x25, 0, 0, 0}},
      {acme, u"Q", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0x80}},
      {acme, u"Req", REG_RESOURCE_REQUIREMENTS_LIST, {3}},
      {acme, u"Res", REG_RESOURCE_LIST, {1}},
      {acme, u"Say \"hi\"\\", REG_SZ, text(u"x")},
      {acme, u"Text", REG_SZ, {0x61, 0}},
      {acme, u"Wide", REG_SZ, text(u"Grüße ✓")},
      {acme + u"\\Empty Key", u"", 0xFFFF, {}},
      {acme + u"\\Nested", u"", 0xFFFF, {}},
      {acme + u"\\Nested\\Deeper", u"n", REG_DWORD, {0xff, 0xff, 0xff, 0xff}},
      {u"Software\\Old", u"Bin", REG_BINARY, {0xfc}},
      {u"Software\\Old", u"Exp", REG_EXPAND_SZ, text(u"%Pü%")},
      {u"Software\\Old", u"Multi", REG_MULTI_SZ, {0x61, 0, 0, 0, 0xfc, 0, 0, 0, 0, 0}},
      {u"Software\\Old", u"Text", REG_SZ, text(u"Grüße")},
  };
  // The whole store is compared, so any extra key or value, or a different order, fails the test.
  EXPECT_EQ(snapshot(), expected);
}

TEST_F(ARegistryFileTest, DeletionsOfValuesAndKeysAndTheirDryRun) {
  import(utf16File({
      u"Windows Registry Editor Version 5.00",
      u"[HKEY_CURRENT_USER\\Software\\Acme]",
      u"\"keep\"=\"k\"",
      u"\"gone\"=\"g\"",
      u"[HKEY_CURRENT_USER\\Software\\Acme\\Old]",
      u"\"a\"=dword:1",
      u"[HKEY_CURRENT_USER\\Software\\Acme\\Old\\Sub]",
      u"\"b\"=dword:2",
  }));
  // This is the seeded state, with Acme holding keep and gone, Old holding a, and Old\\Sub holding
  // b; both dry and real runs start from it.
  const std::vector<Entry> before = snapshot();
  const Bytes file = utf16File({
      u"Windows Registry Editor Version 5.00",
      u"",
      u"[-HKEY_CURRENT_USER\\Software\\Acme\\Old]",
      u"[-HKEY_CURRENT_USER\\Software\\Acme\\Never]",
      u"[HKEY_CURRENT_USER\\Software\\Acme]",
      u"\"gone\"=-",
      u"@=-",
      u"\"keep\"=\"k\"",
      u"\"new\"=\"n\"",
      u"\"gone\"=dword:7",
      u"[HKEY_CURRENT_USER\\Software\\Acme\\Old]",
  });
  struct Row {
    unsigned line;
    RegEdit::Kind kind;
    std::u16string key;
    std::u16string name;
    RegEditResult::Outcome outcome;
    uint64_t keys, values;
  };
  const std::u16string acme = u"HKEY_CURRENT_USER\\Software\\Acme";
  const std::vector<Row> rows = {
      {3, RegEdit::deleteKey, acme + u"\\Old", u"", RegEditResult::deleted, 2, 2},
      {4, RegEdit::deleteKey, acme + u"\\Never", u"", RegEditResult::absent, 0, 0},
      {5, RegEdit::createKey, acme, u"", RegEditResult::existed, 0, 0},
      {6, RegEdit::deleteValue, acme, u"gone", RegEditResult::deleted, 0, 0},
      {7, RegEdit::deleteValue, acme, u"", RegEditResult::absent, 0, 0},
      {8, RegEdit::setValue, acme, u"keep", RegEditResult::unchanged, 0, 0},
      {9, RegEdit::setValue, acme, u"new", RegEditResult::added, 0, 0},
      {10, RegEdit::setValue, acme, u"gone", RegEditResult::added, 0, 0},
      {11, RegEdit::createKey, acme + u"\\Old", u"", RegEditResult::created, 0, 0},
  };
  // The dry run goes first: because it leaves the store as it was, the real run then starts from
  // the same state and must report the same rows.
  for (bool dryRun : {true, false}) {
    const auto changes = import(file, dryRun);
    ASSERT_EQ(changes.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      const auto& c = changes[i];
      const Row& r = rows[i];
      EXPECT_EQ(c.line, r.line) << i;
      EXPECT_EQ(c.kind, r.kind) << i;
      EXPECT_TRUE(c.key == r.key && c.name == r.name) << i;
      EXPECT_EQ(c.result.outcome, r.outcome) << "line " << r.line << (dryRun ? " (dry run)" : "");
      EXPECT_EQ(c.result.keys, r.keys) << i;
      EXPECT_EQ(c.result.values, r.values) << i;
    }
    if (dryRun) {
      EXPECT_EQ(snapshot(), before) << "a dry run changed the store";
    }
  }
  const std::u16string key = u"Software\\Acme";
  // Old has been recreated empty, Sub and the default value are gone, and "gone" now holds the
  // dword 7.
  const std::vector<Entry> after = {
      {u"", u"", 0xFFFF, {}},
      {u"Software", u"", 0xFFFF, {}},
      {key, u"gone", REG_DWORD, {7, 0, 0, 0}},
      {key, u"keep", REG_SZ, {'k', 0, 0, 0}},
      {key, u"new", REG_SZ, {'n', 0, 0, 0}},
      {key + u"\\Old", u"", 0xFFFF, {}},
  };
  EXPECT_EQ(snapshot(), after);
}

TEST_F(ARegistryFileTest, ExportedKeyImportsIntoAFreshStoreWithTheSameContent) {
  // The lambda builds one setValue edit for applyEdits.
  auto set = [](std::u16string key, std::u16string name, unsigned type, Bytes data) {
    RegEdit e;
    e.kind = RegEdit::setValue;
    e.key = std::move(key);
    e.name = std::move(name);
    e.type = type;
    e.data = std::move(data);
    return e;
  };
  // The cast keeps i*7 modulo 256; 300 bytes are too many for one line, so the hex has to wrap
  // across continuation lines.
  Bytes wide(300);
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<unsigned char>(i * 7);
  // A 300-character name is longer than 80 columns by itself, so its line is exempt from the width
  // check further down.
  const std::u16string longName(300, u'n');
  const std::u16string acme = u"Software\\Acme";
  std::vector<RegEdit> edits = {
      set(acme, u"", REG_SZ, {'d', 0, 0, 0}),
      set(acme, u"quote\"back\\slash", REG_SZ, {'q', 0, 0, 0}),
      set(acme, u"empty text", REG_SZ, {0, 0}),
      // Text whose "text" form would not give its bytes back: no terminator, a line break,
      // an odd size, a zero inside.
      set(acme, u"unended", REG_SZ, {'a', 0}),
      set(acme, u"lines", REG_SZ, {'a', 0, '\r', 0, '\n', 0, 'b', 0, 0, 0}),
      set(acme, u"odd", REG_SZ, {'a', 0, 0}),
      set(acme, u"zero inside", REG_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0}),
      set(acme, u"none", REG_NONE, {}),
      set(acme, u"expand", REG_EXPAND_SZ, utf16Bytes(std::u16string(u"%TEMP%\0", 7))),
      set(acme, u"binary", REG_BINARY, wide),
      set(acme, u"dword", REG_DWORD, {0x2a, 0, 0, 0x80}),
      set(acme, u"big", REG_DWORD_BIG_ENDIAN, {1, 2, 3, 4}),
      set(acme, u"link", REG_LINK, {'l', 0}),
      set(acme, u"multi", REG_MULTI_SZ, {'a', 0, 0, 0, 0, 0}),
      set(acme, u"res", REG_RESOURCE_LIST, {1, 2}),
      set(acme, u"full", REG_FULL_RESOURCE_DESCRIPTOR, {3}),
      set(acme, u"req", REG_RESOURCE_REQUIREMENTS_LIST, {4}),
      set(acme, u"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}),
      set(acme, longName, REG_BINARY, Bytes(40, 0xab)),
      set(acme + u"\\B\\C", u"x", REG_DWORD, {1, 0, 0, 0}),
      set(u"Software\\Other", u"outside", REG_DWORD, {1, 0, 0, 0}),
  };
  // This is a default RegEdit with only its key set; the export below must show it as a key line
  // of its own.
  RegEdit empty;
  empty.key = acme + u"\\Empty";
  edits.push_back(empty);
  std::vector<RegEditResult> results;
  size_t failedAt = 0;
  ASSERT_EQ(zr::platform::applyEdits(HKEY_CURRENT_USER, edits, true, results, failedAt),
            ERROR_SUCCESS);
  std::vector<Entry> original = snapshot();
  // Software\\Other lies outside the exported key, so the fresh store filled from the export can
  // only match this copy without it.
  std::erase_if(original, [](const Entry& e) { return std::get<0>(e) == u"Software\\Other"; });

  Bytes bytes;
  std::string error;
  ASSERT_TRUE(ARegistryFile::exportBytes(HKEY_CURRENT_USER, acme, bytes, error)) << error;
  ASSERT_GT(bytes.size(), 2u);
  ASSERT_EQ(bytes[0], 0xFF);
  ASSERT_EQ(bytes[1], 0xFE);
  std::u16string text((bytes.size() - 2) / 2, u'\0');
  // The bytes after the mark are decoded as little-endian pairs.
  for (size_t i = 0; i < text.size(); ++i) text[i] = bytes[2 + 2 * i] | bytes[3 + 2 * i] << 8;
  // The default value comes first, written as @, and REG_SZ with exactly one trailing terminator
  // becomes quoted text. The checks that follow show that text which cannot round-trip ("unended")
  // falls back to hex(1), and that the dword is printed from its little-endian bytes 2a,00,00,80
  // as 8000002a.
  EXPECT_EQ(text.find(u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\"
                      u"Acme]\r\n@=\"d\"\r\n"),
            0u);
  for (std::u16string_view line :
       {u"\"quote\\\"back\\\\slash\"=\"q\"", u"\"empty text\"=\"\"", u"\"unended\"=hex(1):61,00",
        u"\"dword\"=dword:8000002a", u"\"big\"=hex(5):01,02,03,04", u"\"none\"=hex(0):",
        u"[HKEY_CURRENT_USER\\Software\\Acme\\Empty]"}) {
    EXPECT_NE(text.find(std::u16string(line) + u"\r\n"), std::u16string::npos)
        << std::string(line.begin(), line.end());
  }
  EXPECT_EQ(text.find(u"Other"), std::u16string::npos);
  // The file ends with a blank line after its last entry.
  EXPECT_EQ(text.substr(text.size() - 4), u"\r\n\r\n");
  // Hex values wrap before column 80 (but for the one whose name alone is longer).
  for (size_t start = 0, end; (end = text.find(u"\r\n", start)) != text.npos; start = end + 2) {
    if (text.compare(start, 1 + longName.size(), u"\"" + longName) == 0) continue;
    EXPECT_LE(end - start, 80u) << "line at " << start;
  }

  // Into a fresh store, through the file functions, and the same again from there.
  ASSERT_TRUE(ARegistryFile::exportKey(HKEY_CURRENT_USER, acme, scratch.at("acme.reg"), error))
      << error;
  // exportKey writes to disk exactly the bytes that exportBytes returned.
  EXPECT_EQ(readAll(scratch.at("acme.reg")), std::string(bytes.begin(), bytes.end()));
  freshStore("fresh.sqlite");
  std::vector<ARegistryFile::Change> changes;
  ASSERT_TRUE(ARegistryFile::importFile(scratch.at("acme.reg"), false, changes, error)) << error;
  // The fresh store, placeholders included, must equal the original with Other removed; exporting
  // it again must give identical bytes, so the export depends only on the content.
  EXPECT_EQ(snapshot(), original);
  Bytes again;
  ASSERT_TRUE(ARegistryFile::exportBytes(HKEY_CURRENT_USER, acme, again, error)) << error;
  EXPECT_EQ(again, bytes);
}

// A settings object and its class table, written on one side, cross in a file and are read
// back on the other; and an item written as hex by hand is read as the object it encodes.
TEST_F(ARegistryFileTest, PreferenceObjectsCrossInAFile) {
  // The archive factory is installed here and reset at the end, and initialize is paired with
  // cleanup; the app name and registry key choose the path under Software\\Acme that the
  // hand-written item below uses.
  GLInitArchive(ZRCreateLibraryObject);
  CWinApp app(u"Designer");
  app.SetRegistryKey(u"Acme");
  APreferenceManager::initialize(&app);

  AObList list(1);
  for (const char16_t* word : {u"cutter", u"printer"}) {
    auto* strings = new AStringArray;
    strings->Add(word);
    strings->Add(u"Grüße");
    list.AddTail(strings);
  }
  APreferenceManager::writePrefs(&list);
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(ARegistryFile::exportBytes(HKEY_CURRENT_USER, u"Software\\Acme", bytes, error));

  freshStore("fresh.sqlite");
  AObList empty(1);
  // With the store freshly emptied, readPrefs returns 0; after the import it returns 1.
  EXPECT_EQ(APreferenceManager::readPrefs(&empty), 0);
  import(bytes);
  AObList back(1);
  EXPECT_EQ(APreferenceManager::readPrefs(&back), 1);
  ASSERT_EQ(back.GetCount(), 2);
  POSITION at = back.GetHeadPosition();
  for (const char16_t* word : {u"cutter", u"printer"}) {
    auto* strings = dynamic_cast<AStringArray*>(back.GetNext(at));
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(strings->GetSize(), 2);
    EXPECT_TRUE(strings->GetAt(0) == AString(word));
    EXPECT_TRUE(strings->GetAt(1) == AString(u"Grüße"));
  }

  // A string list of one string "x", as a Windows registry editor would export the item.
  import(utf16File({
      u"Windows Registry Editor Version 5.00",
      u"[HKEY_CURRENT_USER\\Software\\Acme\\Designer\\Preferences_x64]",
      u"\"AStringArray\"=hex:03,00,05,00,00,00,01,07,00,00,00,01,00,02,0b,00,00,00,ff,fe,\\",
      u"  ff,01,78,00",
  }));
  AStringArray strings;
  // The value name is the class name, and it is read here into a plain AStringArray rather than a
  // list.
  EXPECT_EQ(APreferenceManager::readPrefs(&strings), 1);
  ASSERT_EQ(strings.GetSize(), 1);
  EXPECT_TRUE(strings.GetAt(0) == AString(u"x"));

  APreferenceManager::cleanup();
  GLInitArchive(nullptr);
}

TEST_F(ARegistryFileTest, BadFilesChangeNothingAndNameTheLine) {
  import(utf16File({u"Windows Registry Editor Version 5.00", u"[HKEY_CURRENT_USER\\Software\\Acme]",
                    u"\"keep\"=dword:1"}));
  // Every bad row below must leave this state untouched; the final check at the end of the test
  // compares against it.
  const std::vector<Entry> before = snapshot();
  const std::u16string head = u"Windows Registry Editor Version 5.00";
  const std::u16string key = u"[HKEY_CURRENT_USER\\Software\\Acme\\New]";
  struct Row {
    std::vector<std::u16string> lines;
    const char* error;
  };
  const std::vector<Row> rows = {
      {{u"Windows Registry Editor Version 4.00", key}, "line 1: expected the header"},
      {{head, u"\"a\"=dword:1"}, "line 2: a value before the first key line"},
      {{head, key, u"\"a\"=dword:1", u"[HKEY_CLASSES_ROOT\\.reg]"},
       "line 4: the root 'HKEY_CLASSES_ROOT' is neither"},
      {{head, key, u"[HKEY_LOCAL_MACHINE\\Software]"}, "line 3: keys of HKEY_LOCAL_MACHINE after"},
      {{head, key, u"\"a\"=hex(c):00"}, "line 3: unknown value type hex(c)"},
      {{head, key, u"\"a\"=hex(100000000):00"}, "line 3: unknown value type hex(100000000)"},
      {{head, key, u"\"a\"=hex:00,zz"}, "line 3: expected a hex byte"},
      {{head, key, u"\"a\"=hex:001"}, "line 3: expected ',' between hex bytes"},
      {{head, key, u"\"a\"=hex:00,\\", u"  01,\\", u"  0x"}, "line 5: expected ',' between"},
      {{head, key, u"\"a\"=hex:00,\\", key}, "line 4: expected a hex byte"},
      {{head, key, u"\"a\"=hex(b):01,00,00,00"}, "line 3: a hex(11) number must have 8 bytes"},
      {{head, key, u"\"a\"=hex(4):01"}, "line 3: a hex(4) number must have 4 bytes"},
      {{head, key, u"\"a\"=dword:123456789"}, "line 3: expected 1 to 8 hex digits"},
      {{head, key, u"\"a\"=dword:1 x"}, "line 3: unexpected text after the dword value"},
      {{head, key, u"\"a\"=text"}, "line 3: expected a \"text\", dword:"},
      {{head, key, u"\"a\"=\"open"}, "line 3: expected '\"' at the end of the text"},
      {{head, key, u"\"a=\"x\""}, "line 3: expected '=' after the name"},
      {{head, key, u"\"a\"=\"C:\\Temp\""}, "line 3: expected \\\\ or \\\" after a backslash"},
      {{head, key, u"\"" + std::u16string(16384, u'n') + u"\"=dword:1"},
       "line 3: a value name longer than 16383"},
      {{head, u"[HKEY_CURRENT_USER\\" + std::u16string(256, u'k') + u"]"},
       "line 2: a key name longer than 255"},
      {{head, u"[HKCU" +
                  [] {
                    std::u16string deep;
                    for (int i = 0; i < 513; ++i) deep += u"\\k";
                    return deep;
                  }() +
                  u"]"},
       "line 2: a key more than 512 levels deep"},
      {{head, u"[HKEY_CURRENT_USER\\Software\\\\Acme]"}, "line 2: an empty key name"},
      {{head, u"[HKEY_CURRENT_USER\\Software"}, "line 2: expected ']'"},
      {{head, u"[HKEY_CURRENT_USER\\Software] x"}, "line 2: unexpected text after the key's ']'"},
      {{head, u"[-HKEY_CURRENT_USER]"}, "line 2: a root cannot be deleted"},
      {{head, u"[-HKEY_CURRENT_USER\\Software\\Acme]", u"\"a\"=-"},
       "line 3: a value under a key that the file deletes"},
      {{head, key, u"\"a\"=dword:1", u"just words"}, "line 4: expected a key line"},
      {{head, key, u"\"\xD800\"=dword:1"}, "line 3: a value name that is not well-formed"},
  };
  for (const Row& r : rows) {
    std::vector<ARegistryFile::Change> changes;
    std::string error;
    // Besides failing, the import must report no changes and name the expected fault.
    EXPECT_FALSE(ARegistryFile::importBytes(utf16File(r.lines), false, changes, error)) << r.error;
    EXPECT_EQ(error.find(r.error), 0u) << error;
    EXPECT_TRUE(changes.empty());
  }
  // Faults of the encoding itself.
  for (const auto& [bytes, message] : std::vector<std::pair<Bytes, const char*>>{
           {{0xFF, 0xFE, 'R', 0, 'E'}, "the file ends inside a UTF-16 character"},
           {{0xFE, 0xFF, 0, 'R'}, "the file is UTF-16 big-endian"},
           {{0xEF, 0xBB, 0xBF, 'R', 0xFF}, "the file starts as UTF-8 but"},
           {{}, "line 1: expected the header"},
           {bytesOf("REGEDIT4\n[HKCU\\A]\n\"a\"=hex:00,\\"),
            "line 3: the file ends after a continuation"},
       }) {
    std::vector<ARegistryFile::Change> changes;
    std::string error;
    EXPECT_FALSE(ARegistryFile::importBytes(bytes, false, changes, error));
    EXPECT_EQ(error.find(message), 0u) << error;
  }
  std::vector<ARegistryFile::Change> changes;
  std::string error;
  EXPECT_FALSE(ARegistryFile::importFile(scratch.at("missing.reg"), false, changes, error));
  // The error for a missing file is exactly the system's message for that condition, with no line
  // prefix.
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_EQ(snapshot(), before);
}

// The database fails at each of its writes and syncs during an import in turn: the import
// either reports the failure and changed nothing, or succeeded whole.
TEST_F(ARegistryFileTest, AFailingDiskLeavesTheStoreOldOrNewNeverHalf) {
  const Bytes base = utf16File({u"Windows Registry Editor Version 5.00",
                                u"[HKEY_CURRENT_USER\\Software\\Acme]", u"\"old\"=dword:1",
                                u"[HKEY_CURRENT_USER\\Software\\Acme\\Sub]", u"\"s\"=dword:2"});
  // 20000 bytes of 0x5a give one line of about 60000 characters after the name.
  Bytes big(20000, 0x5a);
  std::u16string hex = u"\"blob\"=hex:";
  for (size_t i = 0; i < big.size(); ++i) hex += i + 1 < big.size() ? u"5a," : u"5a";
  const Bytes file = utf16File(
      {u"Windows Registry Editor Version 5.00", u"[-HKEY_CURRENT_USER\\Software\\Acme\\Sub]",
       u"[HKEY_CURRENT_USER\\Software\\Acme\\One\\Two]", hex,
       u"[HKEY_CURRENT_USER\\Software\\Acme]", u"\"old\"=-", u"\"new\"=\"n\""});
  int store = 0;
  // Each call points at a newly numbered database and imports base into it, so every fault step
  // starts from an identical store.
  auto seeded = [&] {
    freshStore("step" + std::to_string(++store) + ".sqlite");
    import(base);
    return snapshot();
  };
  const std::vector<Entry> old = seeded();
  import(file);
  const std::vector<Entry> whole = snapshot();
  // The file must change something; otherwise every outcome would equal old and the test could not
  // fail.
  ASSERT_NE(whole, old);
  // The recording run also needs the seeded state, so that it passes the same writes and syncs as
  // the armed runs.
  seeded();
  const auto steps = faultSteps(
      [&] {
        std::vector<ARegistryFile::Change> changes;
        std::string error;
        (void)ARegistryFile::importBytes(file, false, changes, error);
      },
      {FaultOperation::write, FaultOperation::sync});
  ASSERT_FALSE(steps.empty());
  for (const Fault& f : steps) {
    seeded();
    bool ok;
    std::string error;
    {
      ArmedFault armed(f);
      std::vector<ARegistryFile::Change> changes;
      ok = ARegistryFile::importBytes(file, false, changes, error);
    }
    // A success, even one after a fault was armed, must show the full result; a failure must show
    // the store exactly as seeded.
    EXPECT_EQ(snapshot(), ok ? whole : old) << f << (ok ? ": reported success" : ": " + error);
    if (!ok) {
      EXPECT_NE(error.find("nothing was changed"), std::string::npos) << error;
    }
  }
}

// What export writes, parse reads back as the same edits.
TEST_F(ARegistryFileTest, WrittenFilesParseBackToTheSameEdits) {
  const Bytes file = utf16File({
      u"Windows Registry Editor Version 5.00",
      u"[-HKEY_CURRENT_USER\\Software\\Gone]",
      u"[HKEY_CURRENT_USER\\Software\\Acme]",
      u"@=\"a \\\"b\\\" \\\\c\"",
      u"\"n\"=-",
      u"\"d\"=dword:ABCDEF01",
      u"\"h\"=hex(7):61,00,00,00,00,00",
      u"\"t\"=hex(1):0a,00,00,00",
      u"[HKEY_CURRENT_USER\\Software\\Acme\\K]]",
  });
  // Content holds the root and the edits in file order; write turns them back into file bytes, and
  // the second parse must give the same edits field by field.
  ARegistryFile::Content first, second;
  std::string error;
  ASSERT_TRUE(ARegistryFile::parse(file, first, error)) << error;
  Bytes written;
  ASSERT_TRUE(ARegistryFile::write(first.root, first.edits, written, error)) << error;
  ASSERT_TRUE(ARegistryFile::parse(written, second, error)) << error;
  ASSERT_EQ(second.edits.size(), first.edits.size());
  for (size_t i = 0; i < first.edits.size(); ++i) {
    const RegEdit& a = first.edits[i];
    const RegEdit& b = second.edits[i];
    EXPECT_TRUE(a.kind == b.kind && a.key == b.key && a.name == b.name && a.type == b.type &&
                a.data == b.data)
        << "edit " << i;
  }
  // The last ']' closes the key line, so the inner one stays in the key name, and the written file
  // must keep it that way.
  EXPECT_EQ(first.edits.back().key, u"Software\\Acme\\K]");
  // A name with a line break has no line to go on.
  RegEdit broken;
  // The line break sits in the key path; the span passed to write holds just this one edit.
  broken.key = u"Software\\a\nb";
  EXPECT_FALSE(ARegistryFile::write(HKEY_CURRENT_USER, {&broken, 1}, written, error));
  EXPECT_NE(error.find("line break"), std::string::npos) << error;
}

}  // namespace

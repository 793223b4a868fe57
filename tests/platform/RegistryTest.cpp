// Tests of the registry store: keys and values through the Win32-shaped functions, statuses,
// private files, damaged and unusable databases, the application object's keys, and threads.
#include "zrutil/platform/win/Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/ScratchDir.h"
#include "zrutil/platform/base/Diagnostics.h"
#include "zrutil/platform/win/CWinApp.h"

namespace {

// Each test gets its own scratch folder with its own user and machine database paths, so no test
// sees another's keys. The two variables below point the store at these files for as long as the
// fixture lives.
class RegistryTest : public ::testing::Test {
 protected:
  // Declared first because the path members below are built from it, and members are initialized
  // in declaration order.
  ScratchDir scratch;
  std::string userDb = scratch.at("user/zrutil/registry.sqlite");
  std::string machineDb = scratch.at("machine/registry.sqlite");
  // The variable gets userDb's c_str pointer. userDb is declared earlier, so it is built before
  // this member and destroyed after it.
  ScopedEnv user{"ZRUTIL_USER_REGISTRY", userDb.c_str()};
  ScopedEnv machine{"ZRUTIL_MACHINE_REGISTRY", machineDb.c_str()};

  // Uses EXPECT rather than ASSERT because a fatal gtest assertion can only sit in a function
  // returning void. On failure the test goes on with whatever handle came back.
  HKEY create(HKEY root, const char16_t* path, REGSAM access = KEY_READ | KEY_WRITE) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, 0, access, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }
};

// Reads a value in two calls: the first passes no buffer and learns the size, and the second fills
// a buffer of that size, e.g. 4 bytes for a REG_DWORD. A failure yields an empty vector, the same
// as an empty value, so callers that must tell the two apart pass status.
std::vector<unsigned char> query(HKEY key, const char16_t* name, unsigned* type = nullptr,
                                 LSTATUS* status = nullptr) {
  unsigned size = 0;
  LSTATUS s = RegQueryValueEx(key, name, nullptr, type, nullptr, &size);
  std::vector<unsigned char> bytes(size);
  // The second call runs only if the size query succeeded, so a missing value reports the first
  // call's status.
  if (s == ERROR_SUCCESS) s = RegQueryValueEx(key, name, nullptr, type, bytes.data(), &size);
  if (status) *status = s;
  return s == ERROR_SUCCESS ? bytes : std::vector<unsigned char>();
}

TEST_F(RegistryTest, NestedKeysHoldValuesOfEachTypeUnderLiteralNames) {
  unsigned disposition = 0;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Acme\\Designer", 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  // None of the three levels existed, so the last level counts as newly made.
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);

  const unsigned number = 0xA1B2C3D4u;
  // sizeof counts the terminating zero, so Title is stored as six 16-bit units (twelve bytes),
  // terminator included.
  const char16_t text[] = u"Grüße";
  // Names that would break SQL built from text are stored literally.
  struct Row {
    const char16_t* name;
    unsigned type;
    std::vector<unsigned char> bytes;
  } rows[] = {
      {u"Count", REG_DWORD, {0xD4, 0xC3, 0xB2, 0xA1}},
      {u"Blob'); DROP TABLE vals; --", REG_BINARY, {0, 1, 2, 255}},
      {u"Title", REG_SZ,
       std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(text),
                                  reinterpret_cast<const unsigned char*>(text) + sizeof text)},
      {u"Empty", REG_BINARY, {}},
      {nullptr, REG_SZ, {'x', 0, 0, 0}},
  };
  // Count is written here from the integer and again by the loop from the row's bytes. The later
  // write replaces this one, so the read-back compares against the row.
  ASSERT_EQ(RegSetValueEx(key, u"Count", 0, REG_DWORD,
                          reinterpret_cast<const unsigned char*>(&number), 4),
            ERROR_SUCCESS);
  // The Empty row passes size zero with whatever data() gives for an empty vector. The null-named
  // row is a value of its own and is read back through a null name.
  for (const Row& r : rows) {
    ASSERT_EQ(RegSetValueEx(key, r.name, 0, r.type, r.bytes.data(),
                            static_cast<unsigned>(r.bytes.size())),
              ERROR_SUCCESS);
  }
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  // Opened again by a differently cased path, through a fresh handle.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"SOFTWARE\\acme\\DESIGNER", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  for (const Row& r : rows) {
    // Type and status start at values no call would give, so a query that leaves either untouched
    // fails the check.
    unsigned type = 99;
    LSTATUS status = -1;
    EXPECT_EQ(query(key, r.name, &type, &status), r.bytes);
    EXPECT_EQ(status, ERROR_SUCCESS);
    EXPECT_EQ(type, r.type);
  }
  // A buffer one byte short gets nothing and learns the size.
  unsigned char small[3] = {7, 7, 7};
  unsigned size = sizeof small;
  // Value names match without regard to case, so count finds Count. The buffer of 3 is one byte
  // short of the 4 stored.
  EXPECT_EQ(RegQueryValueEx(key, u"count", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  // The short buffer is left unchanged rather than filled with part of the value.
  EXPECT_EQ(small[0], 7);
  RegCloseKey(key);

  // Creating a key that already exists opens it; the helper does not check the disposition.
  HKEY again = create(HKEY_CURRENT_USER, u"Software\\Acme\\Designer");
  unsigned second = 0;
  HKEY other = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Acme", 0, nullptr, 0, KEY_READ, nullptr,
                           &other, &second),
            ERROR_SUCCESS);
  // The parent level was made implicitly by the nested create at the start of the test, so it now
  // counts as existing.
  EXPECT_EQ(second, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(RegDeleteValue(again, u"Title"), ERROR_SUCCESS);
  // The second delete of the same value reports it missing instead of succeeding again.
  EXPECT_EQ(RegDeleteValue(again, u"Title"), ERROR_FILE_NOT_FOUND);
  LSTATUS status = 0;
  query(again, u"Title", nullptr, &status);
  EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
  RegCloseKey(again);
  RegCloseKey(other);
}

TEST_F(RegistryTest, ValuesAndSubkeysAreListedByName) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Acme\\Designer", 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const unsigned char blob[3] = {1, 2, 3};
  const unsigned number = 7;
  ASSERT_EQ(RegSetValueEx(key, u"b-blob", 0, REG_BINARY, blob, 3), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, u"A-number", 0, REG_DWORD,
                          reinterpret_cast<const unsigned char*>(&number), 4),
            ERROR_SUCCESS);
  HKEY child = nullptr;
  ASSERT_EQ(RegCreateKeyEx(key, u"Sub", 0, nullptr, 0, KEY_READ, nullptr, &child, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(child);

  std::vector<zr::platform::RegValueInfo> values;
  // b-blob is written before A-number but is listed second, so the listing follows the names, not
  // the order of writes. The subkey Sub appears only among the keys.
  ASSERT_EQ(zr::platform::enumValues(key, values), ERROR_SUCCESS);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].name, u"A-number");
  EXPECT_EQ(values[0].type, REG_DWORD);
  EXPECT_EQ(values[1].name, u"b-blob");
  // size reports the stored length, here the 3 bytes of blob.
  EXPECT_EQ(values[1].size, 3u);
  std::vector<std::u16string> keys;
  ASSERT_EQ(zr::platform::enumKeys(key, keys), ERROR_SUCCESS);
  EXPECT_EQ(keys, std::vector<std::u16string>{u"Sub"});
  RegCloseKey(key);

  HKEY readOnly = nullptr;
  // This handle has only KEY_SET_VALUE, so listing its values, which is a read, is refused even
  // though the key exists.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Acme", 0, KEY_SET_VALUE, &readOnly),
            ERROR_SUCCESS);
  EXPECT_EQ(zr::platform::enumValues(readOnly, values), ERROR_ACCESS_DENIED);
  RegCloseKey(readOnly);
  // Once closed, the handle is not known at all, which reports as an invalid handle rather than a
  // denied access.
  EXPECT_EQ(zr::platform::enumKeys(readOnly, keys), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, SeveralValuesAreReadInOneStep) {
  HKEY key = create(HKEY_CURRENT_USER, u"Software\\Acme\\Designer");
  const unsigned char blob[3] = {1, 2, 3};
  ASSERT_EQ(RegSetValueEx(key, u"Item", 0, REG_BINARY, blob, 3), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, u"Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);

  // The names mix a differently cased existing value, an absent one and an empty one, so one call
  // covers each outcome per name.
  const std::u16string_view names[] = {u"item", u"Missing", u"Empty"};
  std::vector<zr::platform::RegValueRead> values;
  // One missing name does not fail the call. The overall status is success, and each entry carries
  // its own status in the order of the names.
  ASSERT_EQ(zr::platform::queryValues(key, names, values), ERROR_SUCCESS);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].status, ERROR_SUCCESS);
  EXPECT_EQ(values[0].type, REG_BINARY);
  EXPECT_EQ(values[0].data, std::vector<unsigned char>(blob, blob + 3));
  EXPECT_EQ(values[1].status, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(values[2].status, ERROR_SUCCESS);
  // An empty value is found, with success and no bytes, unlike Missing.
  EXPECT_TRUE(values[2].data.empty());

  // The calls after a read in one step still see later writes (the read ended).
  const unsigned char other[1] = {9};
  ASSERT_EQ(RegSetValueEx(key, u"Item", 0, REG_BINARY, other, 1), ERROR_SUCCESS);
  // values still holds the first call's three entries here. The check sees the new byte, so the
  // call refills the vector.
  ASSERT_EQ(zr::platform::queryValues(key, names, values), ERROR_SUCCESS);
  EXPECT_EQ(values[0].data, std::vector<unsigned char>(other, other + 1));

  HKEY writeOnly = nullptr;
  ASSERT_EQ(
      RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Acme\\Designer", 0, KEY_SET_VALUE, &writeOnly),
      ERROR_SUCCESS);
  // On a refused call the output is emptied, even though it held three entries from the calls
  // above.
  EXPECT_EQ(zr::platform::queryValues(writeOnly, names, values), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(values.empty());
  RegCloseKey(writeOnly);

  // The key has no subkeys, so deleting it succeeds while the handle key is still open.
  ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, u"Software\\Acme\\Designer"), ERROR_SUCCESS);
  // The open handle now reports its key as deleted. Once closed, the same handle is simply
  // invalid.
  EXPECT_EQ(zr::platform::queryValues(key, names, values), ERROR_KEY_DELETED);
  RegCloseKey(key);
  EXPECT_EQ(zr::platform::queryValues(key, names, values), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, StatusesOfRefusedCalls) {
  // create also makes the level A, which then has the subkeys B and C.
  HKEY key = create(HKEY_CURRENT_USER, u"A\\B");
  HKEY readOnly = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"A", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
  HKEY closed = create(HKEY_CURRENT_USER, u"A\\C");
  // C stays in the store after its handle closes; only the handle goes away.
  ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  // A value the store never gave out, showing that handles are checked against those issued.
  HKEY invented = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1234));
  const unsigned char four[4] = {1, 2, 3, 4};
  // Non-null on purpose, so the check after the table shows that each refused open or create
  // leaves the output null.
  HKEY out = reinterpret_cast<HKEY>(static_cast<uintptr_t>(1));

  struct Row {
    const char* what;
    LSTATUS status;
    LSTATUS expected;
  } rows[] = {
      {"open missing", RegOpenKeyEx(HKEY_CURRENT_USER, u"A\\Nope", 0, KEY_READ, &out),
       ERROR_FILE_NOT_FOUND},
      {"closed handle", RegSetValueEx(closed, u"v", 0, REG_BINARY, four, 4), ERROR_INVALID_HANDLE},
      {"close twice", RegCloseKey(closed), ERROR_INVALID_HANDLE},
      {"invented handle", RegDeleteValue(invented, u"v"), ERROR_INVALID_HANDLE},
      {"null handle", RegOpenKeyEx(nullptr, u"A", 0, KEY_READ, &out), ERROR_INVALID_HANDLE},
      {"number of 3 bytes", RegSetValueEx(key, u"n", 0, REG_DWORD, four, 3),
       ERROR_INVALID_PARAMETER},
      {"unknown type", RegSetValueEx(key, u"n", 0, 12, four, 4), ERROR_INVALID_PARAMETER},
      {"64-bit number of 4 bytes", RegSetValueEx(key, u"n", 0, REG_QWORD, four, 4),
       ERROR_INVALID_PARAMETER},
      {"empty level", RegOpenKeyEx(HKEY_CURRENT_USER, u"A\\\\B", 0, KEY_READ, &out),
       ERROR_INVALID_PARAMETER},
      {"leading separator", RegOpenKeyEx(HKEY_CURRENT_USER, u"\\A", 0, KEY_READ, &out),
       ERROR_INVALID_PARAMETER},
      {"level too long",
       RegCreateKeyEx(HKEY_CURRENT_USER, std::u16string(256, u'k').c_str(), 0, nullptr, 0,
                      KEY_WRITE, nullptr, &out, nullptr),
       ERROR_INVALID_PARAMETER},
      {"write with read access", RegSetValueEx(readOnly, u"v", 0, REG_BINARY, four, 4),
       ERROR_ACCESS_DENIED},
      {"create with read access",
       RegCreateKeyEx(readOnly, u"D", 0, nullptr, 0, KEY_WRITE, nullptr, &out, nullptr),
       ERROR_ACCESS_DENIED},
      {"delete key with subkeys", RegDeleteKey(HKEY_CURRENT_USER, u"A"), ERROR_ACCESS_DENIED},
      {"delete missing key", RegDeleteKey(HKEY_CURRENT_USER, u"A\\Nope"), ERROR_FILE_NOT_FOUND},
      {"data missing", RegSetValueEx(key, u"v", 0, REG_BINARY, nullptr, 4),
       ERROR_INVALID_PARAMETER},
  };
  // Each call ran while the array was initialized, left to right in row order, so "close twice"
  // closes a handle already closed before the table.
  for (const Row& r : rows) EXPECT_EQ(r.status, r.expected) << r.what;
  EXPECT_EQ(out, nullptr);

  // A key deleted while a handle is open refuses that handle's writes.
  ASSERT_EQ(RegSetValueEx(key, u"v", 0, REG_BINARY, four, 4), ERROR_SUCCESS);
  // The handle key still refers to A\B after this delete.
  ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, u"A\\B"), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(key, u"v", 0, REG_BINARY, four, 4), ERROR_KEY_DELETED);
  LSTATUS status = 0;
  query(key, u"v", nullptr, &status);
  // Reads through that handle are refused the same way, not reported as a missing value.
  EXPECT_EQ(status, ERROR_KEY_DELETED);
  // A key made again under the same name is a new key, without the old values.
  HKEY remade = create(HKEY_CURRENT_USER, u"A\\B");
  query(remade, u"v", nullptr, &status);
  // The new key does not inherit the value v that the deleted key held.
  EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
  RegCloseKey(remade);
  RegCloseKey(key);
  RegCloseKey(readOnly);
}

TEST_F(RegistryTest, ClosedHandlesAreNeverGivenOutAgain) {
  const unsigned char four[4] = {1, 2, 3, 4};
  for (int round = 0; round < 8; ++round) {
    HKEY stale = create(HKEY_CURRENT_USER, u"Old");
    ASSERT_EQ(RegCloseKey(stale), ERROR_SUCCESS);
    // The next handle would sit at the freed one's address if handles were addresses.
    HKEY fresh = create(HKEY_CURRENT_USER, u"New");
    // A closed handle is not issued again, so the fresh handle differs, and the stale one stays
    // invalid for every call, a second close included.
    EXPECT_NE(fresh, stale);
    EXPECT_EQ(RegSetValueEx(stale, u"v", 0, REG_BINARY, four, 4), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(stale), ERROR_INVALID_HANDLE);
    LSTATUS status = 0;
    query(fresh, u"v", nullptr, &status);
    // Had the stale write reached some key, this check would catch it landing in New.
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND) << "a stale handle wrote into another key";
    EXPECT_EQ(RegCloseKey(fresh), ERROR_SUCCESS);
  }
}

TEST_F(RegistryTest, NamesWithUnpairedSurrogatesAreRefused) {
  HKEY key = create(HKEY_CURRENT_USER, u"Names");
  const unsigned char four[4] = {1, 2, 3, 4};
  // A lone high surrogate, a lone low one, a high one followed by a plain letter, a high one at
  // the end, and a low one before a high one.
  const std::u16string bad[] = {u"\xD800", u"a\xDC00", std::u16string(u"\xD83D") + u"A", u"x\xDBFF",
                                u"\xDE00\xD83D"};
  for (const std::u16string& name : bad) {
    // char16_t strings print poorly, so the failing name is shown as a list of code unit numbers.
    SCOPED_TRACE(::testing::PrintToString(std::vector<int>(name.begin(), name.end())));
    // The name also sits in the middle of a path, so refusal covers every level, not just the
    // last.
    const std::u16string path = u"A\\" + name + u"\\B";
    HKEY out = nullptr;
    unsigned size = 4;
    unsigned char data[4];
    // Every operation that takes a name is tried on the same bad name, in array order.
    const LSTATUS statuses[] = {
        RegCreateKeyEx(key, name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &out, nullptr),
        RegCreateKeyEx(key, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &out, nullptr),
        RegOpenKeyEx(key, name.c_str(), 0, KEY_READ, &out),
        RegDeleteKey(key, path.c_str()),
        RegSetValueEx(key, name.c_str(), 0, REG_BINARY, four, 4),
        RegQueryValueEx(key, name.c_str(), nullptr, nullptr, data, &size),
        RegDeleteValue(key, name.c_str()),
    };
    for (LSTATUS status : statuses) EXPECT_EQ(status, ERROR_INVALID_PARAMETER);
    // out starts null, and each refused open or create leaves it null.
    EXPECT_EQ(out, nullptr);
  }
  std::vector<std::u16string> keys;
  std::vector<zr::platform::RegValueInfo> values;
  ASSERT_EQ(zr::platform::enumKeys(key, keys), ERROR_SUCCESS);
  ASSERT_EQ(zr::platform::enumValues(key, values), ERROR_SUCCESS);
  // Nothing was made, not even the level A that the path form would need before reaching the bad
  // level.
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(values.empty());

  // A pair is one character: stored, listed and opened again by the listed name.
  const std::u16string pair = u"\U0001F600";
  HKEY child = create(key, pair.c_str());
  ASSERT_EQ(RegSetValueEx(key, pair.c_str(), 0, REG_BINARY, four, 4), ERROR_SUCCESS);
  RegCloseKey(child);
  ASSERT_EQ(zr::platform::enumKeys(key, keys), ERROR_SUCCESS);
  ASSERT_EQ(zr::platform::enumValues(key, values), ERROR_SUCCESS);
  ASSERT_EQ(keys, std::vector<std::u16string>{pair});
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, pair);
  // The listed name is the same two units that were stored, so it opens the key again.
  ASSERT_EQ(RegOpenKeyEx(key, keys[0].c_str(), 0, KEY_READ, &child), ERROR_SUCCESS);
  RegCloseKey(child);
  EXPECT_EQ(query(key, values[0].name.c_str()), std::vector<unsigned char>(four, four + 4));
  RegCloseKey(key);
}

// Programs of a suite started together meet at the first open of a new database, where
// switching it to WAL once made all but one of them fail.
TEST_F(RegistryTest, ProcessesOpeningANewDatabaseAtOnceAllGetIt) {
  // 40 rounds of 8 processes. Each round uses a database file of its own, so every round starts
  // from a store that does not exist yet.
  constexpr int kRounds = 40;
  constexpr int kProcesses = 8;
  int failed = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string db = scratch.at("race" + std::to_string(round) + ".sqlite");
    // Set before fork, so each child inherits the path of this round's file.
    ScopedEnv fresh("ZRUTIL_USER_REGISTRY", db.c_str());
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        HKEY key = nullptr;
        // Each child writes its own number into the same value n of the same key, so all eight
        // contend for one value.
        const unsigned value = static_cast<unsigned>(p);
        const bool ok =
            RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Acme", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr) == ERROR_SUCCESS &&
            RegSetValueEx(key, u"n", 0, REG_DWORD, reinterpret_cast<const unsigned char*>(&value),
                          4) == ERROR_SUCCESS;
        // _exit ends the child without running atexit handlers or flushing stdio buffers copied
        // from the parent, and reports the outcome as status 0 or 1.
        _exit(ok ? 0 : 1);
      }
      children.push_back(child);
    }
    for (pid_t child : children) {
      int status = 0;
      // Every child is waited for. A crash or a nonzero status counts as one failure, and the
      // total is checked once after all rounds.
      ASSERT_EQ(waitpid(child, &status, 0), child);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
  }
  EXPECT_EQ(failed, 0);
}

TEST_F(RegistryTest, RootsArePrivateDatabasesThatOutliveTheirConnection) {
  HKEY userKey = create(HKEY_CURRENT_USER, u"Software\\Acme");
  const unsigned char bytes[] = {1, 2, 3};
  ASSERT_EQ(RegSetValueEx(userKey, u"v", 0, REG_BINARY, bytes, 3), ERROR_SUCCESS);
  RegCloseKey(userKey);
  HKEY out = nullptr;
  // The machine root is a separate database, so the user's key is absent there.
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Acme", 0, KEY_READ, &out),
            ERROR_FILE_NOT_FOUND);

  struct stat st {};
  ASSERT_EQ(stat(userDb.c_str(), &st), 0);
  // The database file is open to its owner only, and each folder the store made on the way gets
  // mode 0700.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(scratch.at("user/zrutil").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(scratch.at("user").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Reading a store that does not exist makes no file; the first write does.
  EXPECT_NE(stat(machineDb.c_str(), &st), 0);
  // Creating a key is a write, so the machine file appears here.
  RegCloseKey(create(HKEY_LOCAL_MACHINE, u"Software"));
  ASSERT_EQ(stat(machineDb.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Closed, the database file holds every write, with no log beside it.
  zr::platform::closeRegistry();
  EXPECT_NE(stat((userDb + "-wal").c_str(), &st), 0);

  // Another path, then back: the value comes from the file, through a new connection.
  {
    // With the variable pointing elsewhere, the store uses the other file, not a connection to the
    // first, so the key is missing.
    ScopedEnv elsewhere("ZRUTIL_USER_REGISTRY", scratch.at("other.sqlite").c_str());
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Acme", 0, KEY_READ, &out),
              ERROR_FILE_NOT_FOUND);
  }
  // The variable is back to userDb once the block ends, so this open reads the first file again.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Acme", 0, KEY_READ, &out), ERROR_SUCCESS);
  EXPECT_EQ(query(out, u"v"), std::vector<unsigned char>(bytes, bytes + 3));
  RegCloseKey(out);
}

TEST_F(RegistryTest, UserDatabaseDefaultsToTheConfigFolder) {
  // With no value for the override, the database goes under XDG_CONFIG_HOME, in
  // zrutil/registry.sqlite.
  ScopedEnv noOverride("ZRUTIL_USER_REGISTRY", nullptr);
  ScopedEnv config("XDG_CONFIG_HOME", scratch.at("config").c_str());
  // Creating the key is the first write, which makes the file.
  HKEY key = create(HKEY_CURRENT_USER, u"K");
  RegCloseKey(key);
  struct stat st {};
  EXPECT_EQ(stat(scratch.at("config/zrutil/registry.sqlite").c_str(), &st), 0);
}

TEST_F(RegistryTest, DamagedOrUnusableDatabaseFailsEveryCallWithOneMessage) {
  struct Row {
    const char* what;
    std::string path;
    LSTATUS expected;
  } rows[] = {
      {"not a database", scratch.at("garbage.sqlite"), ERROR_BADDB},
      {"folder is a file", scratch.at("plain/registry.sqlite"), ERROR_CANTOPEN},
  };
  {
    // 8192 bytes of 'Z' are no database, which gives ERROR_BADDB. plain is an ordinary file, so
    // plain/registry.sqlite can never be made, which gives ERROR_CANTOPEN. Each temporary stream
    // closes at the end of its statement, so the bytes are on disk before any call.
    std::ofstream(rows[0].path) << std::string(8192, 'Z');
    std::ofstream(scratch.at("plain")) << "x";
  }
  for (const Row& r : rows) {
    ScopedEnv env("ZRUTIL_USER_REGISTRY", r.path.c_str());
    // Standard error is captured around the three calls made for each database.
    testing::internal::CaptureStderr();
    HKEY out = nullptr;
    const unsigned char b[1] = {0};
    EXPECT_EQ(
        RegCreateKeyEx(HKEY_CURRENT_USER, u"K", 0, nullptr, 0, KEY_WRITE, nullptr, &out, nullptr),
        r.expected)
        << r.what;
    // The write goes to the root handle itself, with no key opened first.
    EXPECT_EQ(RegSetValueEx(HKEY_CURRENT_USER, u"v", 0, REG_BINARY, b, 1), r.expected) << r.what;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"K", 0, KEY_READ, &out), r.expected) << r.what;
    const std::string err = testing::internal::GetCapturedStderr();
    // The three failing calls print one line between them, and that line names the database path.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(r.path), std::string::npos) << err;
    EXPECT_EQ(out, nullptr);
  }
}

TEST_F(RegistryTest, EachBrokenDatabaseReportsOneLineToTheInstalledSink) {
  struct Collect : zr::platform::DiagnosticSink {
    std::vector<std::string> lines;
    void write(std::string_view line) override { lines.emplace_back(line); }
  };
  auto sink = std::make_shared<Collect>();
  // install hands back the sink it replaces.
  auto previous = zr::platform::DiagnosticSink::install(sink);
  const std::string damaged = scratch.at("damaged.sqlite");
  const std::string unusable = scratch.at("file/registry.sqlite");
  std::ofstream(damaged) << std::string(8192, 'Z');
  std::ofstream(scratch.at("file")) << "x";
  testing::internal::CaptureStderr();
  // Each path fails six times, three opens and three writes, yet should give only one line.
  for (const std::string& path : {damaged, unusable}) {
    ScopedEnv env("ZRUTIL_USER_REGISTRY", path.c_str());
    for (int i = 0; i < 3; ++i) {
      HKEY out = nullptr;
      EXPECT_NE(RegOpenKeyEx(HKEY_CURRENT_USER, u"K", 0, KEY_READ, &out), ERROR_SUCCESS);
      const unsigned char b[1] = {0};
      EXPECT_NE(RegSetValueEx(HKEY_CURRENT_USER, u"v", 0, REG_BINARY, b, 1), ERROR_SUCCESS);
    }
  }
  // While a sink is installed, nothing goes to standard error.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Restored before the first ASSERT, which would return early and leave the test sink installed
  // for later tests.
  zr::platform::DiagnosticSink::install(previous);
  // Two lines for twelve failing calls: one per database, in the order they were tried.
  ASSERT_EQ(sink->lines.size(), 2u);
  EXPECT_NE(sink->lines[0].find(damaged), std::string::npos) << sink->lines[0];
  EXPECT_NE(sink->lines[0].find("damaged"), std::string::npos) << sink->lines[0];
  EXPECT_NE(sink->lines[1].find(unusable), std::string::npos) << sink->lines[1];
  // Lines reach the sink without a line end of their own.
  for (const std::string& line : sink->lines) EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST_F(RegistryTest, ApplicationKeysFollowTheRegistryAndProfileNames) {
  CWinApp app(u"Designer");
  EXPECT_EQ(app.GetAppRegistryKey(), nullptr);  // no registry key name yet
  app.SetRegistryKey(u"Acme");
  EXPECT_EQ(app.GetProfileName(), u"Designer");
  // The key sits at Software\Acme\Designer under the current user: the registry key name, then the
  // profile name. The profile name was taken from the constructor's argument.
  HKEY key = app.GetAppRegistryKey();
  ASSERT_NE(key, nullptr);
  const unsigned char b[1] = {9};
  ASSERT_EQ(RegSetValueEx(key, u"v", 0, REG_BINARY, b, 1), ERROR_SUCCESS);
  RegCloseKey(key);
  HKEY direct = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Acme\\Designer", 0, KEY_READ, &direct),
            ERROR_SUCCESS);
  EXPECT_EQ(query(direct, u"v"), std::vector<unsigned char>(1, 9));
  RegCloseKey(direct);

  // A section is one more level below the application key.
  HKEY section = app.GetSectionKey(u"Layout");
  ASSERT_NE(section, nullptr);
  RegCloseKey(section);
  ASSERT_EQ(
      RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Acme\\Designer\\Layout", 0, KEY_READ, &direct),
      ERROR_SUCCESS);
  RegCloseKey(direct);

  // The same path, under the local machine root.
  HKEY machineKey = app.GetMachineRegistryKey();
  ASSERT_NE(machineKey, nullptr);
  RegCloseKey(machineKey);
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Acme\\Designer", 0, KEY_READ, &direct),
            ERROR_SUCCESS);
  RegCloseKey(direct);

  // A name holding the separator is one level or nothing, never a path of its own.
  app.SetProfileName(u"..\\Other");
  EXPECT_EQ(app.GetAppRegistryKey(), nullptr);
}

using RegistryThreadTest = RegistryTest;

TEST_F(RegistryThreadTest, WritersOfOneKeyLoseNothing) {
  constexpr int kThreads = 4;
  constexpr int kValues = 40;
  // Thread 2's fifth value is named t2_5, widened one ASCII character at a time, and holds
  // 2*1000+5 = 2005.
  auto nameOf = [](int t, int i) {
    const std::string n = "t" + std::to_string(t) + "_" + std::to_string(i);
    return std::u16string(n.begin(), n.end());
  };
  HKEY key = create(HKEY_CURRENT_USER, u"Shared");
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread writes forty distinct names through one shared handle. The statuses are ignored
    // here; the read-back below finds any value that was lost.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kValues; ++i) {
        const unsigned v = static_cast<unsigned>(t * 1000 + i);
        RegSetValueEx(key, nameOf(t, i).c_str(), 0, REG_DWORD,
                      reinterpret_cast<const unsigned char*>(&v), 4);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kValues; ++i) {
      const auto bytes = query(key, nameOf(t, i).c_str());
      // A missing value reads back as an empty vector and fails this size check.
      ASSERT_EQ(bytes.size(), 4u);
      unsigned v = 0;
      std::memcpy(&v, bytes.data(), 4);
      EXPECT_EQ(v, static_cast<unsigned>(t * 1000 + i));
    }
  }
  RegCloseKey(key);
}

TEST_F(RegistryThreadTest, HandlesOpenedOnManyThreadsAreAllDistinct) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 50;
  HKEY parent = create(HKEY_CURRENT_USER, u"Shared");
  // One list per thread, so the threads append without sharing a vector.
  std::vector<std::vector<HKEY>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        HKEY key = nullptr;
        // Every open passes a null subkey name. A failed open is skipped, and the count check
        // below then fails, since it expects all 4 × 50 = 200 handles.
        if (RegOpenKeyEx(parent, nullptr, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
        seen[static_cast<size_t>(t)].push_back(key);
        // Each handle is closed at once, yet none may be issued again on any thread.
        RegCloseKey(key);
      }
    });
  }
  for (auto& th : threads) th.join();
  std::vector<HKEY> all;
  for (const auto& list : seen) all.insert(all.end(), list.begin(), list.end());
  ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * kRounds));
  // Sorting puts equal handles side by side, so adjacent_find finds any handle given twice.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a handle was given twice";
  RegCloseKey(parent);
}

}  // namespace

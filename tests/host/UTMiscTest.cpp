// The host utilities: the date format, option lists and string replacement as tables; random
// identifiers; file listing and deletion that stay out of linked folders; the delay through the
// event pump; the display scale from a measuring program the test writes; running programs
// found in the process table; the browser started without a shell (a recording xdg-open on the
// PATH, or the one the registry names) and the URLs refused; the install manager.
#include "zrutil/host/UTMisc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "support/ScratchDir.h"
#include "zrutil/host/APrompt4Update.h"
#include "zrutil/platform/seams/EventPump.h"
#include "zrutil/platform/win/Registry.h"
#include "zrutil/runtime/KXProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Writes `text` to `path`, replacing any earlier contents, then marks it 0755 so the scripts the
// tests write can be run; the ofstream temporary is closed at the end of its statement, before
// chmod runs.
void writeExecutable(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  chmod(path.c_str(), 0755);
}

AString wide(const std::string& text) {
  return AString::fromUtf8(text);
}

// Copies an AStringArray into std::string values in order, so a whole list can be compared with
// EXPECT_EQ.
std::vector<std::string> strings(const AStringArray& array) {
  std::vector<std::string> out;
  for (int i = 0; i < array.GetSize(); ++i) out.push_back(array.GetAt(i).toStdString());
  return out;
}

// The hour column traces the twelve-hour rule: 0 becomes 12 AM, 12 stays 12 PM, 13 becomes 01 PM;
// month and day take two digits and the year its last two, so 2000 gives 00.
TEST(UTMiscTest, FormatDateOnTheTwelveHourClock) {
  struct Case {
    int year, month, day, hour, minute;
    const char* text;
  } cases[] = {
      {2025, 3, 5, 0, 5, "03/05/25 12:05 AM"},   {2025, 3, 5, 13, 7, "03/05/25 01:07 PM"},
      {2025, 3, 5, 12, 0, "03/05/25 12:00 PM"},  {2009, 11, 30, 11, 59, "11/30/09 11:59 AM"},
      {2000, 12, 1, 23, 0, "12/01/00 11:00 PM"},
  };
  for (const Case& c : cases) {
    // Only the fields FormatDate is expected to read are set, the rest stay zero; tm_year counts
    // from 1900 and tm_mon from 0, so 2025-03 becomes 125 and 2.
    std::tm t{};
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    EXPECT_EQ(FormatDate(&t).toStdString(), c.text);
  }
  // A null time gives an empty string.
  EXPECT_EQ(FormatDate(nullptr).toStdString(), "");
}

// Each row applies addOrReplaceCutOption once and compares the whole list: the key is the text
// before the first '=', or all of it without one, compared case by case exactly; only the first
// match is replaced in place, and with no match the option is appended.
TEST(UTMiscTest, OptionListsAndReplacement) {
  struct OptionCase {
    std::vector<const char16_t*> before;
    const char16_t* option;
    std::vector<std::string> after;
  } options[] = {
      {{u"speed=10", u"force=80"}, u"force=95", {"speed=10", "force=95"}},
      {{u"speed=10", u"force=80"}, u"depth", {"speed=10", "force=80", "depth"}},
      {{u"speed=10", u"force=80"}, u"force", {"speed=10", "force"}},  // the key without '='

      {{u"speed=10", u"force"}, u"force", {"speed=10", "force"}},  // whole text as the key
      {{u"a=1", u"a=2"}, u"a=3", {"a=3", "a=2"}},                  // only the first
      {{u"Force=1"}, u"force=2", {"Force=1", "force=2"}},          // keys compare exactly
      {{u"x=1=2"}, u"x=3", {"x=3"}},                               // key up to the first '='
  };
  for (const OptionCase& c : options) {
    AStringArray list;
    for (const char16_t* e : c.before) list.Add(e);
    addOrReplaceCutOption(list, c.option);
    EXPECT_EQ(strings(list), c.after) << AString(c.option).toStdString();
  }

  // The rows show replaceStdStr working left to right without overlap ("aaa" gives "ba"), not
  // rescanning inserted text ("abab" ends as "abababab"), leaving the text alone for an empty
  // pattern, and deleting with an empty replacement.
  struct ReplaceCase {
    const char *s, *from, *to, *result;
  } replaces[] = {
      {"aaa", "aa", "b", "ba"}, {"abc", "", "x", "abc"}, {"abab", "ab", "abab", "abababab"},
      {"xyz", "q", "r", "xyz"}, {"", "a", "b", ""},      {"a.b.c", ".", "", "abc"},
  };
  for (const ReplaceCase& c : replaces)
    EXPECT_EQ(replaceStdStr(c.s, c.from, c.to), c.result) << c.s << " " << c.from;
}

TEST(UTMiscTest, GeneratedIdsAreRandomVersionFourUuids) {
  // Lowercase hex in 8-4-4-4-12 groups, the version digit 4 and a variant nibble of 8, 9, a or b;
  // 100 distinct ids from 100 calls shows none repeats.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    AString id;
    ASSERT_EQ(ZRGenerateID(id), 1);
    EXPECT_TRUE(std::regex_match(id.toStdString(), form)) << id.toStdString();
    seen.insert(id.toStdString());
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(UTMiscTest, ListingFilesStaysOutOfLinkedFolders) {
  ScratchDir scratch;
  fs::create_directories(scratch.at("top/sub/deeper"));
  std::ofstream(scratch.at("top/a.txt")) << "a";
  std::ofstream(scratch.at("top/sub/b.txt")) << "b";
  std::ofstream(scratch.at("top/sub/deeper/c.txt")) << "c";
  // The link points back at top, so a listing that followed links would never end; the expected
  // list holds the link itself as an entry and nothing under it.
  fs::create_directory_symlink(scratch.at("top"), scratch.at("top/sub/loop"));  // a cycle

  AStringArray files;
  // The seeded entry shows GetListFiles appends to the array instead of clearing it.
  files.Add(u"kept");
  EXPECT_EQ(GetListFiles(AFilePath(wide(scratch.at("top"))), files), 1);
  std::vector<std::string> found = strings(files);
  ASSERT_EQ(found.front(), "kept") << "the list is appended to";
  found.erase(found.begin());
  std::vector<std::string> expected = {scratch.at("top/a.txt"), scratch.at("top/sub/b.txt"),
                                       scratch.at("top/sub/deeper/c.txt"),
                                       scratch.at("top/sub/loop")};
  // Order across folders is not fixed, so membership is checked on a sorted copy while `found`
  // keeps the real order for the grouping check.
  std::vector<std::string> sorted = found;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, expected);
  // A folder's files come together: deeper/c.txt never falls between sub's own entries and a.txt.
  const auto at = [&](const std::string& name) {
    return std::find(found.begin(), found.end(), scratch.at(name)) - found.begin();
  };
  // a.txt must come before b.txt or after loop, the entries of sub, so it does not sit between
  // them.
  EXPECT_TRUE(at("top/a.txt") < at("top/sub/b.txt") || at("top/a.txt") > at("top/sub/loop"));

  AStringArray one;
  // A path naming one file, here through "..", lists only that file under its normalised path.
  GetListFiles(AFilePath(wide(scratch.at("top/sub/../a.txt"))), one);
  EXPECT_EQ(strings(one), std::vector<std::string>{scratch.at("top/a.txt")});
}

// Files at every depth go, read-only ones too, while folders stay; the link to a folder is removed
// without entering it, so outside/keep.txt survives.
TEST(UTMiscTest, RecursiveDeleteFilesKeepsFoldersAndWhatLinksPointTo) {
  ScratchDir scratch;
  fs::create_directories(scratch.at("tree/sub"));
  fs::create_directories(scratch.at("outside"));
  std::ofstream(scratch.at("tree/a.txt")) << "a";
  std::ofstream(scratch.at("tree/sub/b.txt")) << "b";
  std::ofstream(scratch.at("outside/keep.txt")) << "keep";
  chmod(scratch.at("tree/sub/b.txt").c_str(), 0444);  // read-only files go too
  fs::create_directory_symlink(scratch.at("outside"), scratch.at("tree/sub/link"));

  RecursiveDeleteFiles(wide(scratch.at("tree")));
  EXPECT_TRUE(fs::is_directory(scratch.at("tree/sub")));
  EXPECT_FALSE(fs::exists(scratch.at("tree/a.txt")));
  EXPECT_FALSE(fs::exists(scratch.at("tree/sub/b.txt")));
  EXPECT_FALSE(fs::is_symlink(scratch.at("tree/sub/link")));
  EXPECT_EQ(readAll(scratch.at("outside/keep.txt")), "keep");
  // A null folder must return without effect.
  RecursiveDeleteFiles(nullptr);
}

// An EventPump that records each requested wait instead of waiting, so the test sees which delays
// reach the pump.
class RecordingPump : public zr::platform::EventPump {
 public:
  void pumpFor(unsigned milliseconds) override { calls.push_back(milliseconds); }
  std::vector<unsigned> calls;
};

TEST(UTMiscTest, DelayGoesThroughTheEventPumpButZeroTouchesNothing) {
  auto pump = std::make_shared<RecordingPump>();
  // install returns the pump it replaces; restoring it before the timing check lets the last
  // ZRDelay really wait.
  auto previous = zr::platform::EventPump::install(pump);
  ZRDelay(0);
  ZRDelay(40);
  zr::platform::EventPump::install(previous);
  // Only 40 is recorded: ZRDelay(0) returns without calling the pump.
  EXPECT_EQ(pump->calls, std::vector<unsigned>{40});

  const auto begin = std::chrono::steady_clock::now();
  ZRDelay(30);  // the sleeping pump
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 30ms);
}

TEST(UTMiscTest, ScaleComesFromTheMeasuringProgramOnce) {
  // Each case in a process of its own: the scale is measured once per process.
  struct Case {
    const char* program;  // null: none in the folder
    double scale;
  } cases[] = {
      {nullptr, 1.0},
      {"#!/bin/sh\necho 1.25 > \"$1\"\n", 1.25},
      {"#!/bin/sh\nprintf '  2.5 (of 96 dpi)' > \"$1\"\n", 2.5},
      {"#!/bin/sh\necho not a number > \"$1\"\n", 1.0},
      {"#!/bin/sh\necho 0 > \"$1\"\n", 1.0},
      {"#!/bin/sh\necho nan > \"$1\"\n", 1.0},
      {"#!/bin/sh\necho 1.5\n", 1.0},  // printed, not written into the file
      {"#!/bin/sh\nexit 3\n", 1.0},
  };
  for (const Case& c : cases) {
    ScratchDir app;
    // The app folder is fresh for each case; getMonitorScale is looked for there and writes its
    // answer into the file passed as $1.
    ScopedEnv dir("ZRUTIL_APPDIR", app.path().c_str());
    std::filesystem::create_directory(app.at("Jobs and Settings"));  // the runtime data folder
    if (c.program) writeExecutable(app.at("getMonitorScale"), c.program);
    // inChild runs the lambda in a separate process and returns its status, so each case starts
    // with nothing cached; 1 means the first answer was wrong, 2 that the rewritten program was
    // asked.
    const int status = inChild([&] {
      // Rows printing a non-number, zero or nan, writing nothing into the file, or failing, fall
      // back to 1.0; leading blanks and trailing text are tolerated, so "  2.5 (of 96 dpi)" gives
      // 2.5.
      if (GetRealUIScale() != c.scale) return 1;
      // Cached: a changed program is not asked again.
      writeExecutable(app.at("getMonitorScale"), "#!/bin/sh\necho 3 > \"$1\"\n");
      return GetRealUIScale() == c.scale ? 0 : 2;
    });
    EXPECT_EQ(status, 0) << (c.program ? c.program : "(none)");
  }
  EXPECT_EQ(GetUIScale(), 1.0);
}

TEST(UTMiscTest, RunningProgramsAreFoundByTheirFiles) {
  ScratchDir scratch;
  const std::string probe = scratch.at("zr_probe");
  // The probe is copied under a new name so the process table shows a program whose file lies in
  // scratch; a 30000 ms sleep keeps it running through the checks.
  fs::copy_file(ZRUTIL_PROC_PROBE, probe);
  ScopedEnv sleep("PROBE_SLEEP_MS", "30000");
  ScopedEnv out("PROBE_OUT", nullptr);
  KXProcess process{AFilePath(wide(probe))};
  ASSERT_EQ(process.Start(KXProcess::ePriorityNormal), 1);

  EXPECT_EQ(isAppRunning(AFilePath(wide(probe))), 1);
  EXPECT_EQ(isAppRunning(AFilePath(wide(scratch.at("ZR_PROBE")))), 1) << "paths ignore case";
  EXPECT_EQ(isAppRunning(AFilePath(wide(scratch.at("other")))), 0);
  AString name;
  // With nothing ignored the running program in the folder is found and `name` gets its file name
  // without the folder.
  EXPECT_EQ(isAnyAppRunning(AFilePath(wide(scratch.path())), AStringArray(), name), 1);
  EXPECT_EQ(name.toStdString(), "zr_probe");
  AStringArray ignore;
  ignore.Add(u"ZR_PROBE");
  // The preset text shows that a miss leaves `name` untouched; the ignore entry matches despite
  // differing in case.
  name = u"untouched";
  EXPECT_EQ(isAnyAppRunning(AFilePath(wide(scratch.path())), ignore, name), 0);
  EXPECT_EQ(name.toStdString(), "untouched");

  // After Kill and Wait the probe is gone from the process table, so the same path reports not
  // running.
  process.Kill();
  ASSERT_EQ(process.Wait(nullptr), 1);
  EXPECT_EQ(isAppRunning(AFilePath(wide(probe))), 0);
}

// A scratch per-user and per-machine registry and a PATH whose xdg-open records its arguments,
// one per line after their count.
class BrowserTest : public ::testing::Test {
 protected:
  // The fake xdg-open writes the argument count and each argument on a line to RECORD.tmp, then
  // renames it, so the record never appears half written.
  void SetUp() override {
    fs::create_directory(scratch.at("bin"));
    writeExecutable(scratch.at("bin/xdg-open"),
                    "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$RECORD.tmp\"\n"
                    "mv \"$RECORD.tmp\" \"$RECORD\"\n");
  }
  // The opener is not waited for, so this polls with eventually until the record exists.
  std::string recorded() {
    eventually([&] { return fs::exists(record); });
    return readAll(record);
  }

  ScratchDir scratch;
  std::string record = scratch.at("record.txt");
  // Members are built in declaration order, so scratch and record exist before these use their
  // paths.
  ScopedEnv user{"ZRUTIL_USER_REGISTRY", scratch.at("user.sqlite").c_str()};
  ScopedEnv machine{"ZRUTIL_MACHINE_REGISTRY", scratch.at("machine.sqlite").c_str()};
  ScopedEnv path{"PATH", (scratch.at("bin") + ":/usr/bin:/bin").c_str()};
  ScopedEnv recordEnv{"RECORD", record.c_str()};
};

TEST_F(BrowserTest, TheDesktopOpenerGetsTheUrlAsOneArgument) {
  // Spaces, quotes, $HOME, ';' and backquotes arrive as one unchanged argument, so no shell split
  // or expanded the URL.
  launchDefaultWebBrowser(u"https://example.com/a b?x=\"1\"&y=$HOME;`id`");
  EXPECT_EQ(recorded(), "1\nhttps://example.com/a b?x=\"1\"&y=$HOME;`id`\n");
}

TEST_F(BrowserTest, UrlsThatCouldBeOptionsOrHoldControlsAreRefused) {
  // Refused: text starting with '-', which the opener could read as an option, text holding C0
  // controls, DEL or U+0085, the empty string, and null.
  const char16_t* refused[] = {
      u"-n", u"--help", u"https://a\nb", u"https://a\tb", u"x\x7f", u"https://a\u0085b", u""};
  for (const char16_t* url : refused) launchDefaultWebBrowser(url);
  launchDefaultWebBrowser(nullptr);
  // A launch would run apart from the test, so it waits before checking that none of these calls
  // made a record.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(fs::exists(record));
  launchDefaultWebBrowser(u"https://example.com/-ok");  // a dash inside is fine
  EXPECT_EQ(recorded(), "1\nhttps://example.com/-ok\n");
}

TEST_F(BrowserTest, TheBrowserTheRegistryNamesComesFirst) {
  writeExecutable(scratch.at("browser"),
                  "#!/bin/sh\n(echo browser; printf '%s\\n' \"$#\" \"$@\") > \"$RECORD.tmp\"\n"
                  "mv \"$RECORD.tmp\" \"$RECORD\"\n");
  // Sets the unnamed default value of `key`, creating the key if needed; the size is in bytes with
  // the terminating char16_t, hence (size + 1) * 2.
  const auto setDefault = [](HKEY root, const std::u16string& key, const std::u16string& text) {
    HKEY k = nullptr;
    ASSERT_EQ(
        RegCreateKeyEx(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueEx(k, nullptr, 0, REG_SZ, reinterpret_cast<const unsigned char*>(text.c_str()),
                      static_cast<unsigned>((text.size() + 1) * 2)),
        ERROR_SUCCESS);
    RegCloseKey(k);
  };
  setDefault(HKEY_CURRENT_USER, u"Software\\Clients\\StartMenuInternet", u"Fake");
  const std::u16string command =
      u"Software\\Clients\\StartMenuInternet\\Fake\\shell\\open\\command";
  // A command without ".exe" names no program: the desktop's opener is used.
  setDefault(HKEY_CURRENT_USER, command, u"/usr/bin/something %1");
  // This command names no .exe, so the call falls back to xdg-open.
  launchDefaultWebBrowser(u"https://one.example");
  EXPECT_EQ(recorded(), "1\nhttps://one.example\n");
  // Removing the record makes recorded() wait for the next launch instead of returning this one.
  fs::remove(record);

  const std::u16string program = wide(scratch.at("browser")).toU16String();
  // The command quotes the script's path plus ".exe" with extra flags; the record shows the script
  // itself ran, with the URL as its only argument.
  setDefault(HKEY_CURRENT_USER, command, u"\"" + program + u".exe\" -osint -url \"%1\"");
  launchDefaultWebBrowser(u"https://two.example");
  EXPECT_EQ(recorded(), "browser\n1\nhttps://two.example\n");
}

// No Pelmont gives kInstallManagerNotFound and a non-executable one kInstallManagerCannotStart,
// both returning 0; an executable one returns 1 with a result above 32.
TEST(UTMiscTest, InstallManagerStartsInTheExecutableFolder) {
  ScratchDir app;
  ScopedEnv dir("ZRUTIL_APPDIR", app.path().c_str());
  int result = -1;
  EXPECT_EQ(launchInstallManager(result), 0);
  EXPECT_EQ(result, kInstallManagerNotFound);

  std::ofstream(app.at("Pelmont")) << "#!/bin/sh\n";  // not executable
  EXPECT_EQ(launchInstallManager(result), 0);
  EXPECT_EQ(result, kInstallManagerCannotStart);

  writeExecutable(app.at("Pelmont"), "#!/bin/sh\npwd > where.tmp && mv where.tmp where.txt\n");
  ScratchDir elsewhere;
  const fs::path before = fs::current_path();
  // Moving the current folder elsewhere makes pwd prove the program was started in the app folder
  // rather than inheriting the caller's.
  fs::current_path(elsewhere.path());
  EXPECT_EQ(launchInstallManager(result), 1);
  fs::current_path(before);
  EXPECT_GT(result, 32);
  EXPECT_TRUE(eventually([&] { return fs::exists(app.at("where.txt")); }));
  EXPECT_EQ(readAll(app.at("where.txt")), app.path() + "\n");
}

TEST(UTMiscTest, ProcessorAndSystemQuestions) {
  // The processor's flags as the kernel lists them (pni is SSE3).
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  // Skips to the line starting with "flags"; with none, the loop ends on an empty line and the
  // check is skipped.
  while (std::getline(info, line) && line.rfind("flags", 0) != 0) {
  }
  if (!line.empty()) {
    // The trailing space lets the last flag match; each flag is searched with spaces on both
    // sides, so " sse " does not match inside "sse2".
    line += ' ';
    bool all = true;
    for (const char* flag : {" sse ", " sse2 ", " pni ", " ssse3 ", " sse4_1 ", " sse4_2 "})
      all = all && line.find(flag) != std::string::npos;
    EXPECT_EQ(isSSESupported(), all);
  }
  // Every Windows version check and isOSTooNew return zero here.
  EXPECT_EQ(isWindows95() + isWindowsNT() + isWindows2000() + isWindowsXP() +
                isWindowsVistaOrLonghorn() + isOSTooNew(),
            0);
}

}  // namespace

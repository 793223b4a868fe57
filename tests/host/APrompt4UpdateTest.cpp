// Tests of the update prompt without its window: the remind file's reading and the reminder
// thresholds crossed at local midnight (an explicit TZ with a daylight-saving change), the texts
// built from the host's message, the prompt through a scripted presenter and the headless one,
// and the marker file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/ScratchDir.h"
#include "zrutil/geometry/ATime.h"
#include "zrutil/host/APrompt4Update.h"
#include "zrutil/host/internal/RemindFile.h"
#include "zrutil/platform/os/CalendarTime.h"
#include "zrutil/platform/seams/UpdatePromptPresenter.h"

namespace {

namespace fs = std::filesystem;
using zr::detail::RemindFile;

// Central European time: summer time begins on 31 March 2024 at 02:00.
class PromptTimeZone {
 public:
  // The POSIX rule M3.5.0 means the last Sunday of March, and M10.5.0/3 means the last Sunday of
  // October at 03:00. tzset makes the C library's local-time conversions use this zone from here
  // on.
  PromptTimeZone() : tz_("TZ", "CET-1CEST,M3.5.0,M10.5.0/3") { tzset(); }
  ~PromptTimeZone() { tzset(); }

 private:
  ScopedEnv tz_;
};

// Turns a local wall-clock time in the zone set above into the time value that reminderRunning and
// remindFileText take, so the cases can be written as calendar dates.
long long localTime(int year, int month, int day, int hour, int minute) {
  return ATime(year, month, day, hour, minute, 0, -1).GetTime();
}

// The text is written in binary mode with truncation, so "\r\n" reaches the reader unchanged and
// each call replaces the previous case. The path is widened one byte to one char16_t unit.
RemindFile readText(const ScratchDir& scratch, const std::string& text) {
  const std::string path = scratch.at("remind.ini");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  const std::u16string wide(path.begin(), path.end());
  return zr::detail::readRemindFile(wide.c_str());
}

// Each option is checked at three times: the start of the stored day (5 March), the moment just
// before its end, and its end. The first two must still be running and the third must not. Option
// 2 adds 31 days of minutes rather than calendar days. Counted from 5 March 00:00, the hour lost
// on 31 March moves its end to 01:00 on 5 April on the local clock.
TEST(APrompt4UpdateTest, ThresholdsCrossAtLocalMidnight) {
  PromptTimeZone zone;
  RemindFile file;
  file.day = 5;
  file.month = 3;
  file.year = 2024;
  struct Case {
    int option;
    long long until;  // the first moment the period has run out
  } cases[] = {
      {0, localTime(2024, 3, 7, 0, 0)},   // two days
      {1, localTime(2024, 3, 13, 0, 0)},  // eight days
      {2, localTime(2024, 4, 5, 1, 0)},   // 31 days of minutes: one hour went to summer time
  };
  for (const Case& c : cases) {
    file.option = c.option;
    EXPECT_TRUE(zr::detail::reminderRunning(file, localTime(2024, 3, 5, 0, 0))) << c.option;
    EXPECT_TRUE(zr::detail::reminderRunning(file, c.until - 1)) << c.option;
    EXPECT_FALSE(zr::detail::reminderRunning(file, c.until)) << c.option;
  }
  // 23:59 is still 5 March locally, so the date reads 5/3/2024. Day and month are not zero-padded,
  // and the time of day is not written.
  EXPECT_EQ(zr::detail::remindFileText(0, localTime(2024, 3, 5, 23, 59)),
            "RADIO_REMIND_ONE=0\nLAST_TIME_OPEN=5/3/2024\n");
}

// "now" is noon on 6 March, so a stored 5 March keeps options 0 and 1 running. Option 5 is still
// parsed, but it never runs.
TEST(APrompt4UpdateTest, RemindFileReading) {
  PromptTimeZone zone;
  ScratchDir scratch;
  const long long now = localTime(2024, 3, 6, 12, 0);
  struct Case {
    const char* what;
    std::string text;
    int option;
    bool malformed;
    bool running;
  } cases[] = {
      {"written form", "RADIO_REMIND_ONE=0\nLAST_TIME_OPEN=5/3/2024\n", 0, false, true},
      {"windows lines", "LAST_TIME_OPEN = 5 / 3 / 2024\r\nRADIO_REMIND_ONE= 1\r\n", 1, false, true},
      {"option 5", "RADIO_REMIND_ONE=5\nLAST_TIME_OPEN=5/3/2024\n", 5, false, false},
      {"no slashes", "RADIO_REMIND_ONE=1\nLAST_TIME_OPEN=5032024\n", 1, true, false},
      {"no option", "LAST_TIME_OPEN=5/3/2024\n", -1, false, false},
      {"option without =", "RADIO_REMIND_ONE 1\nLAST_TIME_OPEN=5/3/2024\n", -1, false, false},
      {"option beyond int", "RADIO_REMIND_ONE=99999999999\nLAST_TIME_OPEN=5/3/2024\n", -1, false,
       false},
      {"month 13", "RADIO_REMIND_ONE=1\nLAST_TIME_OPEN=5/13/2024\n", 1, false, false},
      {"over-long line skipped whole",
       "RADIO_REMIND_ONE=1\n" + std::string(300, ' ') +
           "RADIO_REMIND_ONE=5\nLAST_TIME_OPEN=5/3/2024\n",
       1, false, true},
      {"binary junk", std::string("\x01\xFF\0\x80=/", 6) + "\n\n", -1, false, false},
      {"empty", "", -1, false, false},
  };
  // Every case rewrites the same remind.ini.
  for (const Case& c : cases) {
    const RemindFile file = readText(scratch, c.text);
    EXPECT_EQ(file.option, c.option) << c.what;
    EXPECT_EQ(file.malformedDate, c.malformed) << c.what;
    EXPECT_EQ(zr::detail::reminderRunning(file, now), c.running) << c.what;
  }
  // A folder at the file's path reads as if no option were stored.
  fs::create_directory(scratch.at("folder"));
  const std::u16string folder = fs::path(scratch.at("folder")).u16string();
  EXPECT_EQ(zr::detail::readRemindFile(folder.c_str()).option, -1);
}

// The text before "##caption:" becomes the message and the caption becomes the link text.
// Everything after the next "##" is the target, further "##" included. Without a target, the link
// argument is used, and a null link gives an empty target.
TEST(APrompt4UpdateTest, DialogTextsFromTheMessage) {
  struct Case {
    const char* message;
    const char* link;
    const char16_t* text;
    const char16_t* linkText;
    const char16_t* target;
  } cases[] = {
      {nullptr, "https://d.example", u"", u"https://d.example", u"https://d.example"},
      {"", "L", u"", u"L", u"L"},
      {"Version 9 is out.", "L", u"Version 9 is out.", u"L", u"L"},
      {"Version 9.##caption:Notes##https://n.example/9", "L", u"Version 9.", u"Notes",
       u"https://n.example/9"},
      {"A##caption:Notes##http://n.example##https://x", "L", u"A", u"Notes",
       u"http://n.example##https://x"},
      {"A##caption:HIDEME", "L", u"A", u"HIDEME", u"L"},
      {"A##caption:", nullptr, u"A", u"", u""},
  };
  // A null message is printed as "(null)" because streaming a null char pointer is undefined.
  for (const Case& c : cases) {
    const zr::detail::UpdateTexts t = zr::detail::buildUpdateTexts(c.message, c.link);
    EXPECT_EQ(t.message, c.text) << (c.message ? c.message : "(null)");
    EXPECT_EQ(t.linkText, c.linkText) << (c.message ? c.message : "(null)");
    EXPECT_EQ(t.link, c.target) << (c.message ? c.message : "(null)");
  }
}

// Counts the prompts, keeps the last one and returns the preset answer, so the test sees exactly
// what promptForUpdate passed to the presenter.
class ScriptedPrompt : public zr::platform::UpdatePromptPresenter {
 public:
  Answer show(const Prompt& prompt) override {
    ++shown;
    last = prompt;
    return answer;
  }
  int shown = 0;
  Prompt last;
  Answer answer;
};

// ZRUTIL_APPDIR puts the remind file under the scratch folder. Asking for the download page makes
// promptForUpdate return 1, and the chosen reminder 0 is what gets stored.
TEST(APrompt4UpdateTest, PromptWritesTheRemindFile) {
  ScratchDir scratch;
  ScopedEnv appDir("ZRUTIL_APPDIR", scratch.path().c_str());
  fs::create_directory(scratch.at("Jobs and Settings"));
  const std::string remind = scratch.at("Jobs and Settings/APrompt4UpdateDialog.ini");
  auto scripted = std::make_shared<ScriptedPrompt>();
  auto previous = zr::platform::UpdatePromptPresenter::install(scripted);
  scripted->answer.showDownloadPage = true;
  scripted->answer.reminder = 0;
  EXPECT_EQ(promptForUpdate("New.##caption:Get it##https://d.example", "L", nullptr), 1);
  EXPECT_EQ(scripted->shown, 1);
  EXPECT_EQ(scripted->last.message, u"New.");
  EXPECT_EQ(scripted->last.link, u"https://d.example");
  EXPECT_EQ(scripted->last.reminder, 1);  // "one week" first
  std::tm today{};
  ASSERT_TRUE(zr::platform::CalendarTime::toLocal(zr::platform::CalendarTime::now(), today));
  EXPECT_EQ(readAll(remind), "RADIO_REMIND_ONE=0\nLAST_TIME_OPEN=" + std::to_string(today.tm_mday) +
                                 "/" + std::to_string(today.tm_mon + 1) + "/" +
                                 std::to_string(today.tm_year + 1900) + "\n");
  // The file just written holds today's date with option 0, so the reminder is still running.
  EXPECT_EQ(isUpdatePromptedNew(), 1);
  // The date written a moment ago is still within option 0's two days, so the presenter is not
  // called again.
  EXPECT_EQ(promptForUpdate("again", "L", nullptr), 0);  // reminded recently: not shown
  EXPECT_EQ(scripted->shown, 1);
  // A stored "one month" is selected when the dialog opens; the old date lets it show.
  std::ofstream(remind, std::ios::trunc) << "RADIO_REMIND_ONE=2\nLAST_TIME_OPEN=1/1/2001\n";
  scripted->answer.showDownloadPage = false;
  scripted->answer.reminder = 2;
  EXPECT_EQ(promptForUpdate("m", "L", nullptr), 0);
  EXPECT_EQ(scripted->last.reminder, 2);
  EXPECT_EQ(readAll(remind).rfind("RADIO_REMIND_ONE=2\n", 0), 0u);
  // Headless: "Skip", and the file is written as closing the dialog writes it.
  zr::platform::UpdatePromptPresenter::install(nullptr);
  fs::remove(remind);
  EXPECT_EQ(promptForUpdate("m", "L", nullptr), 0);
  EXPECT_EQ(readAll(remind).rfind("RADIO_REMIND_ONE=1\n", 0), 0u);
  zr::platform::UpdatePromptPresenter::install(previous);
}

// A date without slashes makes isUpdatePromptedNew return 0. It also adds an error line, marked "|
// E |", to Temp/kxLog.log under the application folder.
TEST(APrompt4UpdateTest, MalformedDateIsLogged) {
  ScratchDir scratch;
  ScopedEnv appDir("ZRUTIL_APPDIR", scratch.path().c_str());
  fs::create_directory(scratch.at("Jobs and Settings"));
  fs::create_directory(scratch.at("Temp"));
  std::ofstream(scratch.at("Jobs and Settings/APrompt4UpdateDialog.ini"))
      << "RADIO_REMIND_ONE=1\nLAST_TIME_OPEN=yesterday\n";
  EXPECT_EQ(isUpdatePromptedNew(), 0);
  const std::string log = readAll(scratch.at("Temp/kxLog.log"));
  EXPECT_NE(log.find("| E |"), std::string::npos);
  EXPECT_NE(log.find("sscanf error LAST_TIME_OPEN"), std::string::npos);
}

// Marking twice leaves a single "1" in the file. On POSIX, deleting a file depends on its folder's
// permissions, so unmarking still removes the file after it is made read-only.
TEST(APrompt4UpdateTest, MarkerFile) {
  ScratchDir scratch;
  ScopedEnv appDir("ZRUTIL_APPDIR", scratch.path().c_str());
  fs::create_directory(scratch.at("Jobs and Settings"));
  const std::string marker = scratch.at("Jobs and Settings/Updates_prompted.log");
  EXPECT_EQ(isUpdatePrompted(), 0);
  unmarkUpdatePrompted();  // nothing to delete
  markUpdatePrompted();
  markUpdatePrompted();
  EXPECT_EQ(isUpdatePrompted(), 1);
  EXPECT_EQ(readAll(marker), "1");
  chmod(marker.c_str(), 0444);
  unmarkUpdatePrompted();
  EXPECT_EQ(isUpdatePrompted(), 0);
  EXPECT_FALSE(fs::exists(marker));
}

}  // namespace

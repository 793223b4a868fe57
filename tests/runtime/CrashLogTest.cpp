// Crash logs, the desktop log and the detailed-log switch.
#include "zrutil/runtime/CrashLog.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

#include "support/FaultSteps.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

class CrashLogTest : public ::testing::Test {
 protected:
  ScratchDir scratch;
  ScopedEnv appDir{"ZRUTIL_APPDIR", scratch.path().c_str()};
  ScopedEnv lang{"LC_ALL", "C"};
  std::string logs = scratch.at("Jobs and Settings/Logs");
};

TEST_F(CrashLogTest, ProductChoosesTheFileAndMessagesAppend) {
  fs::create_directories(logs);
  const struct {
    int product;
    const char* file;
  } rows[] = {{1, "torvi crash.log"}, {0, "vl crash.log"}, {-5, "torvi crash.log"}};
  for (const auto& row : rows) {
    fs::remove(logs + "/torvi crash.log");
    fs::remove(logs + "/vl crash.log");
    writeCrashLog(row.product, "render stopped: %s %d", "job", 12);
    writeCrashLogNoTime(row.product, "no time %c", '!');
    EXPECT_EQ(fs::exists(logs + "/torvi crash.log"), row.product != 0);
    EXPECT_EQ(fs::exists(logs + "/vl crash.log"), row.product == 0);
    const std::string text = readAll(logs + "/" + row.file);
    // " @ date time \n" with the C locale's short date and the time with seconds.
    EXPECT_TRUE(std::regex_match(
        text, std::regex("render stopped: job 12 @ \\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d \n"
                         "no time !\n")))
        << text;
  }
}

// A failing open or write drops the message whole; the next one is appended as usual.
TEST_F(CrashLogTest, AFailedWriteDropsTheWholeMessage) {
  fs::create_directories(logs);
  writeCrashLogNoTime(1, "kept");
  for (const Fault& f :
       {Fault{FaultOperation::open, 1, EACCES}, Fault{FaultOperation::write, 1, ENOSPC},
        Fault{FaultOperation::write, 1, EIO}}) {
    ArmedFault armed(f);
    writeCrashLogNoTime(1, "a message the full disk loses");
    EXPECT_EQ(readAll(logs + "/torvi crash.log"), "kept\n") << f;
  }
  writeCrashLogNoTime(1, "next");
  EXPECT_EQ(readAll(logs + "/torvi crash.log"), "kept\nnext\n");
}

// Two processes write one crash log at once, and every write of the first fails half-way (a
// disk that fills up within the write): the second's records all stay, whole and in order, and
// the first leaves no part of its own behind.
TEST_F(CrashLogTest, AProcessWhoseWritesFailNeverCutsAnothersRecords) {
  fs::create_directories(logs);
  constexpr int kRecords = 3000;
  const std::string padding(60, '.');
  auto record = [&](int k, int i) {
    char text[100];
    std::snprintf(text, sizeof text, "P%d R%04d %s", k, i, padding.c_str());
    return std::string(text);
  };
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::fflush(nullptr);
  pid_t pids[2];
  for (int k = 0; k < 2; ++k) {
    pids[k] = fork();
    if (pids[k] == 0) {
      close(go[1]);
      char c;
      (void)!read(go[0], &c, 1);  // both start when the pipe closes
      if (k == 0) FaultInjection::arm(FaultOperation::write, 1, ENOSPC, true);
      for (int i = 0; i < kRecords; ++i) writeCrashLogNoTime(1, "%s", record(k, i).c_str());
      _exit(0);
    }
  }
  close(go[0]);
  close(go[1]);
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::istringstream text(readAll(logs + "/torvi crash.log"));
  int next = 0, lost = 0, stray = 0;
  std::string line, firstStray;
  while (std::getline(text, line)) {
    int i = -1;
    if (std::sscanf(line.c_str(), "P1 R%d", &i) == 1 && i >= next && i < kRecords &&
        line == record(1, i)) {
      lost += i - next;
      next = i + 1;
    } else if (stray++ == 0) {
      firstStray = line;
    }
  }
  lost += kRecords - next;
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(stray, 0) << "first: " << firstStray;
}

TEST_F(CrashLogTest, AMissingLogsFolderIsNotCreated) {
  writeCrashLog(1, "lost");
  writeCrashLogNoTime(0, "lost");
  EXPECT_FALSE(fs::exists(logs));
  // Nor is a folder that a symbolic link stands in for written into.
  fs::create_directories(scratch.at("Jobs and Settings"));
  fs::create_directory(scratch.at("elsewhere"));
  fs::create_directory_symlink(scratch.at("elsewhere"), logs);
  writeCrashLog(1, "lost");
  EXPECT_TRUE(fs::is_empty(scratch.at("elsewhere")));
}

TEST_F(CrashLogTest, DesktopLogAppendsUtf8WithBareLineFeeds) {
  const std::string desktop = scratch.at("Desktop");
  ScopedEnv env("XDG_DESKTOP_DIR", desktop.c_str());
  writeLog2Desktop(u"no desktop folder yet");
  EXPECT_FALSE(fs::exists(desktop));
  fs::create_directory(desktop);
  writeLog2Desktop(u"plotter %s: %d", u"Kanal \u00c4", 3);
  writeLog2Desktop(u"second");
  const std::string text = readAll(desktop + "/TorviLog.txt");
  EXPECT_TRUE(std::regex_match(text, std::regex("plotter Kanal \xC3\x84: 3 @ [0-9/]+ [0-9:]+ \n\n"
                                                "second @ [0-9/]+ [0-9:]+ \n\n")))
      << text;
}

TEST_F(CrashLogTest, DetailedLogIsDecidedOncePerProcess) {
  const std::string marker = logs + "/detailedLog.ini";
  fs::create_directories(logs);
  // Each row in a fresh process: the marker's presence at the first call, then flipped.
  for (bool present : {true, false}) {
    if (present) std::ofstream(marker) << "";
    const int answers = inChild([&] {
      const int first = detailedLog();
      if (present) {
        fs::remove(marker);
      } else {
        std::ofstream(marker) << "";
      }
      return first * 10 + detailedLog();
    });
    EXPECT_EQ(answers, present ? 11 : 0) << present;
    fs::remove(marker);
  }
}

}  // namespace

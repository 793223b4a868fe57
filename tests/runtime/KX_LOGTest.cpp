// The shared rolling log: line format, escaped control characters, the system information block,
// rotation and pruning, dropped messages and the report of a missing folder, and several
// processes writing at once (forked children, one of them killed while it holds the log's mutex).
#include "zrutil/runtime/KX_LOG.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/DiagnosticLines.h"
#include "support/FaultSteps.h"
#include "support/ScratchDir.h"
#include "zrutil/platform/os/NamedMutex.h"
#include "zrutil/runtime/CrashLog.h"
#include "zrutil/runtime/KXThread.h"

namespace fs = std::filesystem;

namespace {

void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  if (at != text.size()) lines.push_back(text.substr(at));  // an unterminated tail
  return lines;
}

std::set<std::string> namesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// True when another process can take the log's mutex (retried for a second, since every
// process of this user shares it).
bool logMutexFreeElsewhere() {
  return inChild([] {
           auto& m = zr::platform::NamedMutex::shared("KX_LOG");
           for (int i = 0; i < 100; ++i) {
             if (m.try_lock()) {
               m.unlock();
               return 0;
             }
             usleep(10000);
           }
           return 1;
         }) == 0;
}

const std::string kHeader =
    "Time            | Level | Line | Thread ID | Process ID | Source | Message";

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(temp); }

  std::string logPath() const { return temp + "/kxLog.log"; }
  // The lines after the column header of a log file.
  std::vector<std::string> linesOf(const std::string& path) const {
    std::vector<std::string> lines = splitLines(readAll(path));
    auto header = std::find(lines.begin(), lines.end(), kHeader);
    if (header == lines.end()) return {};
    return std::vector<std::string>(header + 1, lines.end());
  }

  ScratchDir scratch;
  ScopedEnv appDir{"ZRUTIL_APPDIR", scratch.path().c_str()};
  std::string temp = scratch.at("Temp");
};

TEST_F(LogTest, FirstMessageWritesTheBlockThenTheLineAndTheNextAddsOneLine) {
  KX_LOG::KXLogHelper("/src/zrutil/comm/UTSimpleTCP.cpp", 42, 'E')
      .Log("no answer from %s: %d", "cutter", 7);
  const std::string first = readAll(logPath());
  ASSERT_EQ(first.rfind("Hardware information: \r\n  OEM ID: ", 0), 0u) << first;
  for (const char* part :
       {"\r\n  Number of processors: ", "\r\n  Page size: ", "\r\n  Processor type: ",
        "\r\n  Minimum application address: ", "\r\n  Maximum application address: ",
        "\r\n  Active processor mask: ", "\r\n 64 bit build\r\nOS Version is ", "\r\nDrives\r\n"}) {
    EXPECT_NE(first.find(part), std::string::npos) << part;
  }
  EXPECT_TRUE(std::regex_search(first, std::regex("\r\nOS Version is \\d+\\.\\d+ \\(\\d+\\)\r\n")));
  std::vector<std::string> lines = linesOf(logPath());
  ASSERT_EQ(lines.size(), 1u) << first;
  const std::string tail = " | E | 42 | " + std::to_string(gettid()) + " | " +
                           std::to_string(getpid()) +
                           " | UTSimpleTCP.cpp |no answer from cutter: 7";
  EXPECT_TRUE(
      std::regex_match(lines[0].substr(0, 12), std::regex("\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d")));
  EXPECT_EQ(lines[0].substr(12), tail);
  EXPECT_EQ(first.substr(first.size() - 2), "\r\n");

  KX_LOG::KXLogHelper("KXThread.cpp", 9, 'I').Log("started");
  const std::string second = readAll(logPath());
  ASSERT_EQ(second.compare(0, first.size(), first), 0);
  EXPECT_TRUE(std::regex_match(second.substr(first.size()),
                               std::regex("\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d \\| I \\| 9 \\| \\d+ \\| "
                                          "\\d+ \\| KXThread.cpp \\|started\r\n")));
  EXPECT_TRUE(logMutexFreeElsewhere());
}

// A message or a source name holding a line end, or any other control character, stays one
// line: its control characters are written as escapes, so that no text a host logs (a file
// name, a peer's answer) can add a line that looks like another process's.
TEST_F(LogTest, ControlCharactersAreEscapedSoOneMessageIsOneLine) {
  const struct {
    const char* source;
    const char* message;
    const char* written;  // the line from the source on
  } rows[] = {
      {"a.cpp", "job\n12:00:00:000 | E | 1 | 2 | 3 | FAKE |forged",
       "a.cpp |job\\n12:00:00:000 | E | 1 | 2 | 3 | FAKE |forged"},
      {"a.cpp", "cr\r\nlf\r\n", "a.cpp |cr\\r\\nlf\\r\\n"},
      {"a.cpp", "tab\there", "a.cpp |tab\\there"},
      {"a.cpp", "\x1b[31mred\x7f\x01\x1f", "a.cpp |\\x1b[31mred\\x7f\\x01\\x1f"},
      {"a.cpp", "C:\\new\\table.ps caf\xc3\xa9 \\n", "a.cpp |C:\\new\\table.ps caf\xc3\xa9 \\n"},
      {"script\nFAKE", "x", "script\\nFAKE |x"},
  };
  for (const auto& row : rows) {
    fs::remove(logPath());
    KX_LOG::KXLogHelper(row.source, 1, 'I').Log("%s", row.message);
    const std::vector<std::string> lines = linesOf(logPath());
    ASSERT_EQ(lines.size(), 1u) << row.written;
    EXPECT_EQ(lines[0].find_first_of("\r\n"), std::string::npos) << lines[0];
    // The source follows the fifth " | " (after the time, level, line, thread and process).
    size_t at = 0;
    for (int field = 0; field < 5 && at != std::string::npos; ++field) {
      at = lines[0].find(" | ", at);
      if (at != std::string::npos) at += 3;
    }
    ASSERT_NE(at, std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].substr(at), row.written);
  }
  // A NUL that the format itself makes.
  fs::remove(logPath());
  KX_LOG::KXLogHelper("a.cpp", 1, 'I').Log("nul%cbyte", 0);
  const std::vector<std::string> lines = linesOf(logPath());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" | a.cpp |nul\\x00byte"), std::string::npos) << lines[0];
}

// A Temp folder that is missing (or is not a folder) drops every line: the first dropped line
// says so once through the diagnostic sink, not once per line. A line written there again ends
// the loss, so that a later one is told again.
TEST_F(LogTest, AMissingFolderIsReportedOncePerLoss) {
  DiagnosticLines diagnostics;
  const auto missing = [&] { return diagnostics.count(temp + " is missing"); };
  fs::remove_all(temp);
  for (int i = 0; i < 3; ++i) KX_LOG::KXLogHelper("m.cpp", 1, 'E').Log("dropped %d", i);
  EXPECT_EQ(KX_LOG::LastError(), ENOENT);
  EXPECT_EQ(missing(), 1);
  ASSERT_EQ(diagnostics.lines().size(), 1u);
  EXPECT_EQ(
      diagnostics.lines()[0],
      "KX_LOG: " + temp + " is missing; the shared log's lines are dropped until it is a folder");
  EXPECT_TRUE(logMutexFreeElsewhere());

  fs::create_directory(temp);
  KX_LOG::KXLogHelper("m.cpp", 2, 'I').Log("written");
  EXPECT_EQ(KX_LOG::LastError(), 0);
  EXPECT_EQ(missing(), 1);

  fs::remove_all(temp);
  KX_LOG::KXLogHelper("m.cpp", 3, 'E').Log("dropped again");
  KX_LOG::KXLogHelper("m.cpp", 4, 'E').Log("and again");
  EXPECT_EQ(missing(), 2);

  // Another folder (the application directory changed) is a loss of its own; a Temp that is a
  // symbolic link is not a folder the log writes into.
  const std::string other = scratch.at("other");
  fs::create_directories(other);
  fs::create_directory_symlink(scratch.path(), other + "/Temp");
  {
    ScopedEnv otherAppDir("ZRUTIL_APPDIR", other.c_str());
    KX_LOG::KXLogHelper("m.cpp", 5, 'E').Log("into a link");
    KX_LOG::KXLogHelper("m.cpp", 6, 'E').Log("into a link");
    EXPECT_EQ(KX_LOG::LastError(), ENOTDIR);
  }
  EXPECT_EQ(diagnostics.count(other + "/Temp is not a folder"), 1);
  EXPECT_EQ(diagnostics.lines().size(), 3u);
}

// A disk that fails the log's open or its write (half of the line written, then the error)
// drops that line: the file holds no part of it, the mutex is free again, and the next line is
// written whole.
TEST_F(LogTest, AFailedWriteDropsTheWholeLine) {
  KX_LOG::KXLogHelper("a.cpp", 1, 'I').Log("first");
  const std::string before = readAll(logPath());
  for (const Fault& f :
       {Fault{FaultOperation::open, 1, EACCES}, Fault{FaultOperation::write, 1, ENOSPC},
        Fault{FaultOperation::write, 1, EIO}}) {
    {
      ArmedFault armed(f);
      KX_LOG::KXLogHelper("a.cpp", 2, 'E').Log("dropped line %d", 12345);
    }
    EXPECT_EQ(readAll(logPath()), before) << f;
    EXPECT_TRUE(logMutexFreeElsewhere()) << f;
  }
  KX_LOG::KXLogHelper("a.cpp", 3, 'I').Log("after");
  const std::vector<std::string> lines = linesOf(logPath());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("|first"), std::string::npos);
  EXPECT_NE(lines[1].find("|after"), std::string::npos);
}

TEST_F(LogTest, SourceNameIsTheTextAfterTheLastSeparator) {
  const struct {
    const char* file;
    const char* name;
  } rows[] = {
      {"/home/dev/zrutil/host/UTMisc.cpp", "UTMisc.cpp"},
      {"C:\\src\\comm\\UTSimpleTCP.cpp", "UTSimpleTCP.cpp"},
      {"src\\mixed/KXThread.cpp", "KXThread.cpp"},
      {"NoFolder.cpp", "NoFolder.cpp"},
      {"trailing/", ""},
      {nullptr, ""},
  };
  for (const auto& row : rows) {
    fs::remove(logPath());
    KX_LOG::KXLogHelper(row.file, 1, 'I').Log("x");
    std::vector<std::string> lines = linesOf(logPath());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(std::string(" | ") + row.name + " |x"), std::string::npos)
        << (row.file ? row.file : "(null)") << ": " << lines[0];
  }
}

TEST_F(LogTest, TwoMillionBytesAreAppendedToOneMoreRotates) {
  writeAll(logPath(), std::string(2000000, 'a'));
  KX_LOG::KXLogHelper("a.cpp", 1, 'I').Log("appended");
  std::string text = readAll(logPath());
  EXPECT_EQ(text.compare(0, 2000000, std::string(2000000, 'a')), 0);
  EXPECT_TRUE(text.find(" | a.cpp |appended\r\n", 2000000) != std::string::npos);
  EXPECT_EQ(namesIn(temp), std::set<std::string>{"kxLog.log"});

  const std::string full(2000001, 'b');
  writeAll(logPath(), full);
  KX_LOG::KXLogHelper("b.cpp", 2, 'I').Log("after rotation");
  std::set<std::string> names = namesIn(temp);
  ASSERT_EQ(names.size(), 2u);
  names.erase("kxLog.log");
  const std::string rotated = *names.begin();
  EXPECT_TRUE(std::regex_match(rotated, std::regex("kxLog_\\d{8}_\\d{6}\\.log"))) << rotated;
  EXPECT_EQ(readAll(temp + "/" + rotated), full);
  text = readAll(logPath());
  EXPECT_EQ(text.rfind("Hardware information: \r\n", 0), 0u);
  std::vector<std::string> lines = linesOf(logPath());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" | b.cpp |after rotation"), std::string::npos);
}

TEST_F(LogTest, RotationDeletesTheOldestByTheTimeInTheirNames) {
  // Times deliberately out of name order and out of creation order.
  const std::vector<std::string> eleven = {
      "kxLog_20190101_000000.log", "kxLog_20050607_080910.log", "kxLog_20180101_000000.log",
      "kxLog_20050607_080909.log", "kxLog_20170101_000000.log", "kxLog_20160101_000000.log",
      "kxLog_20150101_000000.log", "kxLog_20140101_000000.log", "kxLog_20130101_000000.log",
      "kxLog_20120101_000000.log", "kxLog_20110101_000000.log"};
  std::vector<std::string> tenAndWord(eleven.begin(), eleven.begin() + 10);
  tenAndWord.push_back("kxLog_word.log");
  const struct {
    std::vector<std::string> present;
    std::set<std::string> deleted;
  } rows[] = {
      {eleven, {"kxLog_20050607_080909.log", "kxLog_20050607_080910.log"}},
      {tenAndWord, {"kxLog_20050607_080909.log", "kxLog_20050607_080910.log"}},
  };
  for (const auto& row : rows) {
    fs::remove_all(temp);
    fs::create_directory(temp);
    for (const std::string& name : row.present) writeAll(temp + "/" + name, "old");
    writeAll(temp + "/other.log", "not ours");  // does not begin with kxLog
    writeAll(logPath(), std::string(2000001, 'c'));
    KX_LOG::KXLogHelper("p.cpp", 3, 'I').Log("pruned");
    std::set<std::string> names = namesIn(temp);
    for (const std::string& name : row.present) {
      EXPECT_EQ(names.count(name), row.deleted.count(name) ? 0u : 1u) << name;
    }
    EXPECT_EQ(names.count("other.log"), 1u);
    EXPECT_EQ(names.count("kxLog.log"), 1u);
    // The rotated full log is the newest and stays: 10 rotated files are left.
    const auto rotated = std::count_if(names.begin(), names.end(), [](const std::string& n) {
      return n.rfind("kxLog", 0) == 0 && n != "kxLog.log";
    });
    EXPECT_EQ(rotated, 10);
  }
}

TEST_F(LogTest, RotationIntoATakenNameKeepsBothFiles) {
  // The rotated names of this second and the next two exist already: the full log gets a name
  // with a counter instead of replacing (or losing) anything.
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::vector<std::string> taken;
  for (int s = 0; s < 3; ++s) {
    const std::time_t t = now + s;
    std::tm fields{};
    localtime_r(&t, &fields);
    char name[64];
    std::strftime(name, sizeof name, "kxLog_%Y%m%d_%H%M%S.log", &fields);
    taken.push_back(name);
    writeAll(temp + "/" + name, "earlier rotation");
  }
  const std::string full(2000001, 'd');
  writeAll(logPath(), full);
  KX_LOG::KXLogHelper("r.cpp", 4, 'I').Log("x");
  int fullCopies = 0;
  for (const std::string& name : namesIn(temp)) {
    const std::string text = readAll(temp + "/" + name);
    if (std::find(taken.begin(), taken.end(), name) != taken.end()) {
      EXPECT_EQ(text, "earlier rotation") << name;
    } else if (name != "kxLog.log") {
      EXPECT_TRUE(std::regex_match(name, std::regex("kxLog_\\d{8}_\\d{6}_\\d+\\.log"))) << name;
      fullCopies += text == full;
    }
  }
  EXPECT_EQ(fullCopies, 1);
}

TEST_F(LogTest, UnusableFoldersAndFilesDropTheMessageAndReleaseTheMutex) {
  const std::string elsewhere = scratch.at("elsewhere");
  fs::create_directory(elsewhere);
  const struct {
    const char* what;
    std::function<void()> prepare;
    int error;  // what LastError says
  } rows[] = {
      {"missing Temp folder", [&] { fs::remove_all(temp); }, ENOENT},
      {"Temp is a symbolic link",
       [&] {
         fs::remove_all(temp);
         fs::create_directory_symlink(elsewhere, temp);
       },
       ENOTDIR},
      {"kxLog.log is a symbolic link",
       [&] { fs::create_symlink(elsewhere + "/target.log", logPath()); }, ELOOP},
      {"kxLog.log is a folder", [&] { fs::create_directory(logPath()); }, EISDIR},
  };
  for (const auto& row : rows) {
    fs::remove_all(temp);
    fs::create_directory(temp);
    row.prepare();
    KX_LOG::KXLogHelper("f.cpp", 5, 'E').Log("dropped");
    EXPECT_EQ(KX_LOG::LastError(), row.error) << row.what;
    EXPECT_TRUE(namesIn(elsewhere).empty()) << row.what;
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(logPath()))) << row.what;
    EXPECT_TRUE(logMutexFreeElsewhere()) << row.what;
  }
  fs::remove_all(temp);
  EXPECT_FALSE(fs::exists(temp));  // never created
}

TEST_F(LogTest, AFullFileSystemLeavesNoPartLine) {
  KX_LOG::KXLogHelper("g.cpp", 6, 'I').Log("before");
  const auto before = fs::file_size(logPath());
  // A file size limit just above the log's size: the long line does not fit.
  const int status = inChild([before] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {static_cast<rlim_t>(before + 40), static_cast<rlim_t>(before + 40)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    KX_LOG::KXLogHelper("g.cpp", 7, 'I').Log("%s", std::string(500, 'x').c_str());
    return KX_LOG::LastError() == EFBIG ? 0 : 3;
  });
  ASSERT_EQ(status, 0) << "2: no limit; 3: the failed write was not reported";
  EXPECT_EQ(fs::file_size(logPath()), before);
  KX_LOG::KXLogHelper("g.cpp", 8, 'I').Log("after");
  EXPECT_EQ(KX_LOG::LastError(), 0);
  std::vector<std::string> lines = linesOf(logPath());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find(" | g.cpp |after"), std::string::npos);
  EXPECT_TRUE(logMutexFreeElsewhere());
}

TEST_F(LogTest, NestedLogsWriteTheirOwnSource) {
  auto inner = [] {
    KX_LOG::KXLogHelper("inner.cpp", 2, 'I').Log("inner");
    return "value";
  };
  // The argument is evaluated after the outer KXLogHelper has taken the mutex.
  KX_LOG::KXLogHelper("outer.cpp", 1, 'E').Log("outer %s", inner());
  std::vector<std::string> lines = linesOf(logPath());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(" | I | 2 | "), std::string::npos);
  EXPECT_NE(lines[0].find(" | inner.cpp |inner"), std::string::npos);
  EXPECT_NE(lines[1].find(" | E | 1 | "), std::string::npos);
  EXPECT_NE(lines[1].find(" | outer.cpp |outer value"), std::string::npos);
  // A Log without its KXLogHelper writes nothing and releases nothing.
  KX_LOG::Log("stray");
  EXPECT_EQ(linesOf(logPath()).size(), 2u);
  EXPECT_TRUE(logMutexFreeElsewhere());
}

// A Log whose argument throws never runs: its helper gives the mutex back as the exception
// passes, so that other processes are not held up, and lines after it are written as usual. So
// does a helper that goes without its Log.
TEST_F(LogTest, AHelperWhoseLogNeverRunsReleasesTheMutex) {
  auto fails = []() -> int { throw std::runtime_error("no value"); };
  auto logsThenFails = []() -> int {
    KX_LOG::KXLogHelper("inner.cpp", 2, 'I').Log("inner");
    throw std::runtime_error("no value");
  };
  const struct {
    const char* what;
    std::function<void()> log;
    size_t lines;  // written by the row
  } rows[] = {
      {"argument throws", [&] { KX_LOG::KXLogHelper("a.cpp", 1, 'E').Log("value %d", fails()); },
       0},
      {"argument logs, then throws",
       [&] { KX_LOG::KXLogHelper("a.cpp", 1, 'E').Log("value %d", logsThenFails()); }, 1},
      {"nested helper's argument throws",
       [&] {
         KX_LOG::KXLogHelper("a.cpp", 1, 'E').Log("%d", [&] {
           return KX_LOG::KXLogHelper("b.cpp", 2, 'E').Log("%d", fails()), 1;
         }());
       },
       0},
      {"helper kept without its Log",
       [] {
         const KX_LOG held = KX_LOG::KXLogHelper("a.cpp", 1, 'E');
         (void)held;
         throw std::runtime_error("left early");
       },
       0},
  };
  size_t expected = 0;
  for (const auto& row : rows) {
    EXPECT_THROW(row.log(), std::runtime_error) << row.what;
    EXPECT_TRUE(logMutexFreeElsewhere()) << row.what;
    KX_LOG::KXLogHelper("after.cpp", 3, 'I').Log("after");
    EXPECT_EQ(KX_LOG::LastError(), 0) << row.what;
    expected += row.lines + 1;
    const std::vector<std::string> lines = linesOf(logPath());
    ASSERT_EQ(lines.size(), expected) << row.what;
    EXPECT_NE(lines.back().find(" | after.cpp |after"), std::string::npos) << row.what;
  }
  // A Log without a helper still writes nothing and releases nothing.
  KX_LOG::Log("stray");
  EXPECT_EQ(KX_LOG::LastError(), EINVAL);
  EXPECT_TRUE(logMutexFreeElsewhere());
}

// Lines name files, jobs and hosts: a new log, the one begun by a rotation and a new crash log
// are readable by their owner only, even under a umask that lets everyone read.
TEST_F(LogTest, NewLogFilesAreTheOwnersAlone) {
  const std::string crashLogs = scratch.at("Jobs and Settings/Logs");
  fs::create_directories(crashLogs);
  const mode_t before = umask(0);
  KX_LOG::KXLogHelper("a.cpp", 1, 'I').Log("first");
  const fs::perms created = fs::status(logPath()).permissions();
  writeAll(logPath(), std::string(2000001, 'a'));
  KX_LOG::KXLogHelper("a.cpp", 2, 'I').Log("after rotation");
  const fs::perms rotated = fs::status(logPath()).permissions();
  writeCrashLog(1, "render stopped");
  umask(before);
  const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
  EXPECT_EQ(created, ownerOnly);
  EXPECT_EQ(rotated, ownerOnly);
  EXPECT_EQ(linesOf(logPath()).size(), 1u);
  EXPECT_EQ(fs::status(crashLogs + "/torvi crash.log").permissions(), ownerOnly);
}

TEST_F(LogTest, FourProcessesKeepEveryLineWholeThroughRotations) {
  constexpr int kProcesses = 4, kLines = 5000;
  auto pad = [](int k) { return std::string(280, static_cast<char>('a' + k)); };
  std::vector<pid_t> pids;
  std::fflush(nullptr);
  for (int k = 0; k < kProcesses; ++k) {
    const pid_t pid = fork();
    if (pid == 0) {
      const std::string padding = pad(k);
      for (int i = 0; i < kLines; ++i) {
        KX_LOG::KXLogHelper("/src/worker.cpp", 7, 'I').Log("P%d L%05d %s", k, i, padding.c_str());
      }
      _exit(0);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::map<pid_t, int> indexOf;
  for (int k = 0; k < kProcesses; ++k) indexOf[pids[k]] = k;
  std::vector<std::vector<int>> seen(kProcesses, std::vector<int>(kLines, 0));
  int files = 0;
  for (const std::string& name : namesIn(temp)) {
    ++files;
    const std::string text = readAll(temp + "/" + name);
    ASSERT_EQ(text.rfind("Hardware information: \r\n", 0), 0u) << name;
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n") << name;
    for (const std::string& line : linesOf(temp + "/" + name)) {
      int pid = 0, tid = 0, k = -1, i = -1;
      char time[13] = {};
      ASSERT_EQ(std::sscanf(line.c_str(), "%12c | I | 7 | %d | %d | worker.cpp |P%d L%d", time,
                            &tid, &pid, &k, &i),
                5)
          << name << ": " << line.substr(0, 80);
      ASSERT_TRUE(indexOf.count(pid) && indexOf[pid] == k && tid == pid && i >= 0 && i < kLines)
          << line.substr(0, 80);
      char expected[400];
      std::snprintf(expected, sizeof expected, " | I | 7 | %d | %d | worker.cpp |P%d L%05d %s", pid,
                    pid, k, i, pad(k).c_str());
      ASSERT_EQ(line.substr(12), expected);
      ++seen[k][i];
    }
  }
  EXPECT_GE(files, 3);  // about 6.5 MB went through at least two rotations
  EXPECT_LE(files, 11);
  for (int k = 0; k < kProcesses; ++k) {
    for (int i = 0; i < kLines; ++i) ASSERT_EQ(seen[k][i], 1) << "process " << k << " line " << i;
  }
}

// Forks a process that takes the log's mutex (a KXLogHelper never followed by its Log), then
// runs `then` and waits to be killed. Returns once the mutex is taken, with the process's id and
// what `then` returned in `reported`.
pid_t forkLogHolder(pid_t& reported, const std::function<pid_t()>& then) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  std::fflush(nullptr);
  const pid_t holder = fork();
  if (holder == 0) {
    [[maybe_unused]] const KX_LOG held = KX_LOG::KXLogHelper("holder.cpp", 1, 'E');
    const pid_t value = then();
    (void)!write(ready[1], &value, sizeof value);
    for (;;) pause();
  }
  close(ready[1]);
  if (read(ready[0], &reported, sizeof reported) != static_cast<ssize_t>(sizeof reported)) {
    reported = -1;
  }
  close(ready[0]);
  return holder;
}

TEST_F(LogTest, AProcessKilledBetweenHelperAndLogDoesNotStopTheOthers) {
  pid_t unused = 0;
  const pid_t holder = forkLogHolder(unused, [] { return 0; });
  ASSERT_GT(holder, 0);
  auto& mutex = zr::platform::NamedMutex::shared("KX_LOG");
  const bool free = mutex.try_lock();
  if (free) mutex.unlock();
  EXPECT_FALSE(free);  // the holder has it
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(inChild([] {
              alarm(1);  // the next line is written within a second
              KX_LOG::KXLogHelper("other.cpp", 2, 'I').Log("still logging");
              return KX_LOG::LastError();
            }),
            0);
  KX_LOG::KXLogHelper("self.cpp", 3, 'I').Log("and here");
  std::vector<std::string> lines = linesOf(logPath());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(" | other.cpp |still logging"), std::string::npos);
  EXPECT_NE(lines[1].find(" | self.cpp |and here"), std::string::npos);
}

// The holder of the log's mutex forked a child (without exec) and was then killed: the child,
// still running, holds nothing, and the next line of another process is written at once.
TEST_F(LogTest, AChildOutlivingAKilledHolderHoldsNothing) {
  pid_t child = 0;
  const pid_t holder = forkLogHolder(child, [] {
    const pid_t made = fork();
    if (made == 0) {
      for (;;) pause();
    }
    return made;
  });
  ASSERT_GT(holder, 0);
  ASSERT_GT(child, 0);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  const int status = inChild([] {
    alarm(5);  // a line that waits for the child's life would end here
    KX_LOG::KXLogHelper("other.cpp", 2, 'I').Log("written while the child lives");
    return KX_LOG::LastError();
  });
  kill(child, SIGKILL);
  EXPECT_EQ(status, 0) << "-14: the line waited for the holder's child";
  std::vector<std::string> lines = linesOf(logPath());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" | other.cpp |written while the child lives"), std::string::npos);
}

// A thread deleted (or ending) between KXLogHelper and Log hands the log's mutex over: the other
// threads of its process and other processes write their lines, and a diagnostic line says at
// most once that a holder died (the named mutex tests count it exactly).
TEST_F(LogTest, AThreadDeletedWhileHoldingTheLogStopsNobody) {
  const int status = inChild([] {
    alarm(10);  // a line that waits for the dead thread would end here
    DiagnosticLines diagnostics;
    std::atomic<bool> holding{false};
    auto* t = new KXSimpleThread(
        [](KXThread&, void* p) {
          // Never followed by its Log.
          [[maybe_unused]] const KX_LOG held = KX_LOG::KXLogHelper("thread.cpp", 1, 'I');
          static_cast<std::atomic<bool>*>(p)->store(true);
          for (;;) pause();
          return 0;
        },
        &holding, nullptr, THREAD_PRIORITY_NORMAL);
    t->Resume();
    while (!holding) usleep(1000);
    t->DeleteThread(1);  // logs its end once the thread is gone
    KX_LOG::KXLogHelper("main.cpp", 2, 'I').Log("after the thread");
    if (KX_LOG::LastError() != 0) return 2;
    if (inChild([] {
          KX_LOG::KXLogHelper("child.cpp", 3, 'I').Log("in another process");
          return KX_LOG::LastError();
        }) != 0) {
      return 3;
    }
    // The take-over, and its line, falls to whichever process of the user locks next: another
    // test process may be first.
    return diagnostics.count("its holder died") <= 1 ? 0 : 4;
  });
  EXPECT_EQ(status, 0) << "-14: a line waited for the deleted thread; 4: more than one diagnostic";
  const std::string text = readAll(logPath());
  for (const char* line :
       {"|Delete thread ", "| main.cpp |after the thread", "| child.cpp |in another process"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

TEST(LogSysInfoTest, WriteSysInfoWritesTheBlockToAnOpenFile) {
  char* text = nullptr;
  size_t size = 0;
  FILE* memory = open_memstream(&text, &size);
  ASSERT_NE(memory, nullptr);
  KX_LOG::WriteSysInfo(memory);
  KX_LOG::WriteSysInfo(nullptr);  // nothing, no crash
  std::fclose(memory);
  const std::string block(text, size);
  free(text);
  std::vector<std::string> lines = splitLines(block);
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines.front(), "Hardware information: ");
  EXPECT_EQ(lines.back(), kHeader);
  EXPECT_EQ(block.substr(block.size() - 2), "\r\n");
  const std::regex shapes[] = {std::regex("  OEM ID: \\d+"),
                               std::regex("  Number of processors: [1-9]\\d*"),
                               std::regex("  Page size: [1-9]\\d*"),
                               std::regex("  Processor type: \\d+"),
                               std::regex("  Minimum application address: [0-9a-f]+"),
                               std::regex("  Maximum application address: [0-9a-f]+"),
                               std::regex("  Active processor mask: [1-9]\\d*"),
                               std::regex(" 64 bit build"),
                               std::regex("OS Version is \\d+\\.\\d+ \\(\\d+\\)")};
  for (size_t i = 0; i < std::size(shapes); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i + 1], shapes[i])) << lines[i + 1];
  }
  // Drives: name, available and total bytes per entry, available never above total.
  auto drives = std::find(lines.begin(), lines.end(), "Drives");
  ASSERT_NE(drives, lines.end());
  const long entries = std::distance(drives + 1, lines.end() - 1);
  ASSERT_EQ(entries % 3, 0);
  for (auto it = drives + 1; it != lines.end() - 1; it += 3) {
    EXPECT_EQ(it->rfind("  Name: /", 0), 0u) << *it;
    unsigned long long avail = 0, total = 0;
    ASSERT_EQ(std::sscanf(it[1].c_str(), "  SpaceAvail: %llu", &avail), 1) << it[1];
    ASSERT_EQ(std::sscanf(it[2].c_str(), "  SpaceTotal: %llu", &total), 1) << it[2];
    EXPECT_LE(avail, total);
  }
}

}  // namespace

// Child processes, run with the probe program: the arguments are exactly the parameters, the
// command-line text, the working folder, priorities as nice values, exit codes, waiting with
// and without a limit, killing, copies with their own handles, no zombie and no killed child
// after an early destruction, a child reaped elsewhere, and failures that leave nothing behind.
#include "zrutil/runtime/KXProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "support/ScratchDir.h"

namespace {

using namespace std::chrono_literals;

// Path of the probe program, fixed at build time; every test here reads what the probe reports
// from the file that PROBE_OUT names.
const char* const kProbe = ZRUTIL_PROC_PROBE;

// Splits the report into key and value at the first '='. So "a=b=c" gives key "a" with value
// "b=c", and a line with no '=' becomes a key with an empty value. A key seen twice keeps its last
// value.
std::map<std::string, std::string> report(const std::string& path) {
  std::map<std::string, std::string> fields;
  std::istringstream in(readAll(path));
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    fields[eq == std::string::npos ? line : line.substr(0, eq)] =
        eq == std::string::npos ? "" : line.substr(eq + 1);
  }
  return fields;
}

// Names the open descriptors from /proc/self/fd. It skips the dot entries and the descriptor of
// this directory listing itself, so two snapshots taken around calls that open nothing compare
// equal.
std::set<std::string> openDescriptors() {
  std::set<std::string> fds;
  DIR* dir = opendir("/proc/self/fd");
  const std::string own = std::to_string(dirfd(dir));
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] != '.' && e->d_name != own) fds.insert(e->d_name);
  }
  closedir(dir);
  return fds;
}

// The children of every thread of this process.
std::string childrenOfThisProcess() {
  std::string all;
  // Each thread keeps its own children list, so every task's list is read; an empty concatenation
  // means no thread of this process has a child listed.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    all += readAll(task.path().string() + "/children");
  }
  return all;
}

// 'Z' for a zombie, '\0' when the process is gone.
char stateOf(int pid) {
  // The stat line reads "pid (name) state ...". Searching from the right for ')' copes with a name
  // that contains ')'. For "1234 (probe) Z 1" the ')' sits at index 11 and the state letter at
  // index 13. Text too short to reach the letter gives '\0'.
  const std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
  const size_t paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() ? '\0' : stat[paren + 2];
}

bool canLowerNice() {
  // The attempt runs in a forked child so the test process keeps nice 0. The child answers 0 only
  // when lowering to -10 succeeded.
  return inChild([] { return setpriority(PRIO_PROCESS, 0, -10) == 0 ? 0 : 1; }) == 0;
}

// Each test gets a fresh scratch folder, and the probe writes its report to report.txt there. The
// other probe settings get no value here, and a test sets them with its own ScopedEnv for a
// narrower scope.
class KXProcessThreadTest : public ::testing::Test {
 protected:
  ScratchDir scratch;
  std::string out = scratch.at("report.txt");
  ScopedEnv probeOut{"PROBE_OUT", out.c_str()};
  ScopedEnv probeExit{"PROBE_EXIT", nullptr};
  ScopedEnv probeSleep{"PROBE_SLEEP_MS", nullptr};
  ScopedEnv probeSignal{"PROBE_SIGNAL", nullptr};
  ScopedEnv probeDone{"PROBE_DONE", nullptr};
};

TEST_F(KXProcessThreadTest, ArgumentsAreExactlyTheParametersAndTheCommandLineQuotesThem) {
  KXProcess p{AFilePath(AString::fromUtf8(kProbe))};
  p.AddParameter(u"a b");
  p.AddParameter(u"c");
  // Every piece, the program included, is wrapped in double quotes and followed by one space,
  // which leaves a trailing space at the end of the line.
  EXPECT_EQ(p.GetCommandLine(), u"\"" + AString::fromUtf8(kProbe) + u"\" \"a b\" \"c\" ");

  // Quotes, an empty string, blanks, shell syntax, non-ASCII text and a lone backslash must each
  // arrive as one unchanged argv entry. So argc is 9: the program, the two earlier parameters and
  // these six.
  const AString odd[] = {u"say \"hi\"", u"", u"  ", u"$HOME; rm -rf /", u"\u00FCber", u"\\"};
  for (const AString& a : odd) p.AddParameter(a);
  ASSERT_EQ(p.Start(KXProcess::ePriorityNormal), 1);
  int code = -5;
  ASSERT_EQ(p.Wait(&code), 1);
  EXPECT_EQ(code, 0);

  auto r = report(out);
  EXPECT_EQ(r["argc"], "9");
  EXPECT_EQ(r["arg0"], kProbe);
  EXPECT_EQ(r["arg1"], "a b");
  EXPECT_EQ(r["arg2"], "c");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r["arg" + std::to_string(i + 3)], odd[i].toStdString());
}

TEST_F(KXProcessThreadTest, WorkingFolderDescriptorsAndSignalsOfTheChild) {
  const std::string folder = scratch.at("a folder");
  std::filesystem::create_directory(folder);
  // A descriptor the host opened without close-on-exec, and a blocked signal: neither passes.
  const int leaky = open("/dev/null", O_RDONLY);
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &block, &old);

  KXProcess p{AFilePath(AString::fromUtf8(kProbe))};
  p.SetWorkingDirectory(AFilePath(AString::fromUtf8(folder)));
  ASSERT_EQ(p.Start(KXProcess::ePriorityNormal), 1);
  // The mask is restored and the descriptor closed only after Start. Both conditions have to hold
  // while the child is created for the test to show that neither passes on.
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  close(leaky);
  ASSERT_EQ(p.Wait(nullptr), 1);

  auto r = report(out);
  EXPECT_EQ(r["cwd"], folder);
  EXPECT_EQ(r["fds"], "0,1,2");
  EXPECT_EQ(r["blocked"], "0");

  // Without a working folder, the caller's.
  KXProcess here{AFilePath(AString::fromUtf8(kProbe))};
  ASSERT_EQ(here.Start(KXProcess::ePriorityNormal), 1);
  ASSERT_EQ(here.Wait(nullptr), 1);
  EXPECT_EQ(report(out)["cwd"], std::filesystem::current_path().string());
}

TEST_F(KXProcessThreadTest, PriorityClassesAreNiceValues) {
  const bool privileged = canLowerNice();
  struct Row {
    int priority;
    int nice;
  } rows[] = {{0, 19}, {1, 0}, {2, privileged ? -10 : 0}, {7, 0}};
  for (const Row& row : rows) {
    KXProcess p{AFilePath(AString::fromUtf8(kProbe))};
    ASSERT_EQ(p.Start(static_cast<KXProcess::EProcessPriority>(row.priority)), 1);
    ASSERT_EQ(p.Wait(nullptr), 1);
    EXPECT_EQ(report(out)["nice"], std::to_string(row.nice)) << "priority " << row.priority;
  }
  // getpriority can return -1 as a real value, so errno is cleared first.
  errno = 0;
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), 0);  // caller unchanged
}

TEST_F(KXProcessThreadTest, ExitCodes) {
  struct Row {
    const char* exitStatus;
    const char* signal;
    int code;
  } rows[] = {{"0", nullptr, 0}, {"3", nullptr, 3}, {"255", nullptr, 255}, {"0", "15", 143}};
  for (const Row& row : rows) {
    ScopedEnv status("PROBE_EXIT", row.exitStatus);
    ScopedEnv sig("PROBE_SIGNAL", row.signal);
    KXProcess p{AFilePath(AString::fromUtf8(kProbe))};
    ASSERT_EQ(p.Start(KXProcess::ePriorityNormal), 1);
    int code = -5;
    ASSERT_EQ(p.Wait(20000, &code), 1);
    EXPECT_EQ(code, row.code);
    // The status stays readable.
    code = -5;
    EXPECT_EQ(p.Wait(0, &code), 1);
    EXPECT_EQ(code, row.code);
  }
}

TEST_F(KXProcessThreadTest, WaitTimesOutOnARunningProcessAndKillEndsItWithCodeZero) {
  ScopedEnv sleep("PROBE_SLEEP_MS", "60000");
  KXProcess p{AFilePath(AString::fromUtf8(kProbe))};
  // Before Start every query reports failure or not alive, and Kill and Wait have nothing to act
  // on.
  EXPECT_EQ(p.IsValid(), 0);
  EXPECT_EQ(p.IsAlive(), 0);
  EXPECT_EQ(p.Kill(), 0);
  EXPECT_EQ(p.Wait(0, nullptr), 0);
  ASSERT_EQ(p.Start(KXProcess::ePriorityNormal), 1);
  EXPECT_EQ(p.IsValid(), 1);
  EXPECT_EQ(p.IsAlive(), 1);
  EXPECT_NE(p.GetProcessId(), 0u);
  int code = 42;
  // A zero or short limit on a running child returns 0 and leaves the caller's code untouched,
  // here 42.
  EXPECT_EQ(p.Wait(0, &code), 0);
  EXPECT_EQ(p.Wait(50, &code), 0);
  EXPECT_EQ(code, 42);

  // After Kill, Wait reports code 0 rather than a signal-based code like the 143 seen above.
  EXPECT_EQ(p.Kill(), 1);
  ASSERT_EQ(p.Wait(&code), 1);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(p.IsAlive(), 0);
  p.Kill();  // an ended process: nothing changes
  code = 42;
  EXPECT_EQ(p.Wait(0, &code), 1);
  EXPECT_EQ(code, 0);
}

// Copy-construction and assignment each give the new object a handle of its own. Deleting the
// original therefore leaves both copies able to wait, and each reads the child's exit code 6.
TEST_F(KXProcessThreadTest, CopiesOwnTheirHandlesAndOutliveEachOther) {
  ScopedEnv status("PROBE_EXIT", "6");
  ScopedEnv sleep("PROBE_SLEEP_MS", "200");
  auto* first = new KXProcess{AFilePath(AString::fromUtf8(kProbe))};
  ASSERT_EQ(first->Start(KXProcess::ePriorityNormal), 1);
  KXProcess copy(*first);
  KXProcess assigned{AFilePath(u"/nonexistent")};
  assigned = copy;
  EXPECT_EQ(copy.IsValid(), 1);
  EXPECT_NE(copy.GetProcessHandle(), first->GetProcessHandle());
  EXPECT_NE(assigned.GetProcessHandle(), copy.GetProcessHandle());
  EXPECT_EQ(copy.GetCommandLine(), first->GetCommandLine());
  delete first;

  int code = -1;
  ASSERT_EQ(copy.Wait(&code), 1);
  EXPECT_EQ(code, 6);
  code = -1;
  ASSERT_EQ(assigned.Wait(1000, &code), 1);
  EXPECT_EQ(code, 6);
  // Self-assignment must not release the handle it is about to copy.
  assigned = assigned;
  EXPECT_EQ(assigned.IsValid(), 1);
}

// The child sleeps 300 ms and then writes "done" to the report. It must outlive the object, finish
// its work and then vanish without being left a zombie.
TEST_F(KXProcessThreadTest, DestroyedBeforeItsChildEndsLeavesItRunningAndNoZombie) {
  ScopedEnv sleep("PROBE_SLEEP_MS", "300");
  ScopedEnv done("PROBE_DONE", "1");
  int pid = 0;
  {
    KXProcess p{AFilePath(AString::fromUtf8(kProbe))};
    ASSERT_EQ(p.Start(KXProcess::ePriorityNormal), 1);
    pid = static_cast<int>(p.GetProcessId());
  }
  EXPECT_NE(stateOf(pid), '\0');  // still there
  ASSERT_TRUE(eventually([&] { return readAll(out).find("done\n") != std::string::npos; }));
  EXPECT_TRUE(eventually([&] { return stateOf(pid) == '\0'; })) << "state " << stateOf(pid);

  // One that has ended already is reaped at once.
  ScopedEnv quick("PROBE_SLEEP_MS", nullptr);
  {
    KXProcess p{AFilePath(AString::fromUtf8(kProbe))};
    ASSERT_EQ(p.Start(KXProcess::ePriorityNormal), 1);
    pid = static_cast<int>(p.GetProcessId());
    ASSERT_EQ(p.Wait(nullptr), 1);
    // After Wait the child stays a zombie while the object exists, which keeps its exit code
    // readable. Destruction then reaps it.
    EXPECT_EQ(stateOf(pid), 'Z');  // kept for its exit code while the object lives
  }
  EXPECT_EQ(stateOf(pid), '\0');
}

TEST_F(KXProcessThreadTest, ChildReapedElsewhereEndsWithAnUnknownCode) {
  ScopedEnv status("PROBE_EXIT", "4");
  KXProcess p{AFilePath(AString::fromUtf8(kProbe))};
  ASSERT_EQ(p.Start(KXProcess::ePriorityNormal), 1);
  const pid_t pid = static_cast<pid_t>(p.GetProcessId());
  int raw = 0;
  // Once the host has reaped the child, the object can no longer learn its status. Wait still
  // returns 1, but with kUnknownExitCode.
  ASSERT_EQ(waitpid(pid, &raw, 0), pid);  // a host's own reaping
  int code = 42;
  EXPECT_EQ(p.Wait(&code), 1);
  EXPECT_EQ(code, KXProcess::kUnknownExitCode);
  EXPECT_EQ(p.IsAlive(), 0);
  EXPECT_EQ(p.Kill(), 0);
}

TEST_F(KXProcessThreadTest, FailedStartsReturnZeroAndLeaveNothingBehind) {
  const std::string plain = scratch.at("not-executable");
  // A script without execute permission: it exists and has a shebang but must not start.
  std::ofstream(plain) << "#!/bin/sh\nexit 0\n";
  chmod(plain.c_str(), 0644);
  const std::string missingFolder = scratch.at("no such folder");

  struct Row {
    std::string program, folder;
    AString parameter;
  } rows[] = {
      {scratch.at("missing"), "", u""},
      {plain, "", u""},
      {scratch.path(), "", u""},  // a folder
      {kProbe, missingFolder, u""},
      {kProbe, "", AString(u"nul") + u'\0' + u"inside"},
      {kProbe, "", AString(u'x', KXProcess::kMaxCommandLine)},  // the line gets too long
      {"", "", u""},
  };
  // Taken before the loop, so any descriptor a failed Start left open shows up as a difference
  // after it.
  const std::set<std::string> fdsBefore = openDescriptors();
  for (const Row& row : rows) {
    KXProcess p{AFilePath(AString::fromUtf8(row.program))};
    if (!row.folder.empty()) p.SetWorkingDirectory(AFilePath(AString::fromUtf8(row.folder)));
    if (!row.parameter.IsEmpty()) p.AddParameter(row.parameter);
    EXPECT_EQ(p.Start(KXProcess::ePriorityNormal), 0) << row.program << " in " << row.folder;
    EXPECT_EQ(p.IsValid(), 0);
    EXPECT_EQ(p.Wait(0, nullptr), 0);
    EXPECT_EQ(p.GetProcessId(), 0u);
  }
  EXPECT_EQ(openDescriptors(), fdsBefore);
  // Besides Start returning 0, no failed attempt may leave a child behind, whether it exited early
  // or never ran.
  EXPECT_EQ(childrenOfThisProcess(), "");
}

TEST_F(KXProcessThreadTest, StartingAgainLetsGoOfThePreviousChild) {
  ScopedEnv status("PROBE_EXIT", "2");
  KXProcess p{AFilePath(AString::fromUtf8(kProbe))};
  ASSERT_EQ(p.Start(KXProcess::ePriorityNormal), 1);
  const int first = static_cast<int>(p.GetProcessId());
  // A second Start on the same object replaces the first child. The first must still be reaped
  // eventually, checked below, while Wait now reports the new child's code 2.
  ASSERT_EQ(p.Start(KXProcess::ePriorityIdle), 1);
  EXPECT_NE(static_cast<int>(p.GetProcessId()), first);
  int code = 0;
  ASSERT_EQ(p.Wait(&code), 1);
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(eventually([&] { return stateOf(first) == '\0'; }));
}

TEST_F(KXProcessThreadTest, StartsAndWaitsInAForkedChild) {
  ScopedEnv status("PROBE_EXIT", "11");
  EXPECT_EQ(inChild([] {
              KXProcess p{AFilePath(AString::fromUtf8(kProbe))};
              int code = 0;
              // 100 marks a failed Start or Wait; any other value is the exit code seen inside the
              // forked child.
              return p.Start(KXProcess::ePriorityNormal) && p.Wait(&code) ? code : 100;
            }),
            11);
}

TEST_F(KXProcessThreadTest, CapturedOutputIsReadOnceWithinItsLimits) {
  // Returning the object by value means the capture setting and parameters must survive the move
  // or copy out of the lambda.
  const auto shell = [](const char16_t* script) {
    KXProcess p{AFilePath(u"/bin/sh")};
    p.AddParameter(u"-c");
    p.AddParameter(script);
    p.SetCaptureOutput(1);
    return p;
  };
  {  // To its end; the pipe is the child's standard output and no other descriptor of it.
    KXProcess p{AFilePath(AString::fromUtf8(kProbe))};
    p.SetCaptureOutput(1);
    ASSERT_EQ(p.Start(KXProcess::ePriorityNormal), 1);
    std::string text;
    // ReadOutput returns 1 only when the output reached its end within the size and time limits.
    EXPECT_EQ(p.ReadOutput(text, 100, KXProcess::kInfinite), 1);
    ASSERT_EQ(p.Wait(nullptr), 1);
    EXPECT_EQ(report(out)["fds"], "0,1,2");
    KXProcess echo = shell(u"printf 'one\ntwo'");
    ASSERT_EQ(echo.Start(KXProcess::ePriorityNormal), 1);
    EXPECT_EQ(echo.ReadOutput(text, 100, 5000), 1);
    EXPECT_EQ(text, "one\ntwo");
    // The output is consumed by the first read, so reading it again returns 0.
    EXPECT_EQ(echo.ReadOutput(text, 100, 5000), 0) << "the output is read once";
    ASSERT_EQ(echo.Wait(nullptr), 1);
  }
  {  // Endless output stops at the size limit, and the writer ends when the pipe is closed.
    KXProcess p = shell(u"while :; do echo 1.5; done");
    ASSERT_EQ(p.Start(KXProcess::ePriorityNormal), 1);
    std::string text;
    // Stopping at the limit returns 0 and leaves exactly 1000 bytes. The shell loop then ends with
    // a nonzero code once the pipe is closed.
    EXPECT_EQ(p.ReadOutput(text, 1000, 5000), 0);
    EXPECT_EQ(text.size(), 1000u);
    int code = 0;
    ASSERT_EQ(p.Wait(5000, &code), 1);
    EXPECT_NE(code, 0);
  }
  {  // Output held open past the time limit.
    KXProcess p = shell(u"printf hi; exec sleep 30");
    ASSERT_EQ(p.Start(KXProcess::ePriorityNormal), 1);
    std::string text;
    const auto begin = std::chrono::steady_clock::now();
    // The time limit returns 0 with whatever arrived so far, here "hi", well before the 30 s sleep
    // ends.
    EXPECT_EQ(p.ReadOutput(text, 100, 300), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
    EXPECT_EQ(text, "hi");
    p.Kill();
  }
  KXProcess plain{AFilePath(AString::fromUtf8(kProbe))};  // not captured: shares ours
  ASSERT_EQ(plain.Start(KXProcess::ePriorityNormal), 1);
  std::string text;
  // Output that was never captured has no pipe to read, so ReadOutput returns 0.
  EXPECT_EQ(plain.ReadOutput(text, 100, 100), 0);
  ASSERT_EQ(plain.Wait(nullptr), 1);
}

}  // namespace

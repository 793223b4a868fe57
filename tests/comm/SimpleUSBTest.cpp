// SimpleUSB's transfers against a pseudo-terminal standing in for a device (a character device
// whose other end the test holds): chunked sends, a device that takes nothing, one whose writes
// fail, a silent one and one that answers; opening, refusals and copies.
#include "zrutil/comm/SimpleUSB.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <grp.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/ScratchDir.h"

namespace {

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A pseudo-terminal in raw mode: the device is its slave end, the test holds the master.
class Pty {
 public:
  Pty() {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return;
    m_path = ptsname(m_master);
    // Held open so the terminal keeps its raw settings and the master never sees a hang-up.
    m_slave = open(m_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (m_slave < 0 || tcgetattr(m_slave, &raw) != 0) return;
    cfmakeraw(&raw);
    tcsetattr(m_slave, TCSANOW, &raw);
  }
  ~Pty() {
    closeMaster();
    if (m_slave >= 0) close(m_slave);
  }
  bool ok() const { return m_master >= 0 && m_slave >= 0; }
  const std::string& path() const { return m_path; }
  int master() const { return m_master; }
  /// The device's writes fail from now on (EIO), as those of an unplugged device do.
  void closeMaster() {
    if (m_master >= 0) close(m_master);
    m_master = -1;
  }

 private:
  int m_master = -1;
  int m_slave = -1;
  std::string m_path;
};

// The byte at `i` of the test jobs: a pattern that shows lost, doubled or reordered bytes.
char patternAt(size_t i) {
  return static_cast<char>((i * 7 + i / 251) & 0xFF);
}

std::vector<size_t> g_writes;
void recordWrite(size_t len) {
  g_writes.push_back(len);
}

class SimpleUSBTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_pty.ok()) << "no pseudo-terminal: " << std::strerror(errno);
    zr::detail::UsbTimings fast;
    fast.stallMs = 300;
    fast.failMs = 600;
    fast.retryMs = 20;
    fast.readPauseMs = 50;
    zr::detail::setUsbTimings(fast);
  }
  void TearDown() override {
    zr::detail::setUsbTimings({});
    zr::detail::setUsbWriteHook(nullptr);
  }
  AString devicePath() const { return AString(m_pty.path().c_str()); }

  Pty m_pty;
};

TEST_F(SimpleUSBTest, SendsThreeMiBInChunksOfAtMostOneMiB) {
  const size_t size = 3u << 20;
  std::vector<char> job(size);
  for (size_t i = 0; i < size; ++i) job[i] = patternAt(i);
  // A reader at the device's far end checks every byte.
  std::fflush(nullptr);
  const pid_t reader = fork();
  if (reader == 0) {
    size_t got = 0;
    char buf[65536];
    while (got < size) {
      const ssize_t n = read(m_pty.master(), buf, sizeof buf);
      if (n <= 0) _exit(2);
      for (ssize_t k = 0; k < n; ++k) {
        if (buf[k] != patternAt(got + static_cast<size_t>(k))) _exit(3);
      }
      got += static_cast<size_t>(n);
    }
    _exit(0);
  }
  ASSERT_GT(reader, 0);
  SimpleUSB usb;
  ASSERT_TRUE(usb.OpenPort(devicePath()));
  g_writes.clear();
  zr::detail::setUsbWriteHook(recordWrite);
  EXPECT_EQ(usb.sendToPort(job.data(), size), 3145728ul);
  EXPECT_EQ(usb.getLastError(), 0);
  EXPECT_TRUE(usb.IsOpened());
  EXPECT_GE(g_writes.size(), 3u);
  for (size_t len : g_writes) EXPECT_LE(len, 1u << 20);
  int status = 0;
  ASSERT_EQ(waitpid(reader, &status, 0), reader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "reader status " << status;
}

TEST_F(SimpleUSBTest, DeviceTakingNothingEndsTheSendAfterTheStallTimeAndStaysOpen) {
  std::vector<char> job(1u << 20, 'x');
  SimpleUSB usb;
  ASSERT_TRUE(usb.OpenPort(devicePath()));
  const Clock::time_point start = Clock::now();
  const unsigned long sent = usb.sendToPort(job.data(), job.size());
  const long took = msSince(start);
  EXPECT_GT(sent, 0ul);  // the terminal's buffer took the start
  EXPECT_LT(sent, job.size());
  EXPECT_EQ(usb.getLastError(), ETIMEDOUT);
  EXPECT_TRUE(usb.IsOpened());
  EXPECT_GE(took, 300);
  EXPECT_LT(took, 3000);
}

TEST_F(SimpleUSBTest, FailingWritesEndTheSendAndCloseTheDevice) {
  const struct {
    DWORD writeTimeout;
    long atLeastMs, belowMs;
  } rows[] = {
      {0, 550, 3000},     // the error time
      {150, 140, 550},    // a shorter write time-out
      {5000, 550, 3000},  // a longer one does not extend the error time
  };
  // Opened while the device is there; then it goes.
  SimpleUSB devices[std::size(rows)];
  for (SimpleUSB& usb : devices) ASSERT_TRUE(usb.OpenPort(devicePath()));
  m_pty.closeMaster();
  for (size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(row.writeTimeout);
    SimpleUSB& usb = devices[i];
    usb.setWriteTimeout(row.writeTimeout);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(usb.sendToPort("job", 3), 0ul);
    const long took = msSince(start);
    EXPECT_EQ(usb.getLastError(), EIO);
    EXPECT_FALSE(usb.IsOpened());
    EXPECT_GE(took, row.atLeastMs);
    EXPECT_LT(took, row.belowMs);
  }
}

TEST_F(SimpleUSBTest, ReadsTheAnswerOrReturnsZeroAfterThePauses) {
  const struct {
    const char* answer;  // written to the device before the call; null: silent
    DWORD readTimeout;
    unsigned long waitMs;
    long atLeastMs, belowMs;  // 50 + 100 + 150 + 200 ms of pauses after the wait
  } rows[] = {
      {nullptr, 0, 100, 550, 1500},
      {nullptr, 120, 100, 200, 500},
      {"READY", 0, 0, 0, 200},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.answer ? row.answer : "silent");
    SimpleUSB usb;
    ASSERT_TRUE(usb.OpenPort(devicePath()));
    usb.setReadTimeout(row.readTimeout);
    if (row.answer) {
      ASSERT_EQ(write(m_pty.master(), row.answer, 5), 5);
    }
    char buf[64] = {};
    const Clock::time_point start = Clock::now();
    const unsigned long got = usb.getFromPort(buf, sizeof buf, row.waitMs);
    const long took = msSince(start);
    EXPECT_EQ(std::string(buf, got), row.answer ? row.answer : "");
    EXPECT_EQ(usb.getLastError(), row.answer ? 0 : ETIMEDOUT);
    EXPECT_GE(took, row.atLeastMs);
    EXPECT_LT(took, row.belowMs);
  }
}

TEST_F(SimpleUSBTest, WithoutADeviceNothingMoves) {
  SimpleUSB usb;
  char buf[8];
  EXPECT_EQ(usb.sendToPort("job", 3), 0ul);
  EXPECT_EQ(usb.getLastError(), EBADF);
  EXPECT_EQ(usb.getFromPort(buf, sizeof buf, 0), 0ul);
  EXPECT_EQ(usb.Close(), 1);
  EXPECT_FALSE(usb.IsOpened());
}

TEST_F(SimpleUSBTest, OpenRefusesWhatIsNoDeviceOrNotTheUsers) {
  ScratchDir scratch;
  const std::string file = scratch.at("job.prn");
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  const struct {
    std::string path;
    int error;
  } rows[] = {
      {file, ENODEV},
      {scratch.path(), EISDIR},
      {scratch.at("missing"), ENOENT},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    SimpleUSB usb;
    EXPECT_EQ(usb.OpenPort(AString(row.path.c_str())), nullptr);
    EXPECT_EQ(usb.getLastError(), row.error);
    EXPECT_FALSE(usb.IsOpened());
  }
  // A device of another user, as a printer of the group lp is to a user outside that group.
  // Root opens anything: the child gives its rights up first (the groups may stay where the
  // container does not allow changing them; the device's mode grants them nothing).
  ASSERT_EQ(chmod(m_pty.path().c_str(), 0600), 0);
  const int status = inChild([this] {
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (!nobody) return 77;
      setgroups(0, nullptr);
      setgid(nobody->pw_gid);
      if (setuid(nobody->pw_uid) != 0) return 77;
    } else if (chmod(m_pty.path().c_str(), 0) != 0) {
      return 2;
    }
    SimpleUSB usb;
    return usb.OpenPort(devicePath()) == nullptr && usb.getLastError() == EACCES ? 0 : 1;
  });
  if (status == 77) GTEST_SKIP() << "cannot take the rights of another user";
  EXPECT_EQ(status, 0);
}

TEST_F(SimpleUSBTest, CopiesAndReopeningOwnTheirDescriptors) {
  auto openDescriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
  };
  const auto before = openDescriptors();
  {
    SimpleUSB usb;
    ASSERT_TRUE(usb.OpenPort(devicePath()));
    ASSERT_TRUE(usb.OpenPort(devicePath()));  // the first descriptor is closed, not leaked
    EXPECT_EQ(openDescriptors(), before + 1);
  }
  EXPECT_EQ(openDescriptors(), before);

  auto original = std::make_unique<SimpleUSB>();
  ASSERT_TRUE(original->OpenPort(devicePath()));
  original->setReadTimeout(7);
  SimpleUSB copy(*original);
  SimpleUSB assigned;
  assigned = *original;
  original.reset();  // closes only its own descriptor
  for (SimpleUSB* usb : {&copy, &assigned}) {
    EXPECT_TRUE(usb->IsOpened());
    EXPECT_EQ(usb->getReadTimeout(), 7u);
    EXPECT_EQ(usb->sendToPort("ok", 2), 2ul);
  }
  // The two writes may reach the master side apart: read until both have come.
  char buf[5] = {};
  size_t got = 0;
  for (int tries = 0; got < 4 && tries < 100; ++tries) {
    pollfd p{m_pty.master(), POLLIN, 0};
    if (poll(&p, 1, 100) != 1) continue;
    const ssize_t n = read(m_pty.master(), buf + got, 4 - got);
    if (n > 0) got += static_cast<size_t>(n);
  }
  EXPECT_EQ(got, 4u);
  EXPECT_STREQ(buf, "okok");
}

}  // namespace

// The tool's sendUsb against a pseudo-terminal standing in for a device: files arrive whole and
// in order, and each failure is named in words.
#include "UsbSend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <grp.h>
#include <string>
#include <vector>

#include "Tool.h"
#include "support/ScratchDir.h"

namespace {

// A pseudo-terminal in raw mode; the device is its slave end.
struct Pty {
  // Opens the master and its slave end. If any step fails, `slave` stays -1, which each test
  // checks before going on. Raw mode makes the slave pass bytes through unchanged, with no echo or
  // newline translation, so the reader can compare them exactly.
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    path = ptsname(master);
    slave = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (slave >= 0 && tcgetattr(slave, &raw) == 0) {
      cfmakeraw(&raw);
      tcsetattr(slave, TCSANOW, &raw);
    }
  }
  // Closes only the ends still open; a test may have closed the master itself and set it to -1.
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  int master = -1, slave = -1;
  std::string path;
};

void writeFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}

TEST(UsbSendTest, SendsTheFilesWholeAndInOrder) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  ScratchDir scratch;
  std::string second(300000, '\0');
  // The pattern cycles through 0..252, so the bytes include zeros. Its 300000 bytes need several
  // 64 KiB reads, so a lost, repeated or reordered chunk breaks the comparison.
  for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<char>(i % 253);
  writeFile(scratch.at("a.prn"), "first-");
  writeFile(scratch.at("b.prn"), second);
  const std::string want = "first-" + second;
  // Flushing before the fork keeps the child from inheriting buffered output and printing it a
  // second time.
  std::fflush(nullptr);
  const pid_t reader = fork();
  // The reader runs in its own process so the pseudo-terminal keeps draining while sendUsb writes;
  // otherwise its buffer could fill and the write would block. It exits 2 on end of file or a read
  // error, and 3 on a mismatch.
  if (reader == 0) {
    std::string got;
    char buf[65536];
    while (got.size() < want.size()) {
      const ssize_t n = read(pty.master, buf, sizeof buf);
      if (n <= 0) _exit(2);
      got.append(buf, static_cast<size_t>(n));
    }
    _exit(got == want ? 0 : 3);
  }
  ASSERT_GT(reader, 0);
  EXPECT_EQ(tool::sendUsb("usb:" + pty.path, {scratch.at("a.prn"), scratch.at("b.prn")}),
            tool::kOk);
  int status = 0;
  // The wait comes after sendUsb returns, because the reader ends only once it has every byte.
  ASSERT_EQ(waitpid(reader, &status, 0), reader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "reader status " << status;
}

TEST(UsbSendTest, FailuresAreNamed) {
  ScratchDir scratch;
  writeFile(scratch.at("job.prn"), "job");
  Pty gone;  // a device unplugged in the last row
  ASSERT_GE(gone.slave, 0);
  const struct {
    std::string target;
    std::vector<std::string> files;
    int status;
    std::string message;
  } rows[] = {
      {"usb:" + scratch.at("missing"),
       {scratch.at("job.prn")},
       tool::kFailure,
       "no such device (unplugged or switched off?)"},
      {"usb:" + scratch.at("job.prn"), {scratch.at("job.prn")}, tool::kFailure, "not a device"},
      {"usb:" + gone.path,
       {scratch.at("missing.prn")},
       tool::kFailure,
       "No such file or directory"},
      {"usb:" + gone.path, {}, tool::kUsage, "expected the files to send"},
      {"usb:" + gone.path,
       {scratch.at("job.prn")},
       tool::kFailure,
       "no such device (unplugged or switched off?)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.message);
    // Before the last row the master is closed, so the slave behaves like an unplugged device.
    if (&row == &rows[std::size(rows) - 1]) {
      close(gone.master);
      gone.master = -1;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(tool::sendUsb(row.target, row.files), row.status);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(row.message), std::string::npos) << err;
  }
}

TEST(UsbSendTest, ADeviceTheUserMayNotOpenNamesItsGroup) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  ScratchDir scratch;
  writeFile(scratch.at("job.prn"), "job");
  // With mode 0600 only the owner can open the device; the child then drops the owner's rights as
  // well.
  ASSERT_EQ(chmod(pty.path.c_str(), 0600), 0);
  ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);  // the job stays readable to the child
  struct stat st {};
  ASSERT_EQ(stat(pty.path.c_str(), &st), 0);
  const group* g = getgrgid(st.st_gid);
  // Falls back to "lp" when the group cannot be looked up or is group 0.
  const std::string groupName = g && st.st_gid != 0 ? g->gr_name : "lp";
  const std::string message = "permission denied: add the user to the group " + groupName;
  // Root opens anything: the child takes another user's rights first.
  const int status = inChild([&] {
    // Root ignores file modes, so it switches to "nobody" instead; 77 asks the parent to skip the
    // test.
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (!nobody || setuid(nobody->pw_uid) != 0) return 77;
    } else if (chmod(pty.path.c_str(), 0) != 0) {
      return 2;
    }
    testing::internal::CaptureStderr();
    const int result = tool::sendUsb("usb:" + pty.path, {scratch.at("job.prn")});
    const std::string err = testing::internal::GetCapturedStderr();
    // The whole captured stderr must equal this one line, not merely contain it.
    return result == tool::kFailure && err == "zrutil: " + pty.path + ": " + message + "\n" ? 0 : 1;
  });
  if (status == 77) GTEST_SKIP() << "cannot take the rights of another user";
  EXPECT_EQ(status, 0);
}

}  // namespace

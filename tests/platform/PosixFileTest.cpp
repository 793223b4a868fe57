// Tests of the descriptor layer: refused access modes and folders, and exact transfers that
// complete the partial reads and writes of a pipe.
#include "zrutil/platform/os/PosixFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "support/ScratchDir.h"

using zr::platform::PosixFile;

namespace {

TEST(PosixFile, RefusesUnknownAccessModesAndFolders) {
  ScratchDir scratch;
  const struct {
    std::string path;
    int access;
    bool create;
    int err;
  } rows[] = {
      {scratch.at("f"), 3, true, EINVAL},     {scratch.at("f"), -1, true, EINVAL},
      {scratch.path(), 0, false, EISDIR},     {scratch.path(), 2, false, EISDIR},
      {scratch.at("none"), 0, false, ENOENT},
  };
  for (const auto& r : rows) {
    int fd = 7;
    EXPECT_EQ(PosixFile::open(r.path, r.access, r.create, fd), r.err) << r.path << " " << r.access;
    EXPECT_EQ(fd, -1);
  }
  EXPECT_FALSE(PosixFile::errorText(ENOENT).empty());
  int64_t pos = 0;
  EXPECT_EQ(PosixFile::seek(0, 0, 7, pos), EINVAL);
  EXPECT_EQ(pos, -1);
}

// A pipe moves at most its buffer at a time: both sides must loop until every byte is through.
TEST(PosixFileThreadTest, TransfersCompleteAcrossPartialPipeReadsAndWrites) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const size_t size = size_t{1} << 20;
  std::vector<unsigned char> sent(size), received(size + 16);
  for (size_t i = 0; i < size; ++i) sent[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
  size_t written = 0;
  int writeErr = -1;
  std::thread writer([&] {
    writeErr = PosixFile::writeFully(fds[1], sent.data(), size, written);
    EXPECT_EQ(PosixFile::close(fds[1]), 0);
  });
  size_t read = 0;
  EXPECT_EQ(PosixFile::readFully(fds[0], received.data(), size, read), 0);
  writer.join();
  EXPECT_EQ(writeErr, 0);
  EXPECT_EQ(written, size);
  ASSERT_EQ(read, size);
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), received.begin()));
  // At the end of the data: success with nothing read.
  EXPECT_EQ(PosixFile::readFully(fds[0], received.data(), 16, read), 0);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(PosixFile::close(fds[0]), 0);
  EXPECT_EQ(PosixFile::close(fds[0]), EBADF);
}

}  // namespace

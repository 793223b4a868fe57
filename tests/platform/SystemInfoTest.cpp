// System information: the drive list takes only the fixed disks of a mount table, asking
// nothing of network, FUSE, memory or pseudo file systems (a mount whose daemon never answers
// must not hold the log), one entry per disk.
#include "zrutil/platform/os/SystemInfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ScratchDir.h"

using zr::platform::SystemInfo;

namespace {

// A block device node of this machine, or "" when it has none (a bare container).
std::string someBlockDevice() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev", ec)) {
    struct stat st;
    if (::stat(e.path().c_str(), &st) == 0 && S_ISBLK(st.st_mode)) return e.path().string();
  }
  return "";
}

TEST(SystemInfoTest, DrivesAreTheFixedDisksOnly) {
  const std::string disk = someBlockDevice();
  if (disk.empty()) GTEST_SKIP() << "no block device in /dev";
  ScratchDir scratch;
  const std::string table = scratch.at("mounts");
  std::vector<std::string> dirs;
  for (int i = 0; i < 8; ++i) {
    dirs.push_back(scratch.at("m" + std::to_string(i)));
    std::filesystem::create_directory(dirs.back());
  }
  std::ofstream(table) << disk << " " << dirs[0] << " ext4 rw 0 0\n"
                       << disk << " " << dirs[1] << " ext4 rw 0 0\n"  // the same disk again
                       << "rclone: " << dirs[2] << " fuse.rclone rw 0 0\n"
                       << disk << " " << dirs[3] << " fuseblk rw 0 0\n"
                       << "/dev/null " << dirs[4] << " ext4 rw 0 0\n"
                       << "tmpfs " << dirs[5] << " tmpfs rw 0 0\n"
                       << "server:/export " << dirs[6] << " nfs4 rw 0 0\n"
                       << "overlay " << dirs[7] << " overlay rw 0 0\n";
  const std::vector<SystemInfo::Volume> volumes = SystemInfo::localVolumes(table);
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(volumes[0].mountPoint, dirs[0]);
  EXPECT_GT(volumes[0].total, 0u);
  EXPECT_LE(volumes[0].avail, volumes[0].total);
  EXPECT_TRUE(SystemInfo::localVolumes(scratch.at("no-such-table")).empty());
}

}  // namespace

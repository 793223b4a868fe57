// FileSystem: listings that report links without following them, the copy's refusal to replace
// without leave and its handling of special files, and lexical normalisation.
#include "support/ScratchDir.h"
#include "zrutil/platform/FileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using zr::platform::FileSystem;
namespace fs = std::filesystem;

namespace {

class FileSystemTest : public ::testing::Test {
 protected:
  std::string at(const std::string& rel) const { return scratch.at(rel); }
  ScratchDir scratch;
  const std::string& dir = scratch.path();
  static void write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST_F(FileSystemTest, ListingReportsLinksWithoutFollowingThem) {
  fs::create_directory(at("d"));
  write(at("f"), "x");
  fs::create_directory_symlink(at("d"), at("dl"));
  fs::create_symlink(at("gone"), at("dangling"));
  ASSERT_EQ(mkfifo(at("pipe").c_str(), 0600), 0);
  std::vector<FileSystem::DirEntry> entries;
  ASSERT_EQ(FileSystem::listDirectory(dir, entries), 0);
  std::map<std::string, FileSystem::EntryType> types;
  for (const auto& e : entries) types[e.name] = e.type;
  using T = FileSystem::EntryType;
  EXPECT_EQ(types, (std::map<std::string, T>{{"d", T::Directory},
                                             {"f", T::File},
                                             {"dl", T::Symlink},
                                             {"dangling", T::Symlink},
                                             {"pipe", T::Other}}));
  EXPECT_EQ(FileSystem::listDirectory(at("f"), entries), ENOTDIR);
  EXPECT_TRUE(entries.empty());
}

TEST_F(FileSystemTest, CopyNeverReplacesWithoutLeaveAndRefusesSpecialFiles) {
  write(at("src"), "new");
  write(at("dst"), "old");
  EXPECT_EQ(FileSystem::copyFile(at("src"), at("dst"), false), EEXIST);
  EXPECT_EQ(read(at("dst")), "old");
  EXPECT_EQ(FileSystem::copyFile(at("src"), at("dst"), true), 0);
  EXPECT_EQ(read(at("dst")), "new");
  ASSERT_EQ(mkfifo(at("pipe").c_str(), 0600), 0);  // would block a reader without a writer
  EXPECT_EQ(FileSystem::copyFile(at("pipe"), at("p2"), true), EINVAL);
  EXPECT_EQ(FileSystem::copyFile(at("src"), at("no/such/dir/x"), true), ENOENT);
  // Nothing but the named files is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
}

TEST(FileSystemPathTest, LexicalNormalisation) {
  const std::pair<const char*, const char*> rows[] = {
      {"/", "/"},         {"/a/../..", "/"}, {"/a/./b/", "/a/b/"}, {"///a//b", "/a/b"},
      {"/a/b/.", "/a/b"}, {"a/b", "/a/b"},   {"/a/..b", "/a/..b"},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(FileSystem::normalize(in), out) << in;
  EXPECT_EQ(FileSystem::absolutePath(""), "");
}

}  // namespace

// FileSystem: listings that report links without following them, the copy's refusal to replace
// without leave and its handling of special files, replacements that keep links, modes and
// descriptors, tree walks that stay inside their tree while it changes, and lexical
// normalisation.
#include "support/ScratchDir.h"
#include "zrutil/platform/os/FileSystem.h"

#include <fcntl.h>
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

// A replacement writes `content` through beginReplacement and finishReplacement.
int replaceWith(const std::string& target, const std::string& content) {
  std::string path;
  if (int err = FileSystem::beginReplacement(target, path)) return err;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
  }
  return FileSystem::finishReplacement(target, path, true);
}

// A replacement reaches the file a link names and keeps the link, every hard link and the
// permission bits; a descriptor reached through /proc is written in place, never replaced.
TEST_F(FileSystemTest, ReplacementKeepsLinksModesAndDescriptors) {
  write(at("file"), "old");
  ASSERT_EQ(::chmod(at("file").c_str(), 0640), 0);
  ASSERT_EQ(::symlink("file", at("link").c_str()), 0);
  ASSERT_EQ(::link(at("file").c_str(), at("hard").c_str()), 0);
  EXPECT_EQ(replaceWith(at("link"), "new"), 0);
  struct stat st;
  ASSERT_EQ(::lstat(at("link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read(at("file")), "new");
  EXPECT_EQ(read(at("hard")), "new");
  ASSERT_EQ(::stat(at("file").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // A single name is replaced by a rename: a reader of the old file keeps the old bytes.
  write(at("single"), "old");
  ASSERT_EQ(::chmod(at("single").c_str(), 0604), 0);
  EXPECT_EQ(replaceWith(at("single"), "new"), 0);
  ASSERT_EQ(::stat(at("single").c_str(), &st), 0);
  EXPECT_EQ(read(at("single")), "new");
  EXPECT_EQ(st.st_mode & 0777, 0604u);
  // A dangling link makes the file it names.
  ASSERT_EQ(::symlink("made", at("dangling").c_str()), 0);
  EXPECT_EQ(replaceWith(at("dangling"), "made"), 0);
  EXPECT_EQ(read(at("made")), "made");
  // /dev/fd/N of an open file: written in place, /dev/fd and the file's name untouched.
  write(at("open"), "");
  const int fd = ::open(at("open").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string viaFd = "/dev/fd/" + std::to_string(fd);
  std::string path;
  ASSERT_EQ(FileSystem::beginReplacement(viaFd, path), 0);
  EXPECT_EQ(path, viaFd);
  EXPECT_EQ(FileSystem::finishReplacement(viaFd, path, true), 0);
  ::close(fd);
  EXPECT_EQ(FileSystem::beginReplacement(dir, path), EISDIR);
  // Nothing but the named files is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 7);
}

// What the tree walks' hook does, once: when the walk reaches the entry `trigger`, the folder
// `folder` is renamed away and a link to `outside` is put in its place.
struct Swap {
  std::string trigger, folder, outside;
  bool done = false;
};
Swap swap;

void swapFolderForLink(int, const std::string& name) {
  if (swap.done || name != swap.trigger) return;
  swap.done = true;
  ASSERT_EQ(::rename(swap.folder.c_str(), (swap.folder + ".moved").c_str()), 0);
  ASSERT_EQ(::symlink(swap.outside.c_str(), swap.folder.c_str()), 0);
}

class FileSystemTreeTest : public FileSystemTest {
 protected:
  void SetUp() override { zr::detail::setTreeWalkHook(&swapFolderForLink); }
  void TearDown() override {
    zr::detail::setTreeWalkHook(nullptr);
    swap = Swap();
  }
};

// A folder swapped for a link to a folder outside the tree, either once the walk has listed it
// (its entries are then reached through their parent's path) or before the walk descends.
TEST_F(FileSystemTreeTest, RemoveTreeNeverLeavesTheTreeWhenAFolderBecomesALink) {
  for (const std::string trigger : {"a", "sub"}) {
    SCOPED_TRACE(trigger);
    fs::remove_all(at("tree"));
    fs::remove_all(at("outside"));
    fs::create_directories(at("tree/sub"));
    fs::create_directory(at("outside"));
    for (const char* name : {"a", "b"}) {
      write(at("tree/sub/") + name, "mine");
      write(at("outside/") + name, "keep");
    }
    swap = Swap{trigger, at("tree/sub"), at("outside")};
    (void)FileSystem::removeTree(at("tree"));  // what it removed is checked below
    EXPECT_TRUE(swap.done);
    EXPECT_EQ(read(at("outside/a")), "keep");
    EXPECT_EQ(read(at("outside/b")), "keep");
    EXPECT_FALSE(fs::exists(at("tree/sub")));  // the link itself is gone (not what it names)
  }
}

TEST_F(FileSystemTreeTest, CopyTreeNeverReadsOrWritesThroughALink) {
  for (const std::string trigger : {"a.txt", "sub"}) {
    SCOPED_TRACE(trigger);
    for (const char* d : {"src", "dst", "outside", "victim"}) fs::remove_all(at(d));
    fs::create_directories(at("src/sub"));
    fs::create_directories(at("src/other"));
    fs::create_directory(at("outside"));
    fs::create_directory(at("victim"));
    write(at("src/sub/a.txt"), "mine");
    write(at("src/other/c.txt"), "c");
    write(at("outside/a.txt"), "secret");
    // In the target, a link stands where the copy of "other" goes.
    fs::create_directory(at("dst"));
    fs::create_directory_symlink(at("victim"), at("dst/other"));

    swap = Swap{trigger, at("src/sub"), at("outside")};
    EXPECT_EQ(FileSystem::copyTree(at("src"), at("dst")), 0);
    EXPECT_TRUE(swap.done);
    if (trigger == "sub") {  // swapped before the walk went in: copied as the link it now is
      EXPECT_TRUE(fs::is_symlink(at("dst/sub")));
    } else {  // swapped after it was listed: the file is read from the folder that was listed
      EXPECT_EQ(read(at("dst/sub/a.txt")), "mine");
    }
    EXPECT_TRUE(fs::is_empty(at("victim")));
    EXPECT_EQ(read(at("outside/a.txt")), "secret");
  }
}

TEST_F(FileSystemTest, RemoveTreeUnprotectsFoldersAndKeepsWhatLinksName) {
  fs::create_directories(at("tree/locked"));
  write(at("tree/locked/f"), "f");
  write(at("keep"), "k");
  ASSERT_EQ(chmod(at("keep").c_str(), 0444), 0);
  fs::create_symlink(at("keep"), at("tree/locked/link"));
  ASSERT_EQ(chmod(at("tree/locked").c_str(), 0555), 0);
  EXPECT_EQ(FileSystem::removeTree(at("tree")), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(at("tree"))));
  struct stat st;
  ASSERT_EQ(stat(at("keep").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_EQ(FileSystem::removeTree(at("tree")), ENOENT);
}

TEST_F(FileSystemTest, PrivateFoldersAreMadeWithEveryMissingParent) {
  const std::string deep = scratch.at("a/b/c");
  ASSERT_EQ(FileSystem::makePrivateDirectory(deep), ENOENT);  // without parents
  ASSERT_EQ(FileSystem::makePrivateDirectory(deep, true), 0);
  for (const char* level : {"a", "a/b", "a/b/c"}) {
    struct stat st {};
    ASSERT_EQ(stat(scratch.at(level).c_str(), &st), 0) << level;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << level;
    EXPECT_TRUE(FileSystem::isPrivateDirectory(scratch.at(level))) << level;
  }
  EXPECT_EQ(FileSystem::makePrivateDirectory(deep, true), 0);  // already there
  std::ofstream(scratch.at("file")) << "x";
  EXPECT_EQ(FileSystem::makePrivateDirectory(scratch.at("file/sub"), true), ENOTDIR);

  // A link to a private folder, and a folder others may write, are not private.
  ASSERT_EQ(symlink(deep.c_str(), scratch.at("link").c_str()), 0);
  EXPECT_FALSE(FileSystem::isPrivateDirectory(scratch.at("link")));
  ASSERT_EQ(chmod(scratch.at("a/b").c_str(), 0770), 0);
  EXPECT_FALSE(FileSystem::isPrivateDirectory(scratch.at("a/b")));
  EXPECT_FALSE(FileSystem::isPrivateDirectory(scratch.at("missing")));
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

// AFilePath::List: the entries of a folder by name, with and without sub-folders; files, missing
// paths and unreadable folders give 0 and an emptied array (also when run as root); links are
// never followed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ScratchDir.h"
#include "zrutil/archive/AFilePath.h"
#include "zrutil/collections/AStringArray.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder holding "file.txt", the sub-folder "sub" (with a file inside) and the link
// "link" to "sub"; removed afterwards.
class AFilePathListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.path();
    std::ofstream(dir_ / "file.txt") << "x";
    fs::create_directory(dir_ / "sub");
    std::ofstream(dir_ / "sub" / "inner.txt") << "y";
    fs::create_directory_symlink("sub", dir_ / "link");
  }

  static AFilePath pathOf(const fs::path& p) { return AFilePath(AString(p.string().c_str())); }
  static std::vector<std::string> sorted(const AStringArray& names) {
    std::vector<std::string> out;
    for (int i = 0; i < names.GetSize(); ++i) out.push_back(AString::ToUtf8(names.GetAt(i)));
    std::sort(out.begin(), out.end());
    return out;
  }
  static AStringArray stale() {
    AStringArray a;
    a.Add(u"stale");
    return a;
  }

  ScratchDir scratch_;
  fs::path dir_;
};

using Names = std::vector<std::string>;

TEST_F(AFilePathListTest, SubFoldersOnlyWhenAsked) {
  struct Row {
    int includeDirectories;
    Names expected;
  };
  // The link is reported as a link, not a folder: it stays in the listing either way.
  const Row rows[] = {{0, {"file.txt", "link"}},
                      {1, {"file.txt", "link", "sub"}},
                      {7, {"file.txt", "link", "sub"}}};
  for (const Row& row : rows) {
    AStringArray names = stale();
    EXPECT_EQ(pathOf(dir_).List(names, row.includeDirectories), 1);
    EXPECT_EQ(sorted(names), row.expected) << "includeDirectories " << row.includeDirectories;
  }
}

TEST_F(AFilePathListTest, NamesComeInTheFileSystemsOrder) {
  AStringArray names;
  ASSERT_EQ(pathOf(dir_).List(names, 1), 1);
  Names listed;
  for (const auto& entry : fs::directory_iterator(dir_))
    listed.push_back(entry.path().filename().string());
  Names got;
  for (int i = 0; i < names.GetSize(); ++i) got.push_back(AString::ToUtf8(names.GetAt(i)));
  EXPECT_EQ(got, listed);
}

TEST_F(AFilePathListTest, NotAListableFolderGivesZeroAndAnEmptyArray) {
  const fs::path paths[] = {dir_ / "file.txt", dir_ / "missing", dir_ / "file.txt" / "x"};
  for (const fs::path& p : paths) {
    AStringArray names = stale();
    EXPECT_EQ(pathOf(p).List(names, 1), 0) << p;
    EXPECT_TRUE(names.IsEmpty()) << p;
  }
  AStringArray names = stale();
  EXPECT_EQ(AFilePath(u"").List(names, 1), 0);
  EXPECT_TRUE(names.IsEmpty());
}

TEST_F(AFilePathListTest, AnEmptyFolderAndALinkToAFolderAreListed) {
  fs::create_directory(dir_ / "empty");
  AStringArray names = stale();
  EXPECT_EQ(pathOf(dir_ / "empty").List(names, 1), 1);
  EXPECT_TRUE(names.IsEmpty());
  EXPECT_EQ(pathOf(dir_ / "link").List(names, 0), 1);  // the path itself may be a link
  EXPECT_EQ(sorted(names), Names{"inner.txt"});
}

// Root reads every folder, so under root the listing runs in a child process that has become
// the user "nobody"; the scratch folder is opened to others, so that only "sub" is closed to it.
TEST_F(AFilePathListTest, AnUnreadableFolderGivesZero) {
  fs::permissions(dir_ / "sub", fs::perms::none);
  const auto listsNothing = [this] {
    AStringArray names = stale();
    return pathOf(dir_ / "sub").List(names, 1) == 0 && names.IsEmpty();
  };
  if (geteuid() != 0) {
    EXPECT_TRUE(listsNothing());
    return;
  }
  fs::permissions(dir_, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  EXPECT_EXIT(
      {
        constexpr uid_t kNobody = 65534;
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) std::_Exit(2);
        AStringArray names;
        if (pathOf(dir_).List(names, 1) != 1) std::_Exit(3);  // its parent is readable
        std::_Exit(listsNothing() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

// AFilePath: text operations, comparison, folder creation, the library's folders, temporary
// files, link resolution, and copying of files and trees (answers scripted).
#include "support/FaultSteps.h"
#include "support/ScratchDir.h"
#include "zrutil/archive/AFilePath.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "zrutil/archive/AFile.h"
#include "zrutil/collections/AStringArray.h"
#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/os/Library.h"
#include "zrutil/platform/seams/ScriptedMessageBoxPresenter.h"

using zr::platform::FileSystem;
using zr::platform::MessageBoxPresenter;
using zr::platform::ScriptedMessageBoxPresenter;
namespace fs = std::filesystem;

namespace {

AString U(const std::string& s) {
  return AString(s.c_str());
}
std::string N(const AString& s) {
  return AString::ToUtf8(s);
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// is complete before the next line reads it. Binary mode writes the bytes unchanged.
void writeFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// A fresh folder per test (mkdtemp), removed afterwards; `dir` is its canonical path.
class AFilePathFs : public ::testing::Test {
 protected:
  // Tests address every file through at, so the paths they build match the canonical scratch
  // folder that path values are compared against.
  std::string at(const std::string& rel) const { return scratch.at(rel); }
  ScratchDir scratch;
  // This reference binds to scratch, so it must stay declared after scratch: members are
  // initialised in declaration order.
  const std::string& dir = scratch.path();
};

// Installs a scripted presenter for the test's lifetime.
class AFilePathCopy : public AFilePathFs {
 protected:
  // The base SetUp runs first so the scratch folder exists. install hands back the presenter it
  // replaces, and that presenter is kept for TearDown.
  void SetUp() override {
    AFilePathFs::SetUp();
    previous_ = MessageBoxPresenter::install(script);
  }
  void TearDown() override {
    // Putting back the previous presenter before the base teardown means later tests never see
    // this test's script.
    MessageBoxPresenter::install(previous_);
    AFilePathFs::TearDown();
  }
  // Tests queue answers on the script and read back its recorded calls, each with the box text and
  // style.
  std::shared_ptr<ScriptedMessageBoxPresenter> script =
      std::make_shared<ScriptedMessageBoxPresenter>();

 private:
  std::shared_ptr<MessageBoxPresenter> previous_;
};

TEST(AFilePathTest, TextIsKeptAsGivenByEveryForm) {
  // Each form tried here (construction from char16_t text, AString or CString, and assignment of
  // AString or CString) keeps the text verbatim. This includes the empty text, a bare drive-like
  // "D:" and a relative path, so no normalisation happens at this stage.
  for (const char16_t* text : {u"", u"D", u"D:", u"/a/b/", u"rel/x"}) {
    SCOPED_TRACE(N(text));
    EXPECT_EQ(AString(AFilePath(text)), AString(text));
    EXPECT_EQ(static_cast<const AString&>(AFilePath(AString(text))), AString(text));
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(AFilePath(CString(text)))), text);
    AFilePath p(u"/other");
    p = AString(text);
    EXPECT_EQ(static_cast<const AString&>(p), AString(text));
    p = CString(text);
    EXPECT_EQ(static_cast<const AString&>(p), AString(text));
  }
  // A null char16_t pointer gives an empty path rather than failing.
  AFilePath null(static_cast<const char16_t*>(nullptr));
  EXPECT_TRUE(static_cast<const AString&>(null).IsEmpty());
}

// GetFullPath folds ".", ".." and repeated separators lexically, and prefixes relative paths with
// the current directory. ".." never climbs above "/", and a trailing separator survives when given
// ("//a//" gives "/a/"). Empty stays empty.
TEST(AFilePathTest, FullPathIsAbsoluteAndLexicallyNormal) {
  char16_t cwd[4096];
  ASSERT_GT(AFilePath::getCurrentDirectory(4096, cwd), 0);
  AString here(cwd);
  const struct {
    const char16_t* path;
    AString full;
  } rows[] = {
      {u"/a/./b//c/../d", u"/a/b/d"},
      {u"/../..", u"/"},
      {u"/a/b/", u"/a/b/"},
      {u"//a//", u"/a/"},
      {u"", u""},
      {u"x/y", here + u"/x/y"},
      {u".", here},
      {u"/a/b/..", u"/a"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(AFilePath(row.path).GetFullPath(), row.full) << N(row.path);
  // Assigning or appending a path to a string uses its full form. "/p/../q" becomes "/q", then
  // "/r/." adds "/r", giving "/q/r".
  AString viaString;
  viaString = AFilePath(u"/p/../q");  // a path gives its full form to a string
  viaString += AFilePath(u"/r/.");
  EXPECT_EQ(viaString, AString(u"/q/r"));
}

TEST(AFilePathTest, EqualityIgnoresCaseOrderDoesNot) {
  // == and != compare full forms without case, so "/a/b/../c" equals "/A/C". Both return int,
  // hence the checks against 0.
  EXPECT_TRUE(AFilePath(u"/x") == AFilePath(u"/X"));
  EXPECT_EQ(AFilePath(u"/x") != AFilePath(u"/X"), 0);
  EXPECT_TRUE(AFilePath(u"/a/b/../c") == AFilePath(u"/A/C"));
  EXPECT_TRUE(AFilePath(u"/a/c") == u"/a/./c");
  EXPECT_NE(AFilePath(u"/a") != AString(u"/b"), 0);
  EXPECT_FALSE(AFilePath(u"/a") == AFilePath(u"/b"));
  // < keeps case: "/X" sorts before "/x" because 'X' is 0x58 and 'x' is 0x78. A path is never less
  // than itself.
  EXPECT_NE(AFilePath(u"/X") < AFilePath(u"/x"), 0);
  EXPECT_EQ(AFilePath(u"/x") < AFilePath(u"/X"), 0);
  EXPECT_EQ(AFilePath(u"/x") < AFilePath(u"/x"), 0);
}

// The name is the text after the last separator, and it is empty when the path ends in one. The
// extension starts at the name's last dot, so "/dir.v2/file" has none. stripExtension returns 1
// only when it removed something.
TEST(AFilePathTest, PartsOfAPath) {
  const struct {
    const char16_t* path;
    const char16_t* name;
    const char16_t* ext;
    const char16_t* stripped;
    int stripResult;
    const char16_t* parent;
  } rows[] = {
      {u"/dir.v2/file", u"file", u"", u"/dir.v2/file", 1, u"/dir.v2"},
      {u"/a/b.txt", u"b.txt", u".txt", u"/a/b", 1, u"/a"},
      {u"/a/b/", u"", u"", u"/a/b/", 0, u"/a"},
      {u"/a", u"a", u"", u"/a", 0, u"/"},
      {u"/", u"", u"", u"/", 0, u"/"},
      {u"/a//b", u"b", u"", u"/a//b", 0, u"/a"},
      {u"file.tar.gz", u"file.tar.gz", u".gz", u"file.tar", 1, u"file.tar.gz"},
      {u"", u"", u"", u"", 0, u""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(N(row.path));
    AFilePath p(row.path);
    AString name, ext;
    p.getFileName(name);
    p.getExtension(ext);
    EXPECT_EQ(name, AString(row.name));
    EXPECT_EQ(ext, AString(row.ext));
    AFilePath stripped(row.path);
    EXPECT_EQ(stripped.stripExtension(), row.stripResult);
    EXPECT_EQ(static_cast<const AString&>(stripped), AString(row.stripped));
    AFilePath parent(row.path);
    // Decrement drops the last component and any trailing separators, so "/a/b/" goes to "/a" and
    // "/a//b" also to "/a". "/" stays "/", and text with no separator ("file.tar.gz", "") is left
    // unchanged.
    parent--;
    EXPECT_EQ(static_cast<const AString&>(parent), AString(row.parent));
  }
}

TEST(AFilePathTest, ChangeExtensionAndSetFileName) {
  const struct {
    const char16_t* path;
    const char16_t* ext;
    const char16_t* changed;
  } extRows[] = {{u"/a/b.txt", u".bak", u"/a/b.bak"},
                 {u"/dir.v2/file", u".bak", u"/dir.v2/file.bak"},
                 {u"b.txt", u".bak", u"b.bak"},
                 {u"/a/b.tar.gz", u"", u"/a/b.tar"}};
  // changeExtension swaps the final extension or appends one when there is none. An empty
  // extension only removes ".gz" from "b.tar.gz", leaving "/a/b.tar".
  for (const auto& row : extRows) {
    AFilePath p(row.path);
    p.changeExtension(row.ext);
    EXPECT_EQ(static_cast<const AString&>(p), AString(row.changed)) << N(row.path);
  }
  const struct {
    const char16_t* path;
    const char16_t* name;
    const char16_t* result;
  } nameRows[] = {{u"/a/b.txt", u"c.doc", u"/a/c.doc"},
                  {u"/a/b/", u"x", u"/a/x"},
                  {u"/a", u"x", u"/x"},
                  {u"plain", u"x", u"x"}};
  // setFileName replaces the last non-empty component, so "/a/b/" becomes "/a/x" and loses its
  // trailing separator. Text with no separator is replaced whole.
  for (const auto& row : nameRows) {
    AFilePath p(row.path);
    p.setFileName(row.name);
    EXPECT_EQ(static_cast<const AString&>(p), AString(row.result)) << N(row.path);
  }
}

TEST(AFilePathTest, ReplaceFileInvalidChars) {
  EXPECT_EQ(AFilePath::ReplaceFileInvalidChars(u"a\\b/c<d>e|f\"g:h?i*j", '_'),
            AString(u"a_b_c_d_e_f_g_h_i_j"));
  EXPECT_EQ(UtilReplaceFileInvalidChars(u"ok name.txt", '-'), AString(u"ok name.txt"));
  // The char '\xE9' arrives as U+00E9, so the replacement byte is taken as an unsigned Latin-1
  // value.
  EXPECT_EQ(UtilReplaceFileInvalidChars(u"x:y", '\xE9'), AString(u"x\u00E9y"));
}

TEST(AFilePathTest, GetFileNameWTakesLastComponentOfFullForm) {
  char16_t name[AFilePath::kNameBufferSize];
  // The name comes from the full form: "/a/b/../d/" normalises to "/d/" and yields "d". The return
  // is 1 when a name was written.
  EXPECT_EQ(getFileNameW(AFilePath(u"/a/b/c.txt"), name), 1);
  EXPECT_EQ(std::u16string(name), u"c.txt");
  EXPECT_EQ(getFileNameW(AFilePath(u"/a/b/../d/"), name), 1);
  EXPECT_EQ(std::u16string(name), u"d");
  // For "/" there is no component, so the call returns 0 and the 'z' sentinel shows the buffer was
  // left untouched.
  name[0] = u'z';
  EXPECT_EQ(getFileNameW(AFilePath(u"/"), name), 0);
  EXPECT_EQ(name[0], u'z');
}

TEST(AFilePathTest, ApplicationFoldersFromEnvironmentOrModule) {
  {
    // With ZRUTIL_APPDIR set, both the default constructor and GetExecutableDir give its value
    // without the trailing separator.
    ScopedEnv env("ZRUTIL_APPDIR", "/opt/signs/");
    EXPECT_EQ(static_cast<const AString&>(AFilePath()), AString(u"/opt/signs"));
    AFilePath p(u"");
    EXPECT_EQ(static_cast<const AString&>(p.GetExecutableDir()), AString(u"/opt/signs"));
  }
  // With the variable cleared, the folders come from the loaded module that holds
  // ZRGetLibraryVersion. dladdr names that module and canonical resolves links in its path, so the
  // executable folder is its parent and the application folder is one level higher.
  ScopedEnv env("ZRUTIL_APPDIR", nullptr);
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&ZRGetLibraryVersion), &info), 0);
  fs::path module = fs::canonical(info.dli_fname);
  AFilePath exeDir(u""), appDir(u"");
  exeDir.GetExecutableDir();
  appDir.GetApplDir();
  EXPECT_EQ(N(exeDir), module.parent_path().string());
  EXPECT_EQ(N(appDir), module.parent_path().parent_path().string());
}

TEST_F(AFilePathFs, AppendingCreatesTheOneMissingFolder) {
  // += creates the missing parent folder, but never the appended name itself.
  AFilePath p(U(at("missing")));
  p += u"x";
  EXPECT_EQ(N(p), at("missing/x"));
  EXPECT_TRUE(fs::is_directory(at("missing")));
  EXPECT_FALSE(fs::exists(at("missing/x")));

  // Folder creation is a single mkdir of the parent, so it fails when m1 is also missing. The
  // appended text is still produced and nothing is created.
  AFilePath deep(U(at("m1/m2/")));  // two levels missing: only one is tried, and fails
  deep += AString(u"y");
  EXPECT_EQ(N(deep), at("m1/m2/y"));
  EXPECT_FALSE(fs::exists(at("m1")));

  // GetRuntimeDataFolder creates the application folder but only names "Jobs and Settings" without
  // creating it.
  ScopedEnv env("ZRUTIL_APPDIR", at("app").c_str());
  AFilePath data(u"");
  data.GetRuntimeDataFolder();
  EXPECT_EQ(N(data), at("app/Jobs and Settings"));
  EXPECT_TRUE(fs::is_directory(at("app")));
  EXPECT_FALSE(fs::exists(at("app/Jobs and Settings")));
}

TEST_F(AFilePathFs, MultiCreateDirectory) {
  writeFile(at("file"), "x");
  const struct {
    std::string path;
    int result;
  } rows[] = {
      {at("a/b/c"), 1}, {at("a/b/c"), 0},     // nested; existing yields 0
      {at("d//e/"), 1}, {at("file/sub"), 0},  // separators folded; below a file fails
      {"", 0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(multiCreateDirectory(U(row.path)), row.result) << row.path;
    // A 1 result must leave a real folder, even for "d//e/" with doubled and trailing separators.
    if (row.result) {
      EXPECT_TRUE(fs::is_directory(row.path)) << row.path;
    }
  }
  EXPECT_EQ(multiCreateDirectory(nullptr), 0);
}

TEST_F(AFilePathFs, QueriesFollowLinksToFolders) {
  fs::create_directory(at("d"));
  writeFile(at("f"), "x");
  fs::create_directory_symlink(at("d"), at("dl"));
  fs::create_symlink(at("gone"), at("dangling"));
  // isDirectory and exists follow symlinks: a link to a folder is a folder, and a dangling link
  // does not exist.
  EXPECT_TRUE(AFilePath(U(at("d"))).isDirectory());
  EXPECT_TRUE(AFilePath(U(at("dl"))).isDirectory());
  EXPECT_FALSE(AFilePath(U(at("f"))).isDirectory());
  EXPECT_TRUE(AFilePath(U(at("f"))).exists());
  EXPECT_FALSE(AFilePath(U(at("dangling"))).exists());
  // isValid is false when the parent folder is missing and true when only the last component is
  // new.
  EXPECT_TRUE(AFilePath(U(at("nothing/here"))).isValid() == 0);
  EXPECT_TRUE(AFilePath(U(at("d/new"))).isValid());
  EXPECT_TRUE(AFilePath(u"/etc").isValid());
}

TEST_F(AFilePathFs, MakeTempPathCreatesPrivateUniqueFiles) {
  // The TMPDIR folder is two levels deep and absent, and makeTempPath creates it.
  ScopedEnv env("TMPDIR", at("t1/t2").c_str());  // missing: created
  std::set<std::string> names;
  for (int i = 0; i < 3; ++i) {
    AFilePath p(u"");
    ASSERT_EQ(p.makeTempPath(), 1);
    std::string path = N(p);
    EXPECT_EQ(fs::path(path).parent_path().string(), at("t1/t2"));
    std::string name = fs::path(path).filename().string();
    // Names are "_vl", at least one uppercase hex digit, then ".tmp". The size check (3 + 4 <
    // size) guarantees the digit run is non-empty.
    EXPECT_EQ(name.substr(0, 3), "_vl");
    ASSERT_GT(name.size(), 7u);
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    // Scanning from index 3 must first stop at the '.' of ".tmp", proving every character between
    // is a hex digit.
    EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF", 3), name.size() - 4) << name;
    struct stat st;
    // lstat rather than stat proves the entry is itself a regular file, not a link to one. It must
    // be created empty with mode 0600, and the three calls must give three distinct paths.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    names.insert(path);
  }
  EXPECT_EQ(names.size(), 3u);
}

TEST_F(AFilePathFs, MakeTempPathFailsInAFileNotAFolder) {
  writeFile(at("plain"), "x");
  ScopedEnv env("TMPDIR", at("plain").c_str());
  // On failure makeTempPath returns 0 and keeps the earlier path text.
  AFilePath p(u"/unchanged");
  EXPECT_EQ(p.makeTempPath(), 0);
  EXPECT_EQ(N(p), "/unchanged");
}

TEST_F(AFilePathFs, ResolveShortcut) {
  fs::create_directory(at("d"));
  writeFile(at("d/target.txt"), "x");
  // The link texts are relative, so resolution is against each link's own folder. "chain" goes
  // through "rel" and ends at the same absolute target. Success returns 0.
  fs::create_symlink("d/target.txt", at("rel"));
  fs::create_symlink("rel", at("chain"));
  fs::create_symlink(at("gone"), at("dangling"));
  char16_t target[AFilePath::kShortcutTargetSize];
  EXPECT_EQ(ResolveShortcut(U(at("rel")), target), 0);
  EXPECT_EQ(N(target), at("d/target.txt"));
  EXPECT_EQ(ResolveShortcut(U(at("chain")), target), 0);
  EXPECT_EQ(N(target), at("d/target.txt"));
  // A regular file, a dangling link or an absent path returns non-zero and writes an empty string,
  // which the 'z' sentinel detects.
  for (const std::string& notALink : {at("d/target.txt"), at("dangling"), at("absent")}) {
    target[0] = u'z';
    EXPECT_NE(ResolveShortcut(U(notALink), target), 0) << notALink;
    EXPECT_EQ(target[0], 0) << notALink;
  }
  // For a regular file the specific value is EINVAL.
  EXPECT_EQ(ResolveShortcut(U(at("d/target.txt")), target), EINVAL);
}

// The working directory is process-wide, so the saved folder is restored at the end for the tests
// that follow.
TEST_F(AFilePathFs, CurrentDirectory) {
  char16_t saved[4096];
  ASSERT_GT(AFilePath::getCurrentDirectory(4096, saved), 0);
  ASSERT_EQ(AFilePath::setCurrentDirectory(U(dir)), 1);
  char16_t buffer[4096];
  // The returned length excludes the terminator and equals the folder's length in UTF-16 units.
  int length = AFilePath::getCurrentDirectory(4096, buffer);
  EXPECT_EQ(N(buffer), dir);
  EXPECT_EQ(length, static_cast<int>(U(dir).GetLength()));
  buffer[0] = u'z';
  // When the buffer is too small (3 units here), the call returns the size needed including the
  // terminator, length + 1, and writes nothing.
  EXPECT_EQ(AFilePath::getCurrentDirectory(3, buffer), length + 1);  // too small: size needed
  EXPECT_EQ(buffer[0], u'z');
  EXPECT_EQ(AFilePath::setCurrentDirectory(U(at("absent"))), 0);
  EXPECT_EQ(AFilePath::setCurrentDirectory(saved), 1);
}

TEST_F(AFilePathCopy, CopyToNewTargetAsksNothingAndKeepsMode) {
  // With no existing target nothing is asked. The 200000 bytes must arrive intact, and permission
  // bits 0640 are carried over to the new file.
  writeFile(at("src"), std::string(200000, 'q'));
  chmod(at("src").c_str(), 0640);
  EXPECT_NE(KXCopyFile(AFilePath(U(at("src"))), AFilePath(U(at("dst")))), 0);
  EXPECT_EQ(readAll(at("dst")), std::string(200000, 'q'));
  struct stat st;
  ASSERT_EQ(stat(at("dst").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(script->calls().empty());
}

TEST_F(AFilePathCopy, ExistingTargetIsOverwrittenOnlyAfterOk) {
  writeFile(at("src"), "new");
  writeFile(at("dst"), "old");
  // Cancel makes the copy return 0 and leaves "old". Ok on the second try overwrites it.
  script->queueAnswer(MessageBoxPresenter::kCancel);
  EXPECT_EQ(KXCopyFile(AFilePath(U(at("src"))), AFilePath(U(at("dst")))), 0);
  EXPECT_EQ(readAll(at("dst")), "old");
  script->queueAnswer(MessageBoxPresenter::kOk);
  EXPECT_NE(KXCopyFile(AFilePath(U(at("src"))), AFilePath(U(at("dst")))), 0);
  EXPECT_EQ(readAll(at("dst")), "new");
  // Both prompts carry the overwrite question with style 1. The folder then holds only src and
  // dst, so no temporary sibling remains.
  auto calls = script->calls();
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.text, u"File with same name exists. Overwrite?");
    EXPECT_EQ(call.style, 1u);
  }
  // No copy debris is left beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(AFilePathCopy, CopyOntoItselfKeepsTheContent) {
  writeFile(at("same"), "precious");
  // The target already exists, so Ok is queued for the overwrite question. Copying a file onto
  // itself under the spelling "./same" must keep its content.
  script->queueAnswer(MessageBoxPresenter::kOk);
  EXPECT_NE(KXCopyFile(AFilePath(U(at("same"))), AFilePath(U(at("./same")))), 0);
  EXPECT_EQ(readAll(at("same")), "precious");
}

TEST_F(AFilePathCopy, FailedCopyIsReportedWithTopBitCleared) {
  fs::create_directory(at("folder"));
  for (const std::string& source : {at("absent"), at("folder")}) {
    // reset clears recorded calls each round, so the count covers only this source: one failure
    // box with style 0, a 0 return and no target created.
    script->reset();
    EXPECT_EQ(KXCopyFile(AFilePath(U(source)), AFilePath(U(at("dst")))), 0) << source;
    auto calls = script->calls();
    ASSERT_EQ(calls.size(), 1u) << source;
    EXPECT_EQ(calls[0].text, u"Failed to copy file");
    EXPECT_EQ(calls[0].style, 0u);
    EXPECT_FALSE(fs::exists(at("dst")));
  }
}

// A copy that fails at any open, write, sync or rename is reported (0 and the failure box) and
// leaves the target as it was, with nothing else beside it.
TEST_F(AFilePathCopy, CopyOnAFailingDiskKeepsTheTarget) {
  writeFile(at("src"), std::string(150000, 'n'));
  const auto copy = [&] { return KXCopyFile(AFilePath(U(at("src"))), AFilePath(U(at("dst")))); };
  // The recording run must follow the same path as the armed runs, so the target exists and Ok is
  // queued before faultSteps runs the passing copy.
  writeFile(at("dst"), "old");
  script->queueAnswer(MessageBoxPresenter::kOk);
  const auto steps = faultSteps(
      [&] { ASSERT_NE(copy(), 0); },
      {FaultOperation::open, FaultOperation::write, FaultOperation::sync, FaultOperation::rename});
  // Each round restores "old" and answers Ok again. It expects two boxes, the question and then
  // the failure, with the target unchanged and only src and dst present.
  for (const Fault& f : steps) {
    writeFile(at("dst"), "old");
    script->reset();
    script->queueAnswer(MessageBoxPresenter::kOk);
    {
      // The fault is armed only within this block, so the test's own reads and listing afterwards
      // run unhindered.
      ArmedFault armed(f);
      EXPECT_EQ(copy(), 0) << f;
    }
    const auto calls = script->calls();
    ASSERT_EQ(calls.size(), 2u) << f;
    EXPECT_EQ(calls[1].text, u"Failed to copy file") << f;
    EXPECT_EQ(readAll(at("dst")), "old") << f;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << f;
  }
}

// The recursive copy ignores single failures, but each target file is either the old one or a
// whole copy, and no temporary file is left anywhere.
TEST_F(AFilePathCopy, RecursiveCopyOnAFailingDiskLeavesOnlyWholeFiles) {
  const std::map<std::string, std::string> files = {
      {"a.txt", std::string(70000, 'a')}, {"sub/b.txt", "bee"}, {"sub/deep/c.txt", "sea"}};
  fs::create_directories(at("src/sub/deep"));
  for (const auto& [name, text] : files) writeFile(at("src/" + name), text);
  // reset rebuilds dst with "old <name>" contents, so each file shows whether it was replaced or
  // kept.
  const auto reset = [&] {
    fs::remove_all(at("dst"));
    fs::create_directories(at("dst/sub/deep"));
    for (const auto& [name, text] : files) writeFile(at("dst/" + name), "old " + name);
  };
  const auto copy = [&] {
    return KXRecursiveCopyFiles(AFilePath(U(at("src"))), AFilePath(U(at("dst"))));
  };
  reset();
  // The recursive copy returns 1 even when one file fails, both in the recording run and in every
  // armed round.
  const auto steps = faultSteps(
      [&] { ASSERT_EQ(copy(), 1); },
      {FaultOperation::open, FaultOperation::write, FaultOperation::sync, FaultOperation::rename});
  for (const Fault& f : steps) {
    reset();
    {
      ArmedFault armed(f);
      EXPECT_EQ(copy(), 1) << f;
    }
    int copied = 0;
    for (const auto& [name, text] : files) {
      const std::string now = readAll(at("dst/" + name));
      EXPECT_TRUE(now == text || now == "old " + name) << f << ": " << name;
      copied += now == text;
    }
    // Each armed fault costs exactly one file. The five entries (three files and the sub and
    // sub/deep folders) show no temporary file was left.
    EXPECT_EQ(copied, 2) << f;  // one file failed, the others were copied
    size_t entries = 0;
    for (auto it = fs::recursive_directory_iterator(at("dst")); it != fs::end(it); ++it) ++entries;
    EXPECT_EQ(entries, 5u) << f;  // 3 files, 2 folders
  }
}

TEST_F(AFilePathCopy, RecursiveCopyRecreatesLinksAndNeverWalksThem) {
  fs::create_directories(at("outside/deep"));
  writeFile(at("outside/secret.txt"), "s");
  writeFile(at("outside/deep/more.txt"), "m");
  fs::create_directories(at("src/sub/inner"));
  fs::create_directory(at("src/empty"));
  writeFile(at("src/a.txt"), "a");
  writeFile(at("src/sub/b.txt"), "b");
  writeFile(at("src/sub/inner/c.txt"), "c");
  // The source holds an absolute link to a folder outside, a relative file link and a "." link
  // back to src itself. Walking any of these would leak outside files or loop.
  fs::create_directory_symlink(at("outside"), at("src/sub/out"));
  fs::create_symlink("../a.txt", at("src/sub/alink"));
  fs::create_directory_symlink(".", at("src/loop"));
  fs::create_directory(at("dst"));
  writeFile(at("dst/a.txt"), "stale");

  // Links are recreated with their exact text, not followed. The empty folder is not created, and
  // the stale a.txt is overwritten without any box.
  EXPECT_EQ(KXRecursiveCopyFiles(AFilePath(U(at("src"))), AFilePath(U(at("dst")))), 1);
  EXPECT_EQ(readAll(at("dst/a.txt")), "a");  // overwritten without asking
  EXPECT_EQ(readAll(at("dst/sub/b.txt")), "b");
  EXPECT_EQ(readAll(at("dst/sub/inner/c.txt")), "c");
  EXPECT_FALSE(fs::exists(at("dst/empty")));
  ASSERT_TRUE(fs::is_symlink(at("dst/sub/out")));
  EXPECT_EQ(fs::read_symlink(at("dst/sub/out")).string(), at("outside"));
  ASSERT_TRUE(fs::is_symlink(at("dst/sub/alink")));
  EXPECT_EQ(fs::read_symlink(at("dst/sub/alink")).string(), "../a.txt");
  ASSERT_TRUE(fs::is_symlink(at("dst/loop")));
  EXPECT_EQ(fs::read_symlink(at("dst/loop")).string(), ".");
  // Nothing reached through a link was copied as a real file.
  for (auto it = fs::recursive_directory_iterator(at("dst")); it != decltype(it)(); ++it) {
    EXPECT_TRUE(it->is_symlink() || it->path().filename() != "secret.txt") << it->path();
    EXPECT_NE(it->path().filename(), "more.txt") << it->path();
  }
  EXPECT_TRUE(script->calls().empty());
}

TEST_F(AFilePathCopy, RecursiveCopyIntoAFolderInsideItselfSkipsTheTarget) {
  // The target exists at the top, or is made on the way below the top; the walk never goes
  // into it, at whatever level it meets it.
  const struct {
    std::string target, copyOfTarget;
  } rows[] = {{"src/sub", "src/sub/sub"}, {"src/deep/new", "src/deep/new/deep/new"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    fs::remove_all(at("src"));
    fs::create_directories(at("src/sub"));
    fs::create_directories(at("src/deep"));
    writeFile(at("src/sub/f"), "f");
    writeFile(at("src/deep/d"), "d");
    writeFile(at("src/top"), "t");
    EXPECT_EQ(KXRecursiveCopyFiles(AFilePath(U(at("src"))), AFilePath(U(at(row.target)))), 1);
    EXPECT_EQ(readAll(at(row.target + "/top")), "t");
    EXPECT_EQ(readAll(at(row.target + "/deep/d")), "d");
    EXPECT_FALSE(fs::exists(at(row.copyOfTarget)));
  }
}

TEST_F(AFilePathCopy, NamesThatAreNotUtf8KeepTheirBytes) {
  // Byte 0xE9 alone is not valid UTF-8. fromNative and toNative carry such names so the same bytes
  // reach the disk again through listing, copying and deletion.
  const std::string name = "caf\xE9";  // Latin-1, not UTF-8
  fs::create_directories(at("tree/" + name));
  writeFile(at("tree/" + name + "/" + name + ".txt"), "x");
  const AFilePath tree(FileSystem::fromNative(at("tree")).c_str());

  AStringArray names;
  // The listing must return exactly one entry, and appending it must name the real folder with its
  // original bytes.
  ASSERT_EQ(tree.List(names, 1), 1);
  ASSERT_EQ(names.GetSize(), 1);
  AFilePath listed(tree);
  listed += names.GetAt(0);
  EXPECT_TRUE(listed.isDirectory());
  EXPECT_EQ(FileSystem::toNative(listed.GetFullPath().view()), at("tree/" + name));

  EXPECT_EQ(KXRecursiveCopyFiles(tree, AFilePath(FileSystem::fromNative(at("copy")).c_str())), 1);
  EXPECT_EQ(readAll(at("copy/" + name + "/" + name + ".txt")), "x");
  AFilePath doomed(tree);
  // RecursiveDelete returns 1 and removes the whole tree, including the non-UTF-8 names.
  EXPECT_EQ(AFile::RecursiveDelete(doomed), 1);
  EXPECT_FALSE(fs::exists(at("tree")));
}

TEST_F(AFilePathCopy, RecursiveCopyOfUnlistableSourceFails) {
  writeFile(at("file"), "x");
  // An absent source and a regular file both fail with 0, and no target folder is made for either.
  EXPECT_EQ(KXRecursiveCopyFiles(AFilePath(U(at("absent"))), AFilePath(U(at("dst")))), 0);
  EXPECT_EQ(KXRecursiveCopyFiles(AFilePath(U(at("file"))), AFilePath(U(at("dst")))), 0);
  EXPECT_FALSE(fs::exists(at("dst")));
}

}  // namespace

// Tests of unZipFileUtil on archives made here with minizip's writer: folders, stored, deflated
// and empty files, names from Windows (backslashes, code page 437), replacement of existing
// files; hostile names and links that must change nothing outside the target; damaged data
// that must leave no file behind; archives that cannot be opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/ScratchDir.h"
#include "zrutil/collections/AStringArray.h"
#include "zrutil/host/AUnzip.h"
#include "zrutil/platform/seams/MessageBoxPresenter.h"
#include "zrutil/platform/seams/ScriptedMessageBoxPresenter.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCannotOpen = "Failed to open the zip file.";
constexpr const char* kCannotUnzip = "Failed to unzip the downloaded file.";

// One entry of an archive made by makeZip.
struct Entry {
  std::string name;  // the stored bytes of the name
  std::string data;
  bool deflate = true;
  bool utf8 = false;          // sets general purpose bit 11
  unsigned unixMode = 0;      // with a value, "made by" Unix and the mode in the attributes
  unsigned long dosAttr = 0;  // the low attribute byte (0x10: folder)
};

// Writes an archive of `entries` to `path`.
void makeZip(const std::string& path, const std::vector<Entry>& entries) {
  zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(z, nullptr);
  for (const Entry& e : entries) {
    zip_fileinfo info{};
    info.tmz_date = {0, 30, 12, 15, 5, 2021};  // 15 June 2021 12:30:00
    info.external_fa = e.dosAttr | (static_cast<unsigned long>(e.unixMode) << 16);
    const uLong madeBy = e.unixMode ? (3u << 8) | 20 : 20;
    const int method = e.deflate ? Z_DEFLATED : 0;
    ASSERT_EQ(
        zipOpenNewFileInZip4_64(z, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                e.deflate ? Z_DEFAULT_COMPRESSION : 0, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, e.utf8 ? 0x800 : 0, 0),
        ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(z, e.data.data(), static_cast<unsigned>(e.data.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(z), ZIP_OK);
  }
  ASSERT_EQ(zipClose(z, nullptr), ZIP_OK);
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void put32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Everything under `root` except the subtree `skip`, seen without following links: each path
// with its kind and, for files, its bytes; for links, their text.
std::map<std::string, std::string> listing(const std::string& root, const std::string& skip = "") {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string p = it->path().string();
    if (!skip.empty() && p == skip) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_symlink()) {
      out[p] = "link " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      out[p] = "folder";
    } else {
      out[p] = "file " + readAll(p);
    }
  }
  return out;
}

// Every file and folder under `root`, relative to it, without following links.
std::vector<std::string> names(const std::string& root) {
  std::vector<std::string> out;
  for (const auto& [p, kind] : listing(root))
    out.push_back(fs::path(p).lexically_relative(root).string());
  return out;
}

class AUnzipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = zr::platform::MessageBoxPresenter::install(script);
    target = scratch.at("target");
    fs::create_directory(target);
  }
  void TearDown() override { zr::platform::MessageBoxPresenter::install(previous); }

  // unZipFileUtil on `zipPath` into `folder`, its problems kept in `problems`.
  int unzip(const std::string& zipPath, const std::string& folder) {
    AFilePath zip(AString::fromUtf8(zipPath)), dir(AString::fromUtf8(folder));
    problems.RemoveAll();
    return unZipFileUtil(zip, dir, problems);
  }
  std::vector<std::u16string> boxes() const {
    std::vector<std::u16string> out;
    for (const auto& c : script->calls()) out.push_back(c.text);
    return out;
  }
  std::string problemText() const {
    std::string out;
    for (int i = 0; i < problems.GetSize(); ++i)
      out += std::string(problems.GetAt(i).toUtf8()) + "\n";
    return out;
  }

  ScratchDir scratch;
  std::string target;
  AStringArray problems;
  std::shared_ptr<zr::platform::ScriptedMessageBoxPresenter> script =
      std::make_shared<zr::platform::ScriptedMessageBoxPresenter>();
  std::shared_ptr<zr::platform::MessageBoxPresenter> previous;
};

TEST_F(AUnzipTest, UnpacksFoldersFilesAndWindowsNamesWithoutChangingTheCurrentDirectory) {
  const std::string big(100000, 'z');
  const std::string zipPath = scratch.at("in.zip");
  makeZip(zipPath, {
                       {"docs/", "", false, false, 0, 0x10},
                       {"docs/a/b/deep.txt", "deflated text", true},
                       {"stored.bin", std::string("\0\1\2\3", 4), false},
                       {"big.txt", big, true},
                       {"empty.txt", "", true},
                       {"win\\sub\\x.txt", "from Windows", true},
                       {"caf\x82.txt", "cp437", true},            // 0x82 is é in 437
                       {"na\xC3\xAFve.txt", "utf8", true, true},  // flagged UTF-8: ï
                       {"tool.sh", "#!/bin/sh\n", true, false, 0100755},
                   });
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);

  ASSERT_EQ(unzip(zipPath, target), 1) << problemText();

  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
  EXPECT_TRUE(boxes().empty());
  const std::vector<std::string> expected = {
      "big.txt",      "caf\xC3\xA9.txt",  "docs",       "docs/a",  "docs/a/b", "docs/a/b/deep.txt",
      "empty.txt",    "na\xC3\xAFve.txt", "stored.bin", "tool.sh", "win",      "win/sub",
      "win/sub/x.txt"};
  EXPECT_EQ(names(target), expected);  // no temporary file left
  EXPECT_EQ(readAll(target + "/docs/a/b/deep.txt"), "deflated text");
  EXPECT_EQ(readAll(target + "/stored.bin"), std::string("\0\1\2\3", 4));
  EXPECT_EQ(readAll(target + "/big.txt"), big);
  EXPECT_EQ(fs::file_size(target + "/empty.txt"), 0u);
  EXPECT_EQ(readAll(target + "/win/sub/x.txt"), "from Windows");
  EXPECT_EQ(readAll(target + "/caf\xC3\xA9.txt"), "cp437");
  struct stat st;
  ASSERT_EQ(stat((target + "/tool.sh").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  ASSERT_EQ(stat((target + "/stored.bin").c_str(), &st), 0);
  EXPECT_FALSE(st.st_mode & S_IXUSR);
  std::tm when{};
  when.tm_year = 121, when.tm_mon = 5, when.tm_mday = 15, when.tm_hour = 12, when.tm_min = 30;
  when.tm_isdst = -1;
  EXPECT_EQ(st.st_mtime, std::mktime(&when));
}

TEST_F(AUnzipTest, ReplacesExistingFilesAndLinksWithoutWritingThroughThem) {
  fs::create_directory(scratch.at("outside"));
  writeBytes(scratch.at("outside/victim"), "outside");
  writeBytes(target + "/old.txt", "old");
  fs::create_symlink(scratch.at("outside/victim"), target + "/link.txt");
  const std::string zipPath = scratch.at("in.zip");
  makeZip(zipPath, {{"old.txt", "new"}, {"link.txt", "replaced"}});

  ASSERT_EQ(unzip(zipPath, target), 1) << problemText();

  EXPECT_EQ(readAll(target + "/old.txt"), "new");
  EXPECT_FALSE(fs::is_symlink(target + "/link.txt"));
  EXPECT_EQ(readAll(target + "/link.txt"), "replaced");
  EXPECT_EQ(readAll(scratch.at("outside/victim")), "outside");
}

TEST_F(AUnzipTest, MakesAMissingTargetWithItsParents) {
  const std::string zipPath = scratch.at("in.zip");
  makeZip(zipPath, {{"f.txt", "x"}});
  const std::string deep = scratch.at("new/deeper/target");

  ASSERT_EQ(unzip(zipPath, deep), 1) << problemText();
  EXPECT_EQ(readAll(deep + "/f.txt"), "x");
}

// Each row: entries of which the hostile ones must be refused with the reason given, while
// nothing outside the target changes and the harmless entry "good.txt" is still unpacked.
struct HostileCase {
  const char* label;
  std::vector<Entry> entries;
  const char* reason;
  std::vector<std::string> inside;  // what the target holds afterwards
};

TEST_F(AUnzipTest, RefusesEntriesThatLeadOutsideAndChangesNothingThere) {
  const unsigned kLink = 0120777;
  const std::vector<HostileCase> cases = {
      {"parent", {{"../x", "evil"}}, "leads out of the folder", {}},
      {"parent-deep", {{"a/../../x", "evil"}}, "leads out of the folder", {}},
      {"parent-windows", {{"..\\x", "evil"}}, "leads out of the folder", {}},
      {"absolute", {{"/tmp/zrutil-unzip-abs", "evil"}}, "absolute path", {}},
      {"absolute-unc", {{"\\\\server\\x", "evil"}}, "absolute path", {}},
      // The writer takes names as C strings: "a\x01b" becomes "a\0b" in the archive's bytes.
      {"nul",
       {{"a\x01"
         "b",
         "evil"}},
       "NUL byte",
       {}},
      // A link entry is not made; the file "through" it lands in a real folder inside.
      {"link-entry",
       {{"ln", "../outside", true, false, kLink}, {"ln/x", "inside"}},
       "symbolic link, which is not created",
       {"ln", "ln/x"}},
      {"link-planted",
       {{"planted/x", "evil"}},
       "passes through the symbolic link \"planted\"",
       {"planted"}},
      {"link-planted-folder",
       {{"planted/sub/", ""}},
       "passes through the symbolic link",
       {"planted"}},
  };
  const std::string zipPath = scratch.at("in.zip");
  fs::create_directory(scratch.at("outside"));
  writeBytes(scratch.at("outside/keep"), "keep");
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(target);
    fs::create_directory(target);
    fs::create_directory_symlink(scratch.at("outside"), target + "/planted");
    std::vector<Entry> entries = c.entries;
    entries.push_back({"good.txt", "good"});
    makeZip(zipPath, entries);
    std::string bytes = readAll(zipPath);
    for (size_t at; (at = bytes.find("a\x01"
                                     "b")) != std::string::npos;)
      bytes[at + 1] = '\0';
    writeBytes(zipPath, bytes);
    script->reset();
    const auto before = listing(scratch.path(), target);

    EXPECT_EQ(unzip(zipPath, target), 0);

    EXPECT_EQ(listing(scratch.path(), target), before);
    EXPECT_FALSE(fs::exists("/tmp/zrutil-unzip-abs"));
    EXPECT_EQ(boxes(), std::vector<std::u16string>{AString(kCannotUnzip).toU16String()});
    EXPECT_NE(problemText().find(c.reason), std::string::npos) << problemText();
    std::vector<std::string> inside = c.inside;
    inside.push_back("good.txt");
    if (std::find(inside.begin(), inside.end(), "planted") == inside.end()) {
      inside.push_back("planted");
    }
    std::sort(inside.begin(), inside.end());
    EXPECT_EQ(names(target), inside);
    EXPECT_FALSE(fs::is_symlink(target + "/ln"));
  }
}

// Each row damages the first entry's bytes after writing: it must leave no file behind, and the
// existing file of its name stays as it was; the second entry still unpacks.
TEST_F(AUnzipTest, DamagedDataLeavesNoFileUnderItsName) {
  struct Case {
    const char* label;
    bool deflate;
    void (*damage)(std::string& bytes);
    const char* reason;
  };
  const std::string data = "0123456789abcdefghij";
  const Case cases[] = {
      {"crc", false, [](std::string& b) { b[b.find("0123456789")] = 'X'; }, "CRC"},
      // Both headers claim 40 bytes of the 20 stored.
      {"short", false,
       [](std::string& b) {
         put32(b, b.find("PK\x03\x04") + 22, 40);
         put32(b, b.find("PK\x01\x02") + 24, 40);
       },
       "ends after 20 of 40 bytes"},
      {"inflate", true,
       [](std::string& b) {
         const size_t at = b.find("PK\x03\x04") + 30 + std::string("f.txt").size();
         for (size_t i = at; i < at + 6; ++i) b[i] = static_cast<char>(0xFF);
       },
       "damaged"},
  };
  const std::string zipPath = scratch.at("in.zip");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(target);
    fs::create_directory(target);
    makeZip(zipPath, {{"f.txt", data, c.deflate}, {"g.txt", data, c.deflate}});
    std::string bytes = readAll(zipPath);
    c.damage(bytes);
    writeBytes(zipPath, bytes);
    writeBytes(target + "/f.txt", "previous");

    EXPECT_EQ(unzip(zipPath, target), 0);

    EXPECT_NE(problemText().find(c.reason), std::string::npos) << problemText();
    EXPECT_EQ(names(target), (std::vector<std::string>{"f.txt", "g.txt"}));  // no temporary
    EXPECT_EQ(readAll(target + "/f.txt"), "previous");
    EXPECT_EQ(readAll(target + "/g.txt"), data);
  }
}

// Entries that share their bytes with another (the overlapping zip bomb: a small archive that
// unpacks into gigabytes) or whose local header disagrees with the directory are refused by
// name; the sound entries are still unpacked.
TEST_F(AUnzipTest, RefusesOverlappingEntriesAndDisagreeingLocalHeaders) {
  struct Case {
    const char* label;
    void (*craft)(std::string& bytes);
    std::vector<std::string> refused;
    const char* reason;
  };
  const Case cases[] = {
      // b's record points at a's local header: the same bytes twice, under another name.
      {"shared",
       [](std::string& b) {
         const size_t rb = b.find("PK\x01\x02", b.find("PK\x01\x02") + 4);
         put32(b, rb + 42, 0);
       },
       {"a.txt", "b.txt"},
       "overlaps"},
      // a's data claims to run on through b's local header and data (a's sizes grown in both
      // headers, as a bomb writes them).
      {"nested",
       [](std::string& b) {
         const uint32_t grown = static_cast<uint32_t>(b.find("PK\x03\x04", 4) - 30 - 5 + 40);
         for (size_t at : {size_t{0} + 18, size_t{0} + 22}) put32(b, at, grown);
         const size_t ra = b.find("PK\x01\x02");
         put32(b, ra + 20, grown);
         put32(b, ra + 24, grown);
       },
       {"a.txt", "b.txt"},
       "overlaps"},
      // b's local header names another file than its directory record.
      {"renamed",
       [](std::string& b) {
         const size_t lb = b.find("PK\x03\x04", 4);
         b[lb + 30] = 'x';
       },
       {"b.txt"},
       "names another file"},
  };
  const std::string zipPath = scratch.at("in.zip");
  const std::string data(40, 'z');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(target);
    fs::create_directory(target);
    makeZip(zipPath, {{"a.txt", data, false}, {"b.txt", data, false}, {"c.txt", data, false}});
    std::string bytes = readAll(zipPath);
    c.craft(bytes);
    writeBytes(zipPath, bytes);

    EXPECT_EQ(unzip(zipPath, target), 0);

    for (const std::string& name : c.refused) {
      EXPECT_NE(problemText().find(name + ": its"), std::string::npos) << problemText();
    }
    EXPECT_NE(problemText().find(c.reason), std::string::npos) << problemText();
    std::vector<std::string> expected{"c.txt"};
    if (c.refused.size() == 1) expected.insert(expected.begin(), "a.txt");
    EXPECT_EQ(names(target), expected);
    EXPECT_EQ(readAll(target + "/c.txt"), data);
  }
}

TEST_F(AUnzipTest, ArchivesThatCannotBeOpenedMakeNothing) {
  const std::string zipPath = scratch.at("in.zip");
  makeZip(zipPath, {{"f.txt", std::string(5000, 'a')}});
  const std::string whole = readAll(zipPath);
  const std::string truncated = scratch.at("truncated.zip");
  writeBytes(truncated, whole.substr(0, whole.size() / 2));
  const std::string text = scratch.at("text.zip");
  writeBytes(text, "this is no zip archive");
  const std::string fifo = scratch.at("fifo.zip");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  for (const std::string& path :
       {truncated, text, fifo, scratch.at("missing.zip"), scratch.path()}) {
    SCOPED_TRACE(path);
    script->reset();
    const std::string folder = scratch.at("never");
    EXPECT_EQ(unzip(path, folder), 0);
    EXPECT_EQ(boxes(), std::vector<std::u16string>{AString(kCannotOpen).toU16String()});
    EXPECT_FALSE(fs::exists(folder));
  }
}

TEST_F(AUnzipTest, ProgressCountsEveryByteUpToTheTotal) {
  const std::string zipPath = scratch.at("in.zip");
  makeZip(zipPath, {{"a.txt", std::string(300000, 'a')}, {"d/b.txt", "bee"}, {"c.bin", ""}});
  std::vector<std::pair<uint64_t, uint64_t>> calls;
  AFilePath zip(AString::fromUtf8(zipPath)), dir(AString::fromUtf8(target));
  ASSERT_EQ(
      unZipFileUtil(zip, dir, problems, UnzipReport::silent,
                    [&calls](uint64_t done, uint64_t total) { calls.emplace_back(done, total); }),
      1);
  ASSERT_GE(calls.size(), 2u);
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].second, 300003u);
    if (i > 0) {
      EXPECT_GE(calls[i].first, calls[i - 1].first);
    }
  }
  EXPECT_EQ(calls.back().first, 300003u);
}

TEST_F(AUnzipTest, SilentUnpackingShowsNoBoxAndGivesTheReasons) {
  const std::string damaged = scratch.at("damaged.zip");
  makeZip(damaged, {{"ok.txt", "fine"}, {"../out.txt", "x"}});
  const std::string text = scratch.at("text.zip");
  writeBytes(text, "this is no zip archive");
  for (const std::string& path : {damaged, text}) {
    SCOPED_TRACE(path);
    script->reset();
    problems.RemoveAll();
    AFilePath zip(AString::fromUtf8(path)), dir(AString::fromUtf8(target));
    EXPECT_EQ(unZipFileUtil(zip, dir, problems, UnzipReport::silent), 0);
    EXPECT_TRUE(boxes().empty());
    EXPECT_NE(problemText(), "");
  }
  EXPECT_EQ(readAll(target + "/ok.txt"), "fine");  // the rest is still unpacked
}

}  // namespace

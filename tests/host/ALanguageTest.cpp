// Tests of the language lookups: the table of codes and folders, resource libraries built by
// the tests (a declared language, none declared, none found), the library's own resource
// language by primary language, and the process-wide cache that a replaced library does not
// change (checked in a re-run of this program with the resource folder on the search path).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/ScratchDir.h"
#include "zrutil/host/ALanguage.h"
#include "zrutil/host/internal/LanguageTable.h"
#include "zrutil/platform/text/ResourceLibrary.h"

namespace {

namespace fs = std::filesystem;

std::string resource(const char* folder) {
  return std::string(ZRUTIL_TEST_RESOURCES) + "/" + folder + "/libAppLoc.so";
}

std::string utf8(const AString& s) {
  return s.toUtf8();
}

TEST(ALanguageTest, TableOfCodesAndFolders) {
  struct Row {
    unsigned short id;
    const char* code;
    const char* cl;
    const char* folder;
    const char* base;
    int doubleByte;
  } rows[] = {
      {1028, "zh-TW", "chi_tr", "Chi_Trad", "Chi_Trad", 1},
      {1030, "da", "dan", "Danish", "English", 0},
      {1031, "de", "ger", "German", "German", 0},
      {1037, "he", "hew", "Hebrew", "English", 0},
      {1041, "ja", "jap", "Japanese", "Japanese", 1},
      {2052, "zh-CN", "chi", "Chi_Simp", "Chi_Simp", 1},
      {2057, "en-UK", "eng_uk", "English_UK", "English", 0},
      {2070, "pt", "por", "Portug", "Portuguese", 0},
      {1033, "en", "eng", "English", "English", 0},
      {1046, "en", "eng", "English", "English", 0},  // Brazilian Portuguese: not in the table
      {2055, "en", "eng", "English", "English", 0},  // Swiss German
      {0, "en", "eng", "English", "English", 0},
  };
  for (const Row& r : rows) {
    const zr::detail::LanguageRow& row = zr::detail::languageRow(r.id);
    EXPECT_EQ(utf8(AString(row.code)), r.code) << r.id;
    EXPECT_EQ(utf8(AString(row.clCode)), r.cl) << r.id;
    EXPECT_EQ(utf8(AString(row.folder)), r.folder) << r.id;
    EXPECT_EQ(utf8(AString(row.baseFolder)), r.base) << r.id;
    EXPECT_EQ(row.doubleByte, r.doubleByte) << r.id;
  }
}

TEST(ALanguageTest, ResourceLibraryDeclaresItsLanguageAndTable) {
  zr::platform::ResourceLibrary::Contents contents;
  ASSERT_EQ(zr::platform::ResourceLibrary::read(resource("de"), contents),
            zr::platform::ResourceLibrary::kRead);
  EXPECT_EQ(contents.language, 1031);
  EXPECT_EQ(contents.table.at(2131), u"Millimeter");
  EXPECT_EQ(zr::detail::resourceLanguage(resource("zh-tw"), 1033), 1028);
  EXPECT_EQ(zr::detail::resourceLanguage(resource("none"), 1033), 0);
  EXPECT_EQ(zr::detail::resourceLanguage(resource("missing"), 1033), 1033);
  ScratchDir scratch;
  std::ofstream(scratch.at("libAppLoc.so")) << "not a shared object";
  EXPECT_EQ(zr::detail::resourceLanguage(scratch.at("libAppLoc.so"), 1033), 1033);
}

TEST(ALanguageTest, CurrentLanguageByPrimaryLanguage) {
  ScratchDir scratch;
  ScopedEnv appDir("ZRUTIL_APPDIR", scratch.path().c_str());
  EXPECT_EQ(utf8(GetCurrentLanguage()), "English");  // no resource library
  fs::create_directory(scratch.at("Program(x64)"));
  const std::string own = scratch.at("Program(x64)/libZRUtilLoc.so");
  struct Case {
    const char* folder;
    const char* name;
  } cases[] = {{"zh-tw", "Chi_Simp"}, {"de", "German"}, {"none", "English"}};
  for (const Case& c : cases) {
    // A new file each time (a rename), as an installer replaces one.
    fs::copy_file(resource(c.folder), own + ".new", fs::copy_options::overwrite_existing);
    fs::rename(own + ".new", own);
    EXPECT_EQ(utf8(GetCurrentLanguage()), c.name) << c.folder;  // read at every call
  }
  EXPECT_EQ(zr::detail::primaryLanguageName(1049), std::u16string(u"Russian"));
  EXPECT_EQ(zr::detail::primaryLanguageName(2057), std::u16string(u"English"));
  EXPECT_EQ(zr::detail::primaryLanguageName(1043), std::u16string(u"English"));  // Dutch
}

TEST(ALanguageTest, WithoutResourceLibraryEnglishApplies) {
  EXPECT_EQ(inChild([] {
              AString base;
              int doubleByte = -1;
              const AString folder = getLanguageFolder(base, doubleByte);
              return GetApplicationLanguage() == 1033 && utf8(getLanguage()) == "en" &&
                             getCLLanguage() == u"eng" && utf8(folder) == "English" &&
                             utf8(base) == "English" && doubleByte == 0 &&
                             IsDoubleByteLanguage() == 0
                         ? 0
                         : 1;
            }),
            0);
}

// Run by SearchPathAndCache in a fresh process whose LD_LIBRARY_PATH holds libAppLoc.so
// (German): the lookups read it once, and replacing it changes none of their answers.
TEST(ALanguageTest, DISABLED_SearchPathProbe) {
  const char* folder = std::getenv("ZRUTIL_TEST_LANGUAGE_DIR");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(GetApplicationLanguage(), 1031);
  EXPECT_EQ(utf8(getLanguage()), "de");
  const std::string lib = std::string(folder) + "/libAppLoc.so";
  fs::copy_file(resource("zh-tw"), lib + ".new");
  fs::rename(lib + ".new", lib);
  EXPECT_EQ(GetApplicationLanguage(), 1031);
  EXPECT_EQ(utf8(getLanguage()), "de");
  EXPECT_EQ(getCLLanguage(), u"ger");
  AString base;
  int doubleByte = -1;
  EXPECT_EQ(utf8(getLanguageFolder(base, doubleByte)), "German");
  EXPECT_EQ(IsDoubleByteLanguage(), 0);
  if (!HasFailure()) std::ofstream(std::string(folder) + "/probe-passed") << "1";
}

TEST(ALanguageTest, SearchPathAndCache) {
  ScratchDir scratch;
  fs::copy_file(resource("de"), scratch.at("libAppLoc.so"));
  const int status = inChild([&] {
    // The dynamic linker reads LD_LIBRARY_PATH when a program starts: start this one anew.
    setenv("LD_LIBRARY_PATH", scratch.path().c_str(), 1);
    setenv("ZRUTIL_TEST_LANGUAGE_DIR", scratch.path().c_str(), 1);
    execl("/proc/self/exe", "language-probe", "--gtest_also_run_disabled_tests",
          "--gtest_filter=ALanguageTest.DISABLED_SearchPathProbe", static_cast<char*>(nullptr));
    return 127;
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fs::exists(scratch.at("probe-passed")));
}

}  // namespace

// String resources: the library's own texts and a host module searched first.
#include <gtest/gtest.h>

#include "zrutil/platform/text/StringResources.h"

using zr::platform::StringResources;

namespace {

TEST(StringResourcesTest, OwnTexts) {
  struct Row {
    unsigned id;
    const char16_t* text;
  } rows[] = {
      {1022, u"\u00B0"},
      {1023, u"OK"},
      {2129, u"in"},
      {2133, u"m"},
      {2138, u"MB"},
      {11703, u"File with same name exists. Overwrite?"},
      {12699, u"Please enter a number between %1 and %2 "},
      {13162, u"This file is too big to save as the legacy format."},
      {17001, u"Data Column"},
  };
  for (const Row& row : rows) {
    std::u16string text;
    // The texts match exactly, including the trailing space of 12699 and the %1 and %2
    // placeholders left unexpanded.
    EXPECT_TRUE(StringResources::load(row.id, text)) << row.id;
    EXPECT_EQ(text, row.text) << row.id;
  }
  std::u16string text = u"kept";
  // A failed load leaves the output string as it was, so "kept" survives.
  EXPECT_FALSE(StringResources::load(4242, text));
  EXPECT_EQ(text, u"kept");
}

TEST(StringResourcesTest, HostModuleIsSearchedFirst) {
  // The host module is static state seen by every later load, so this test removes it again before
  // it ends.
  StringResources::installHostModule({{2131, u"Millimeter"}, {9000, u"Host text"}});
  std::u16string text;
  EXPECT_TRUE(StringResources::load(2131, text));
  EXPECT_EQ(text, u"Millimeter");
  EXPECT_TRUE(StringResources::load(9000, text));
  EXPECT_EQ(text, u"Host text");
  EXPECT_TRUE(StringResources::load(2132, text));  // falls back to the library's table
  EXPECT_EQ(text, u"cm");
  // loadOwn skips the host module and reads only the library's table.
  EXPECT_TRUE(StringResources::loadOwn(2131, text));
  EXPECT_EQ(text, u"mm");
  StringResources::removeHostModule();
  EXPECT_TRUE(StringResources::load(2131, text));
  EXPECT_EQ(text, u"mm");
  EXPECT_FALSE(StringResources::load(9000, text));
}

}  // namespace

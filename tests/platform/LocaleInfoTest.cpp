// Tests of the locale helpers: the user's decimal separator and measurement system from the
// environment, locale-independent letters, and wide number parsing under the runtime locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "support/ScratchDir.h"
#include "zrutil/platform/text/LocaleInfo.h"

namespace {

using zr::platform::LocaleInfo;

TEST(LocaleInfo, UserLocaleComesFromTheEnvironment) {
  struct Row {
    const char* lcAll;
    char16_t separator;
    int measurement;
  };
  const Row rows[] = {
      {"C", u'.', 0},
      {"de_DE.UTF-8", u',', 0},
      {"xx_NOWHERE.UTF-8", u'.', 0},  // a locale that is not installed reads as C
  };
  for (const Row& row : rows) {
    ScopedEnv env("LC_ALL", row.lcAll);
    EXPECT_EQ(LocaleInfo::userDecimalSeparator(), row.separator) << row.lcAll;
    EXPECT_EQ(LocaleInfo::userMeasurementSystem(), row.measurement) << row.lcAll;
  }
  // The process's own locale is not consulted.
  ScopedEnv env("LC_ALL", "C");
  // The returned name is copied into a std::string because the next setlocale call may overwrite
  // the buffer the returned pointer refers to.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  // When de_DE.UTF-8 is not installed, setlocale returns null, the process locale stays as it was,
  // and the check and the restore are both skipped.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    EXPECT_EQ(LocaleInfo::userDecimalSeparator(), u'.');
    std::setlocale(LC_NUMERIC, saved.c_str());
  }
}

TEST(LocaleInfo, LettersByUnicodeInEveryLocale) {
  struct Row {
    char16_t c;
    bool letter;
  };
  // Lone surrogate halves (0xD83D, 0xDE00) and NUL are not letters, even though 0xD83D starts a
  // valid pair.
  const Row rows[] = {{u'a', true},
                      {u'Z', true},
                      {u'\u00E9', true},
                      {u'\u0416', true},
                      {u'\u4E2D', true},
                      {u'1', false},
                      {u'_', false},
                      {u'\u00B0', false},
                      {u'\u00A0', false},
                      {char16_t(0xD83D), false},
                      {char16_t(0xDE00), false},
                      {0, false}};
  for (const Row& row : rows) {
    EXPECT_EQ(LocaleInfo::isLetter(row.c), row.letter) << static_cast<int>(row.c);
  }
}

TEST(LocaleInfo, ParseDoubleReadsALeadingNumber) {
  struct Row {
    std::u16string text;
    size_t length;  // units offered; npos for all
    double value;
    size_t consumed;
  };
  const size_t all = std::u16string::npos;
  // The count includes leading blanks: "  -1e3;" consumes 2 spaces plus "-1e3" = 6 and stops at
  // ';'. With "12345" and length 2, only "12" is offered. The emoji after "7" ends the number
  // after 1 unit, and "1,5" stops at the comma.
  const Row rows[] = {
      {u"2.5mm", all, 2.5, 3}, {u"  -1e3;", all, -1000.0, 6}, {u"0x10", all, 16.0, 4},
      {u".5", all, 0.5, 2},    {u"abc", all, 0.0, 0},         {u".", all, 0.0, 0},
      {u"", all, 0.0, 0},      {u"12345", 2, 12.0, 2},        {u"7\U0001F600", all, 7.0, 1},
      {u"1,5", all, 1.0, 1},
  };
  for (const Row& row : rows) {
    // The count starts at 99, so a call that left it unset would fail even the rows that expect 0.
    size_t consumed = 99;
    const size_t n = row.length == all ? row.text.size() : row.length;
    EXPECT_EQ(LocaleInfo::parseDouble(row.text.c_str(), n, &consumed), row.value);
    EXPECT_EQ(consumed, row.consumed);
  }
  // An overflowing exponent yields infinity rather than an error, and a null count pointer is
  // accepted.
  EXPECT_TRUE(std::isinf(LocaleInfo::parseDouble(u"1e999", 5, nullptr)));
  EXPECT_EQ(LocaleInfo::parseDouble(nullptr, 3, nullptr), 0.0);
}

}  // namespace

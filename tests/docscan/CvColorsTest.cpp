// Tests of the named inks: the built-in table, Colors.ini's lines (fields, numbers, encodings,
// over-long lines, the empty line that ends it, files that are folders), the table's life in
// the process, the crude conversions and the regmark layer test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/ScratchDir.h"
#include "zrutil/docscan/CvColors.h"
#include "zrutil/docscan/internal/ColorsIni.h"

namespace {

using zr::detail::ColorTable;

// Writes in binary mode so "\r\n" pairs and embedded 0 bytes reach the file unchanged; the
// temporary stream is closed at the end of the statement, before any test reads the file.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh table on each call keeps entries from earlier reads out of the result. The path is
// widened one byte per UTF-16 unit, which maps correctly only for ASCII paths such as the scratch
// ones.
ColorTable readIni(const std::string& path) {
  ColorTable table;
  const std::u16string wide(path.begin(), path.end());
  zr::detail::readColorsIni(wide.c_str(), table);
  return table;
}

TEST(CvColorsTest, BuiltInTableByIndexAndName) {
  struct Row {
    int index;
    const char* name;
    unsigned long colour;
  } rows[] = {{0, "Cyan", 0xFFFF00},     {3, "Black", 0},         {7, "Orange", 0x007FFF},
              {11, "White", 0xFFFFFF},   {15, "MCyan", 0xFFFF40}, {17, "Process_Red", 0x0000FF},
              {21, "LYellow", 0x007F7F}, {22, "MBlack", 0x808080}};
  // Each row is checked both ways: index to name, and name back to colour value.
  for (const Row& r : rows) {
    EXPECT_STREQ(GetCvColorName(r.index), r.name) << r.index;
    EXPECT_EQ(GetCvColorValue(r.name), r.colour) << r.name;
  }
  int count = 0;
  GetCvBuiltInColors(count);
  EXPECT_EQ(count, 20);
  // Unknown and null names both give 0, which is also Black's value, so a result of 0 alone does
  // not show that a name is missing.
  EXPECT_EQ(GetCvColorValue("cyan"), 0u);  // case-sensitive
  EXPECT_EQ(GetCvColorValue(nullptr), 0u);
}

TEST(CvColorsTest, LineParsingFollowsTheFiveFields) {
  struct Case {
    const char16_t* line;
    bool parsed;
    int index, colour, extra1, extra2;
  } cases[] = {
      {u"Violet c 800080 0 0", true, 12, 0x800080, 0, 0},
      {u"  Violet\t0xC 0x800080 -3 +4 trailing words", true, 12, 0x800080, -3, 4},
      {u"Violet c 800080 0", false, 0, 0, 0, 0},             // four fields
      {u"Violet zz 800080 0 0", false, 0, 0, 0, 0},          // index not hexadecimal
      {u"Violet c 1FFFFFFFF 0 0", false, 0, 0, 0, 0},        // colour beyond 32 bits
      {u"Violet c FFFFFFFF 0 0", true, 12, -1, 0, 0},        // the full 32 bits
      {u"Violet c 800080 2147483648 0", false, 0, 0, 0, 0},  // beyond int
      {u"Violet c 800080 -2147483648 0", true, 12, 0x800080, INT32_MIN, 0},
      {u"Violet 0x 800080 0 0", false, 0, 0, 0, 0},  // "0" read, then "x" fails
      {u"", false, 0, 0, 0, 0},
  };
  // Each line is parsed into its own empty table. The index field is read as hexadecimal, so "c"
  // and "0xC" both give 12. The colour FFFFFFFF is stored in an int as -1, and the extras are
  // signed decimals.
  for (const Case& c : cases) {
    ColorTable table;
    EXPECT_EQ(zr::detail::parseColorLine(c.line, table), c.parsed)
        << std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line));
    // A rejected line must leave nothing behind, not even a name with its other fields unread.
    if (!c.parsed) {
      EXPECT_TRUE(table.names.empty());
      continue;
    }
    ASSERT_EQ(table.names.size(), 1u);
    EXPECT_EQ(table.names[0], "Violet");
    EXPECT_EQ(table.indexes[0], c.index);
    EXPECT_EQ(table.colours[0], c.colour);
    EXPECT_EQ(table.extra1[0], c.extra1);
    EXPECT_EQ(table.extra2[0], c.extra2);
  }
}

// Traced: Violet is kept; "Short 1" has too few fields; the over-long line is dropped whole; Teal
// is kept even though its line ends in a bare "\n". The "\r\n" empty line then ends the file, so
// After is never read, and the indexes come from hex c and d.
TEST(CvColorsTest, FileEndsAtTheFirstEmptyLineAndSkipsBadOnes) {
  ScratchDir scratch;
  const std::string path = scratch.at("Colors.ini");
  writeFile(path,
            "Violet c 800080 1 2\r\n"
            "Short 1\r\n" +
                std::string(5000, 'X') +
                " d 1 0 0\r\n"  // over-long: skipped whole
                "Teal d 808000 0 0\n"
                "\r\n"
                "After e 123456 0 0\n");
  const ColorTable table = readIni(path);
  EXPECT_EQ(table.names, (std::vector<std::string>{"Violet", "Teal"}));
  EXPECT_EQ(table.indexes, (std::vector<int>{12, 13}));
  EXPECT_EQ(table.extra1, (std::vector<int>{1, 0}));
  EXPECT_EQ(table.extra2, (std::vector<int>{2, 0}));
}

TEST(CvColorsTest, LongNameIsSkippedNotCut) {
  ScratchDir scratch;
  const std::string path = scratch.at("Colors.ini");
  // A name that would read as "Violet" if the line were cut at the reading buffer.
  const std::string name = std::string(zr::detail::kColorsIniMaxLine, 'A') + "Violet";
  writeFile(path, name + " c 800080 0 0\nTeal d 808000 0 0\n");
  const ColorTable table = readIni(path);
  EXPECT_EQ(table.names, (std::vector<std::string>{"Teal"}));
}

TEST(CvColorsTest, EncodingsByteOrderMarksAndAnsiNames) {
  ScratchDir scratch;
  // Puts the byte order mark first, then each code unit low byte first (little-endian) or high
  // byte first (big-endian).
  auto utf16 = [](const std::u16string& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
      const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
      bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return bytes;
  };
  const std::string ansiName = "T\xFCrkis";  // "Türkis" in Windows-1252
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"UTF-16LE", utf16(u"T\u00FCrkis f 808000 0 0\r\n", false)},
      {"UTF-16BE", utf16(u"T\u00FCrkis f 808000 0 0\r\n", true)},
      {"UTF-8 with mark", "\xEF\xBB\xBFT\xC3\xBCrkis f 808000 0 0\n"},
      {"UTF-8", "T\xC3\xBCrkis f 808000 0 0\n"},
      {"ANSI", ansiName + " f 808000 0 0\n"},
  };
  // Every case overwrites the same file, so each read sees only that case's bytes.
  for (const Case& c : cases) {
    const std::string path = scratch.at("Colors.ini");
    writeFile(path, c.bytes);
    const ColorTable table = readIni(path);
    ASSERT_EQ(table.names.size(), 1u) << c.what;
    // All five encodings must yield the same single-byte name, and index f gives 15.
    EXPECT_EQ(table.names[0], ansiName) << c.what;
    EXPECT_EQ(table.indexes[0], 15) << c.what;
  }
}

TEST(CvColorsTest, JunkFoldersAndLinksGiveDefinedResults) {
  ScratchDir scratch;
  ASSERT_EQ(mkdir(scratch.at("folder").c_str(), 0700), 0);
  ASSERT_EQ(symlink(scratch.at("folder").c_str(), scratch.at("link").c_str()), 0);
  EXPECT_TRUE(readIni(scratch.at("folder")).names.empty());
  EXPECT_TRUE(readIni(scratch.at("link")).names.empty());
  EXPECT_TRUE(readIni(scratch.at("missing")).names.empty());
  std::string junk;
  // Each byte lies in 1..251, so the junk holds no 0 byte to end a line early.
  for (int i = 0; i < 70000; ++i) junk += static_cast<char>((i * 7919) % 251 + 1);
  writeFile(scratch.at("junk"), junk);
  readIni(scratch.at("junk"));  // any result, no crash
  // A 0 byte ends the line's text, as it ends a C string.
  writeFile(scratch.at("zero"), std::string("Violet c 800080 0 0\0 more", 26) + "\n");
  EXPECT_EQ(readIni(scratch.at("zero")).names.size(), 1u);
}

// The process-wide table: looked for again while empty, kept once it holds an entry, never
// overriding the built-in inks.
TEST(CvColorsTest, ProcessTableLoadsFromAppData) {
  ScratchDir scratch;
  ScopedEnv appDir("ZRUTIL_APPDIR", scratch.path().c_str());
  // Before AppData exists nothing is loaded: index 12 has an empty name and Violet's value is 0.
  EXPECT_STREQ(GetCvColorName(12), "");
  EXPECT_EQ(GetCvColorValue("Violet"), 0u);
  ASSERT_EQ(mkdir(scratch.at("AppData").c_str(), 0700), 0);
  // The file is written after a failed lookup, and the next lookup reads it, so an empty table is
  // looked for again.
  writeFile(scratch.at("AppData/Colors.ini"),
            "Cyan 0 123456 0 0\nViolet c 800080 5 6\n\nIgnored d 1 0 0\n");
  EXPECT_STREQ(GetCvColorName(12), "Violet");
  EXPECT_EQ(GetCvColorValue("Violet"), 0x800080u);
  // The file's Cyan line does not replace the built-in value or name, yet ReadMoreColors still
  // lists it. The lines after the empty one are never read, so index 13 stays unnamed.
  EXPECT_EQ(GetCvColorValue("Cyan"), 0xFFFF00u);
  EXPECT_STREQ(GetCvColorName(0), "Cyan");
  EXPECT_STREQ(GetCvColorName(13), "");
  std::vector<std::string> names;
  std::vector<int> indexes, colours, extra1, extra2;
  ReadMoreColors(names, indexes, colours, extra1, extra2);
  EXPECT_EQ(names, (std::vector<std::string>{"Cyan", "Violet"}));
  EXPECT_EQ(extra1, (std::vector<int>{0, 5}));
  // Kept for the process: a changed file is not seen.
  const char* kept = GetCvColorName(12);
  writeFile(scratch.at("AppData/Colors.ini"), "Other c 1 0 0\n");
  EXPECT_STREQ(GetCvColorName(12), "Violet");
  EXPECT_EQ(GetCvColorName(12), kept);
}

TEST(CvColorsTest, DummyConversions) {
  struct Case {
    unsigned in, out;
  } toRgb[] = {
      {0x0000FF00u, 0xFF00FFu},  // M 255 -> magenta
      {0x00FFFF00u, 0x0000FFu},  // M 255, Y 255 -> red
      {0xFF123456u, 0x000000u},  // K 255 -> black whatever C, M, Y
      {0x10203040u, 0xCFBFAFu},  // each channel less its ink and K
      {0, 0xFFFFFFu},
  };
  // The input is packed with K in the top byte, then Y, M and C in the low byte. Output red is the
  // low byte, floored at 0. Example 0x10203040: R = 0xFF−0x40−0x10 = 0xAF, G = 0xFF−0x30−0x10 =
  // 0xBF, B = 0xFF−0x20−0x10 = 0xCF, giving 0xCFBFAF.
  for (const Case& c : toRgb) EXPECT_EQ(DummyCMYK2RGB(c.in), c.out) << std::hex << c.in;
  Case toCmyk[] = {
      {0x808080u, 0x7F000000u},  // C = M = Y = 0, K = 127
      {0x0000FFu, 0x00FFFF00u},  // red: M, Y 255
      {0xFFFFFFu, 0},
      {0x000000u, 0xFF000000u},
  };
  // Uses the same layout in reverse. Grey 0x808080 gives K = 0xFF−0x80 = 0x7F, with C, M and Y
  // left at 0.
  for (const Case& c : toCmyk) EXPECT_EQ(DummyRGB2CMYK(c.in), c.out) << std::hex << c.in;
}

TEST(CvColorsTest, RegmarkLayerByPrefix) {
  struct Case {
    const char16_t* name;
    int expected;
  } cases[] = {{u"KX Regmark layer 2", 1},
               {u"KX regmark", 1},
               {u"KX barcode 1", 1},
               {u"KX Opts", 1},
               {u"GC RegCM3 x", 1},
               {u"GC Regmark", 1},
               {u"GC CM3 UUID 7", 1},
               {u"Layer KX Regmark", 0},
               {u"kx regmark", 0},
               {u"KX Reg", 0},
               {u"", 0}};
  // Only the start of the name counts: the same words later in the name give 0, and so does a
  // lowercase "kx".
  for (const Case& c : cases) EXPECT_EQ(isRegmarkLayer(AString(c.name)), c.expected);
}

}  // namespace

// Tests of the Mac/Windows character tables: the documented examples, every hand-chosen entry,
// the remaining entries against an independent composition through glibc's iconv, and the
// round trip of every character both sets have.
#include <gtest/gtest.h>

#include <iconv.h>

#include <array>
#include <map>
#include <optional>
#include <string>

#include "zrutil/host/ACharMap.h"

namespace {

enum Dir { M2W, W2M };

unsigned short convert(Dir dir, unsigned short ch, unsigned short codePage) {
  return dir == M2W ? ACharMap::MacToWin(ch, codePage) : ACharMap::WinToMac(ch, codePage);
}

struct Row {
  Dir dir;
  unsigned short codePage;
  unsigned short ch;
  unsigned short expected;
};

TEST(ACharMap, PassesThroughWhatItDoesNotMap) {
  const Row rows[] = {
      {M2W, 1252, 0x41, 0x41},   {W2M, 1252, 0x7F, 0x7F},   {M2W, 1252, 0x00, 0x00},
      {M2W, 1200, 0x80, 0x80},   {W2M, 0, 0xC4, 0xC4},      {W2M, 65001, 0xFF, 0xFF},
      {M2W, 1250, 0x141, 0x141}, {W2M, 1251, 0x100, 0x100}, {M2W, 1252, 0xFFFF, 0xFFFF},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(convert(r.dir, r.ch, r.codePage), r.expected)
        << (r.dir == M2W ? "MacToWin " : "WinToMac ") << std::hex << r.ch << " cp " << std::dec
        << r.codePage;
  }
}

// The hand-chosen entries, plus the letters that the three pairs are most often checked by.
TEST(ACharMap, ChosenEntries) {
  const Row rows[] = {
      // Examples: Mac 'Ä', euro and the currency sign, Cyrillic 'Ё', Central European 'Ó'.
      {M2W, 1252, 0x80, 0xC4},
      {W2M, 1252, 0x80, 0x3F},
      {M2W, 1252, 0xDB, 0xA4},
      {W2M, 1251, 0xA8, 0xDD},
      {M2W, 1251, 0xDD, 0xA8},
      {W2M, 1250, 0xD3, 0xEE},
      {M2W, 1250, 0xEE, 0xD3},
      // Mac OS Roman -> Windows-1252.
      {M2W, 1252, 0xB2, 0x3C},
      {M2W, 1252, 0xB3, 0x3E},
      {M2W, 1252, 0xB6, 0xF0},
      {M2W, 1252, 0xB7, 0x45},
      {M2W, 1252, 0xC5, 0x3D},
      {M2W, 1252, 0xDA, 0x2F},
      {M2W, 1252, 0xF5, 0x69},
      {M2W, 1252, 0xFA, 0x2E},
      {M2W, 1252, 0xFB, 0xB0},
      {M2W, 1252, 0xFD, 0x22},
      // Windows-1252 -> Mac OS Roman.
      {W2M, 1252, 0xA4, 0xDB},
      {W2M, 1252, 0xA6, 0x7C},
      {W2M, 1252, 0xAD, 0xD0},
      {W2M, 1252, 0xB2, 0x32},
      {W2M, 1252, 0xB3, 0x33},
      {W2M, 1252, 0xB9, 0x31},
      {W2M, 1252, 0xBC, 0xDA},
      {W2M, 1252, 0xBD, 0xDA},
      {W2M, 1252, 0xBE, 0xDA},
      {W2M, 1252, 0xD0, 0x44},
      {W2M, 1252, 0xD7, 0x78},
      {W2M, 1252, 0xDD, 0x59},
      {W2M, 1252, 0xDE, 0x50},
      {W2M, 1252, 0xF0, 0xB6},
      {W2M, 1252, 0xFD, 0x79},
      {W2M, 1252, 0xFE, 0x70},
      // Central European: caron and breve exchanged at Mac 0xFF.
      {M2W, 1250, 0xFF, 0xA2},
      {W2M, 1250, 0xA1, 0x3F},
      {W2M, 1250, 0xA2, 0xFF},
      {W2M, 1250, 0xAD, 0xD0},
      // Cyrillic: no ghe with upturn, 0xFF is the currency sign.
      {M2W, 1251, 0xA2, 0x3F},
      {M2W, 1251, 0xB6, 0x3F},
      {M2W, 1251, 0xFF, 0xA4},
      {W2M, 1251, 0x82, 0x2C},
      {W2M, 1251, 0x88, 0x3F},
      {W2M, 1251, 0xA4, 0xFF},
      {W2M, 1251, 0xA5, 0x3F},
      {W2M, 1251, 0xAD, 0xD0},
      {W2M, 1251, 0xB4, 0x3F},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(convert(r.dir, r.ch, r.codePage), r.expected)
        << (r.dir == M2W ? "MacToWin " : "WinToMac ") << std::hex << r.ch << " cp " << std::dec
        << r.codePage;
  }
}

// The hand-chosen sources of each table, by direction and code page.
const std::map<std::pair<Dir, unsigned short>, std::string>& chosenSources() {
  static const std::map<std::pair<Dir, unsigned short>, std::string> sources = {
      {{M2W, 1252}, "\xB2\xB3\xB6\xB7\xC5\xDA\xDB\xF5\xFA\xFB\xFD"},
      {{W2M, 1252}, "\x80\xA4\xA6\xAD\xB2\xB3\xB9\xBC\xBD\xBE\xD0\xD7\xDD\xDE\xF0\xFD\xFE"},
      {{M2W, 1250}, "\xFF"},
      {{W2M, 1250}, "\xA1\xA2\xAD"},
      {{M2W, 1251}, "\xA2\xB6\xFF"},
      {{W2M, 1251}, "\x82\x88\xA4\xA5\xAD\xB4"},
  };
  return sources;
}

bool isChosen(Dir dir, unsigned short codePage, unsigned short ch) {
  return chosenSources().at({dir, codePage}).find(static_cast<char>(ch)) != std::string::npos;
}

// The Unicode character of each code 128..255 of `charset`, as glibc's iconv decodes it.
std::array<std::optional<char32_t>, 128> decodeHighHalf(const char* charset) {
  std::array<std::optional<char32_t>, 128> out{};
  iconv_t cd = iconv_open("UTF-32LE", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv lacks " << charset;
    return out;
  }
  for (int code = 0x80; code <= 0xFF; ++code) {
    char in = static_cast<char>(code);
    unsigned char buf[8] = {};
    char* src = &in;
    char* dst = reinterpret_cast<char*>(buf);
    size_t inLeft = 1, outLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &src, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1) && outLeft == 4) {
      out[code - 0x80] = static_cast<char32_t>(buf[0] | buf[1] << 8 | buf[2] << 16 | buf[3] << 24);
    }
  }
  iconv_close(cd);
  return out;
}

struct Pair {
  unsigned short codePage;
  const char* macCharset;
  const char* winCharset;
};
const Pair kPairs[] = {{1252, "MACINTOSH", "CP1252"},
                       {1250, "MAC-CENTRALEUROPE", "CP1250"},
                       {1251, "MAC-CYRILLIC", "CP1251"}};

// Every entry that is not hand-chosen is the composition through Unicode, '?' where the target
// lacks the character. (glibc's Mac tables are an older edition only at entries that are chosen
// by hand anyway.)
TEST(ACharMap, OtherEntriesComposeThroughUnicode) {
  for (const Pair& p : kPairs) {
    auto mac = decodeHighHalf(p.macCharset);
    auto win = decodeHighHalf(p.winCharset);
    for (Dir dir : {M2W, W2M}) {
      const auto& from = dir == M2W ? mac : win;
      const auto& to = dir == M2W ? win : mac;
      for (unsigned short ch = 0x80; ch <= 0xFF; ++ch) {
        if (isChosen(dir, p.codePage, ch)) continue;
        unsigned short expected = 0x3F;
        for (unsigned short t = 0x80; from[ch - 0x80] && t <= 0xFF; ++t) {
          if (to[t - 0x80] == from[ch - 0x80]) expected = t;
        }
        EXPECT_EQ(convert(dir, ch, p.codePage), expected)
            << (dir == M2W ? "MacToWin " : "WinToMac ") << std::hex << ch << " cp " << std::dec
            << p.codePage;
      }
    }
  }
}

// A character that both sets have survives the way there and back, from either side.
TEST(ACharMap, RoundTripWhereBothSetsHaveTheCharacter) {
  for (const Pair& p : kPairs) {
    int pairs = 0;
    for (Dir dir : {M2W, W2M}) {
      Dir back = dir == M2W ? W2M : M2W;
      for (unsigned short ch = 0x80; ch <= 0xFF; ++ch) {
        unsigned short there = convert(dir, ch, p.codePage);
        if (there < 0x80 || isChosen(dir, p.codePage, ch) || isChosen(back, p.codePage, there))
          continue;
        EXPECT_EQ(convert(back, there, p.codePage), ch)
            << std::hex << ch << " -> " << there << " cp " << std::dec << p.codePage;
        ++pairs;
      }
    }
    // Most of each set is shared: a table that lost its entries would not reach this.
    EXPECT_GE(pairs, 2 * 80) << "cp " << p.codePage;
  }
}

}  // namespace

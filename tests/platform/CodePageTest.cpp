// Tests of CodePage: UTF-8 decoding and encoding with malformed input, the table and iconv
// code-page paths, the ZRUTIL_ACP setting, and the locale conversions.
//
// Inputs are copied into heap buffers of exactly their length, so ASan reports any read past `n`.
#include "zrutil/platform/text/CodePage.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using zr::platform::CodePage;

namespace {

// Decodes `bytes` from a heap buffer holding exactly those bytes into one of exactly that size.
std::u16string decodeExact(const std::string& bytes) {
  // Both buffers are exactly bytes.size() long, so a read past the input shows up under ASan. The
  // output is large enough because no UTF-8 byte yields more than one UTF-16 unit: a four-byte
  // sequence gives two units, and each replacement comes from at least one byte. n is the count of
  // units written.
  auto src = std::make_unique<char[]>(bytes.size());
  std::memcpy(src.get(), bytes.data(), bytes.size());
  auto dst = std::make_unique<char16_t[]>(bytes.size());
  size_t n = CodePage::utf8ToUtf16(src.get(), bytes.size(), dst.get());
  return std::u16string(dst.get(), n);
}

// The input is a heap copy of exactly units.size() units, so an overread is caught. utf16ToUtf8
// returns its own string, so the output needs no sizing.
std::string encodeExact(const std::u16string& units) {
  auto src = std::make_unique<char16_t[]>(units.size());
  std::copy(units.begin(), units.end(), src.get());
  return CodePage::utf16ToUtf8(src.get(), units.size());
}

// Switches LC_CTYPE for one test and puts the previous setting back.
class CtypeLocale {
 public:
  // The current name is copied into a std::string before the switch, because the pointer setlocale
  // returns may be overwritten by the next setlocale call.
  explicit CtypeLocale(const char* name) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    // ok_ records whether the requested locale exists, so callers can skip or fail instead of
    // running in another locale.
    ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  // Restores even when the switch failed; in that case the locale was never changed.
  ~CtypeLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

struct Utf8Case {
  std::string bytes;
  std::u16string units;
};

// Replacement follows maximal subparts. For example, in "\xE2\x82" followed by "A", E2 82 is a
// valid prefix cut short by 'A', so both bytes become one U+FFFD and 'A' decodes. E0 9F BF gives
// three replacements because E0 cannot be followed by 9F, so each byte stands alone.
TEST(CodePageTest, DecodesUtf8ReplacingMaximalInvalidSubparts) {
  const std::u16string bad(1, u'\uFFFD');
  const Utf8Case cases[] = {
      {"", u""},
      {"plain ascii, longer than one word", u"plain ascii, longer than one word"},
      {"abcdefghij\xC3\xA9klmnopqrstuv", u"abcdefghij\u00E9klmnopqrstuv"},
      // Boundaries of each sequence length.
      {"\xC2\x80", u"\u0080"},
      {"\xDF\xBF", u"\u07FF"},
      {"\xE0\xA0\x80", u"\u0800"},
      {"\xED\x9F\xBF", u"\uD7FF"},
      {"\xEE\x80\x80", u"\uE000"},
      {"\xEF\xBF\xBF", u"\uFFFF"},
      {"\xF0\x90\x80\x80", u"\U00010000"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      // Overlongs, surrogates, beyond U+10FFFF, bytes that never occur: one U+FFFD per byte.
      {"\xC0\x80", bad + bad},
      {"\xC1\xBF", bad + bad},
      {"\xE0\x9F\xBF", bad + bad + bad},
      {"\xED\xA0\x80", bad + bad + bad},
      {"\xED\xBF\xBF", bad + bad + bad},
      {"\xF0\x8F\xBF\xBF", bad + bad + bad + bad},
      {"\xF4\x90\x80\x80", bad + bad + bad + bad},
      {"\xF5\x80\x80\x80", bad + bad + bad + bad},
      {"\xFE\xFF", bad + bad},
      // Stray continuation bytes.
      {"\x80", bad},
      {"a\x80\xBF"
       "b",
       u"a" + bad + bad + u"b"},
      // A truncated sequence is one U+FFFD, and what follows it decodes normally.
      {"\xE2\x82"
       "A",
       bad + u"A"},
      {"\xF0\x9F\x98"
       "A",
       bad + u"A"},
      {"\xF0\x9F\xE2\x82\xAC", bad + u"\u20AC"},
      {"\xC3\xC3\xA9", bad + u"\u00E9"},
      // The example of the Unicode standard's substitution practice.
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       u"a" + bad + bad + bad + u"b" + bad + u"c" + bad + bad + u"d"},
  };
  // Both the exact-buffer overload and the one returning a string must give the same units.
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(decodeExact(c.bytes), c.units) << "input of " << c.bytes.size() << " bytes";
    EXPECT_EQ(CodePage::utf8ToUtf16(c.bytes.data(), c.bytes.size()), c.units);
  }
}

// Covers every strict prefix of a two-, three- and four-byte sequence; a four-byte sequence gives
// lengths 1 to 3. The cut always falls at the end of the exact buffer, and the "xy" variant checks
// the same cut after earlier text.
TEST(CodePageTest, TruncatedSequenceAtEveryLengthIsOneReplacement) {
  for (const std::string full : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
    for (size_t len = 1; len < full.size(); ++len) {
      EXPECT_EQ(decodeExact(full.substr(0, len)), u"\uFFFD") << full.size() << "/" << len;
      EXPECT_EQ(decodeExact("xy" + full.substr(0, len)), u"xy\uFFFD") << full.size() << "/" << len;
    }
  }
}

// bad is the UTF-8 form of U+FFFD. Every unpaired surrogate becomes one such three-byte sequence:
// a high one at the end, a low one first, a reversed pair, or two highs.
TEST(CodePageTest, EncodesUtf8WithUnpairedSurrogatesReplaced) {
  const std::string bad = "\xEF\xBF\xBD";
  const Utf8Case cases[] = {
      {"", u""},
      {"ascii text of some length", u"ascii text of some length"},
      {"caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"\xEF\xBF\xBF", u"\uFFFF"},
      {bad, std::u16string(1, char16_t(0xD83D))},
      {bad, std::u16string(1, char16_t(0xDE00))},
      {bad + "abcd", std::u16string(1, char16_t(0xD83D)) + u"abcd"},
      {bad + bad, std::u16string{char16_t(0xDE00), char16_t(0xD83D)}},
      {"abc" + bad + bad, u"abc" + std::u16string{char16_t(0xD800), char16_t(0xD800)}},
  };
  for (const Utf8Case& c : cases) EXPECT_EQ(encodeExact(c.units), c.bytes);

  // appendUtf8 keeps what out already holds and appends after it.
  std::string out = "kept:";
  CodePage::appendUtf8(u"\u00E9", 1, out);
  EXPECT_EQ(out, "kept:\xC3\xA9");
}

// Builds every scalar value from 1 to U+10FFFF, skipping D800–DFFF, which are not scalar values.
// One conversion each way over the whole string must give it back unchanged.
TEST(CodePageTest, Utf8RoundTripsEveryCodePoint) {
  std::u16string all;
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x10000) {
      all.push_back(static_cast<char16_t>(c));
    } else {
      // This is the standard surrogate split. For U+1F600: 0x1F600 - 0x10000 = 0xF600, shifted
      // right by 10 gives 0x3D, so the high unit is D83D; the low 10 bits are 0x200, so the low
      // unit is DE00.
      all.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      all.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  std::string utf8 = CodePage::utf16ToUtf8(all.data(), all.size());
  EXPECT_EQ(CodePage::utf8ToUtf16(utf8.data(), utf8.size()), all);
}

TEST(CodePageTest, EscapedBytesOfNativeNamesRoundTrip) {
  using Invalid = CodePage::Invalid;
  // With kEscape, a byte b that is not part of a valid character becomes unit 0xDC00 + b, so 0xE9
  // becomes 0xDCE9. Encoding turns such units back into the byte.
  auto esc = [](std::initializer_list<unsigned> bytes) {
    std::u16string units;
    for (unsigned b : bytes) units += static_cast<char16_t>(0xDC00 + b);
    return units;
  };
  // Each byte that is not part of a character becomes its own lone surrogate.
  const Utf8Case cases[] = {
      {"caf\xE9.txt", u"caf" + esc({0xE9}) + u".txt"},
      {"caf\xC3\xA9", u"caf\u00E9"},
      {"\xC0\x80", esc({0xC0, 0x80})},
      {"\xED\xA0\x80", esc({0xED, 0xA0, 0x80})},  // an encoded surrogate is three bytes
      {"\xF0\x9F\x98"
       "A",
       esc({0xF0, 0x9F, 0x98}) + u"A"},
      {"\xFF\xFE\xF0\x9F\x98\x80", esc({0xFF, 0xFE}) + u"\U0001F600"},
      {std::string(20, 'a') + "\x80", std::u16string(20, u'a') + esc({0x80})},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(CodePage::utf8ToUtf16(c.bytes.data(), c.bytes.size(), Invalid::kEscape), c.units);
    EXPECT_EQ(CodePage::utf16ToUtf8(c.units.data(), c.units.size(), Invalid::kEscape), c.bytes);
  }
  // Every byte string survives the trip, whatever it holds.
  std::string bytes;
  uint32_t state = 12345;
  // A fixed seed makes the 65536 bytes the same on every run. Each step keeps the top byte of the
  // state.
  for (int i = 0; i < 1 << 16; ++i) {
    state = state * 1103515245u + 12345u;
    bytes += static_cast<char>(state >> 24);
  }
  const std::u16string units = CodePage::utf8ToUtf16(bytes.data(), bytes.size(), Invalid::kEscape);
  EXPECT_EQ(CodePage::utf16ToUtf8(units.data(), units.size(), Invalid::kEscape), bytes);
  // Surrogates that stand for no byte are still replaced, and the default stays replacing.
  const std::u16string other{char16_t(0xDC7F), char16_t(0xD800)};
  EXPECT_EQ(CodePage::utf16ToUtf8(other.data(), other.size(), Invalid::kEscape),
            "\xEF\xBF\xBD\xEF\xBF\xBD");
  // Without kEscape the same unit is replaced, not turned back into byte E9.
  const std::u16string escaped = esc({0xE9});
  EXPECT_EQ(CodePage::utf16ToUtf8(escaped.data(), escaped.size()), "\xEF\xBF\xBD");
}

struct CodePageCase {
  unsigned codePage;
  std::string bytes;
  std::u16string units;
};

// Literals such as "\x82\xA0" "A" are split so the hex escape does not absorb the 'A'. In the 932
// cases, an invalid trail byte gives one U+FFFD and the following byte still decodes. A lead byte
// at the end of input also gives U+FFFD. The embedded NUL shows that decoding goes by length, not
// by terminator.
TEST(CodePageTest, DecodesSingleAndMultiByteCodePages) {
  const CodePageCase cases[] = {
      {1252, "Az\xE9\xFF", u"Az\u00E9\u00FF"},
      {1252, "\x80\x9F", u"\u20AC\u0178"},
      // Bytes cp1252 leaves undefined keep their value, as on Windows.
      {1252, "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
      {1252, std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {1250, "\x8A\xE8\xB9", u"\u0160\u010D\u0105"},
      {1251, "\xC0\xFF", u"\u0410\u044F"},
      {932,
       "\x82\xA0"
       "A\xB1",
       u"\u3042A\uFF71"},
      {932,
       "\x82\xA0\xFF"
       "A",
       u"\u3042\uFFFDA"},
      {932, "A\x82", u"A\uFFFD"},
      {936, "\x80\xD6\xD0", u"\u20AC\u4E2D"},
      {65001, "caf\xC3\xA9\xC0", u"caf\u00E9\uFFFD"},
  };
  for (const CodePageCase& c : cases) {
    auto src = std::make_unique<char[]>(c.bytes.size());
    std::memcpy(src.get(), c.bytes.data(), c.bytes.size());
    std::u16string out;
    ASSERT_TRUE(CodePage::decode(c.codePage, src.get(), c.bytes.size(), out)) << c.codePage;
    EXPECT_EQ(out, c.units) << c.codePage << " bytes " << c.bytes.size();
  }
}

// A surrogate pair is one character, so it becomes one '?'. Each lone surrogate gives its own '?'.
// Under 65001 a lone surrogate becomes the UTF-8 form of U+FFFD instead.
TEST(CodePageTest, EncodesWithQuestionMarkForMissingCharacters) {
  const CodePageCase cases[] = {
      {1252, "Az\xE9\x80\x9F", u"Az\u00E9\u20AC\u0178"},
      {1252, "\x81", u"\u0081"},
      {1252, "a?b", u"a\u4E00b"},
      {1252, "?x", u"\U0001F600x"},  // a surrogate pair is one character
      {1252, "??", std::u16string{char16_t(0xDC00), char16_t(0xD800)}},
      {1250, "\x8A\xE8?", u"\u0160\u010D\u00E8"},
      {932,
       "\x82\xA0"
       "A",
       u"\u3042A"},
      {932, "?x?", u"\u00E9x\U0001F600"},
      {932, "a?", u"a" + std::u16string(1, char16_t(0xD83D))},
      {65001, "\xE2\x82\xAC\xEF\xBF\xBD", u"\u20AC" + std::u16string(1, char16_t(0xDC00))},
  };
  for (const CodePageCase& c : cases) {
    std::string out;
    ASSERT_TRUE(CodePage::encode(c.codePage, c.units.data(), c.units.size(), out)) << c.codePage;
    EXPECT_EQ(out, c.bytes) << c.codePage;
  }
}

// Decoding all 256 bytes and encoding them back must return every byte, including those the code
// page leaves undefined. This holds only if each byte decodes to a unit that encodes to that same
// byte.
TEST(CodePageTest, SingleByteCodePagesRoundTripEveryByte) {
  std::string all(256, '\0');
  for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
  for (unsigned cp : {1250u, 1251u, 1252u, 1253u, 874u, 437u}) {
    std::u16string wide;
    std::string back;
    ASSERT_TRUE(CodePage::decode(cp, all.data(), all.size(), wide)) << cp;
    ASSERT_TRUE(CodePage::encode(cp, wide.data(), wide.size(), back)) << cp;
    EXPECT_EQ(back, all) << cp;
  }
}

// An unknown code page returns false and clears the output instead of leaving "stale" in it.
TEST(CodePageTest, UnknownCodePageFailsAndEmptiesOutput) {
  std::u16string wide = u"stale";
  std::string narrow = "stale";
  EXPECT_FALSE(CodePage::decode(12345, "abc", 3, wide));
  EXPECT_FALSE(CodePage::encode(12345, u"abc", 3, narrow));
  EXPECT_TRUE(wide.empty());
  EXPECT_TRUE(narrow.empty());
}

// The setting is read once per process, so each case runs in a fresh child process.
TEST(CodePageTest, AnsiCodePageComesFromEnvironment) {
  // The "threadsafe" style re-runs the test binary for each death test. setenv therefore affects
  // only that child, and the once-per-process read sees the new value.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* value;
    unsigned codePage;
    const char* byte;
    std::u16string decoded;
    const char* stderrPattern;
  };
  // stderrPattern "^$" requires the child to write nothing. An unusable value must name itself on
  // stderr and fall back to 1252. Under 932 and 65001, one lone byte is an incomplete character
  // and decodes to U+FFFD.
  const Case cases[] = {
      {nullptr, 1252, "\x80", u"\u20AC", "^$"},
      {"1250", 1250, "\x8A", u"\u0160", "^$"},
      {"932", 932, "\x82", u"\uFFFD", "^$"},
      {"65001", 65001, "\xC3", u"\uFFFD", "^$"},
      {"99999", 1252, "\x80", u"\u20AC", "ZRUTIL_ACP=99999"},
      {"12x", 1252, "\x80", u"\u20AC", "ZRUTIL_ACP=12x"},
  };
  for (const Case& c : cases) {
    // std::_Exit ends the child at once, without exit handlers or static destructors. The exit
    // code alone carries the result.
    EXPECT_EXIT(
        {
          if (c.value) {
            setenv("ZRUTIL_ACP", c.value, 1);
          } else {
            unsetenv("ZRUTIL_ACP");
          }
          bool ok = CodePage::ansiCodePage() == c.codePage &&
                    CodePage::ansiToUtf16(c.byte, 1) == c.decoded &&
                    CodePage::utf16ToAnsi(u"A", 1) == "A";
          std::u16string viaZero;  // code page 0 stands for the ANSI code page
          ok = ok && CodePage::decode(0, c.byte, 1, viaZero) && viaZero == c.decoded;
          std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), c.stderrPattern)
        << (c.value ? c.value : "(unset)");
  }
}

// In C.UTF-8 a four-byte character converts both ways. Invalid or cut input, and a lone surrogate,
// fail and clear the output. 0xC3 is not reported by isLocalLeadByte here.
TEST(CodePageTest, LocalConversionsInUtf8Locale) {
  CtypeLocale locale("C.UTF-8");
  // The test is skipped rather than failed when the system lacks this locale.
  if (!locale.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
  std::u16string wide;
  ASSERT_TRUE(CodePage::localToUtf16("caf\xC3\xA9 \xF0\x9F\x98\x80", wide));
  EXPECT_EQ(wide, u"caf\u00E9 \U0001F600");
  std::string narrow;
  ASSERT_TRUE(CodePage::utf16ToLocal(wide.data(), wide.size(), narrow));
  EXPECT_EQ(narrow, "caf\xC3\xA9 \xF0\x9F\x98\x80");

  wide = u"stale";
  EXPECT_FALSE(CodePage::localToUtf16("ok\xFF", wide));
  EXPECT_TRUE(wide.empty());
  EXPECT_FALSE(CodePage::localToUtf16("cut \xE2\x82", wide));
  narrow = "stale";
  const char16_t lone[] = {u'a', char16_t(0xD800), u'b'};
  EXPECT_FALSE(CodePage::utf16ToLocal(lone, 3, narrow));
  EXPECT_TRUE(narrow.empty());
  EXPECT_FALSE(CodePage::isLocalLeadByte(0xC3));
  EXPECT_FALSE(CodePage::isLocalLeadByte('a'));
}

// The C standard guarantees the "C" locale, so a failed switch here is an error, not a skip. A
// non-ASCII character cannot be converted and clears the output.
TEST(CodePageTest, LocalConversionsInCLocale) {
  CtypeLocale locale("C");
  ASSERT_TRUE(locale.ok());
  std::u16string wide;
  ASSERT_TRUE(CodePage::localToUtf16("plain", wide));
  EXPECT_EQ(wide, u"plain");
  std::string narrow;
  EXPECT_TRUE(CodePage::utf16ToLocal(u"plain", 5, narrow));
  EXPECT_EQ(narrow, "plain");
  EXPECT_FALSE(CodePage::utf16ToLocal(u"caf\u00E9", 4, narrow));
  EXPECT_TRUE(narrow.empty());
  EXPECT_FALSE(CodePage::isLocalLeadByte(0x82));
}

// 0x82 must be reported as a lead byte, while 0xB1 and 'A' must not.
TEST(CodePageTest, LeadBytesOfDoubleByteLocale) {
  CtypeLocale locale("ja_JP.SJIS");
  if (!locale.ok()) GTEST_SKIP() << "no Shift-JIS locale installed";
  EXPECT_TRUE(CodePage::isLocalLeadByte(0x82));
  EXPECT_FALSE(CodePage::isLocalLeadByte('A'));
  EXPECT_FALSE(CodePage::isLocalLeadByte(0xB1));  // half-width katakana: a whole character
  std::u16string wide;
  ASSERT_TRUE(
      CodePage::localToUtf16("\x82\xA0"
                             "A",
                             wide));
  EXPECT_EQ(wide, u"\u3042A");
}

// Even-numbered threads use 1250 and odd ones 932, with 200 round trips each. Each thread counts
// failures only in its own slot, so no element is written by two threads.
TEST(CodePageThreadTest, ConcurrentCodePageConversions) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      const unsigned cp = t % 2 ? 932 : 1250;
      const std::string bytes = t % 2 ? "\x82\xA0"
                                        "A"
                                      : "\x8A"
                                        "A";
      const std::u16string expected = t % 2 ? u"\u3042A" : u"\u0160A";
      for (int i = 0; i < 200; ++i) {
        std::u16string wide;
        std::string narrow;
        if (!CodePage::decode(cp, bytes.data(), bytes.size(), wide) || wide != expected ||
            !CodePage::encode(cp, wide.data(), wide.size(), narrow) || narrow != bytes) {
          ++failures[t];
        }
      }
    });
  }
  // All threads are joined before failures is read, so every count is final.
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace

// The surrogate pair must become a single wchar_t element, and the round trip must restore the
// original units.
TEST(CodePageTest, WideTextAndUtf16BothWays) {
  using zr::platform::CodePage;
  const std::u16string text = u"a\u00e9\U0001F600z";
  const std::wstring wide = CodePage::utf16ToWide(text.data(), text.size());
  EXPECT_EQ(wide, L"a\u00e9\U0001F600z");
  EXPECT_EQ(CodePage::wideToUtf16(wide.data(), wide.size()), text);
  // A lone surrogate, and a value beyond Unicode, become U+FFFD.
  const char16_t lone[] = {u'x', 0xD800, u'y'};
  EXPECT_EQ(CodePage::utf16ToWide(lone, 3), L"x\uFFFDy");
  const wchar_t beyond[] = {static_cast<wchar_t>(0x110000), L'q'};
  EXPECT_EQ(CodePage::wideToUtf16(beyond, 2), u"\uFFFDq");
}

// The pair D83D DE00 combines into 0x1F600 in both modes. kReplace replaces the leading low and
// trailing high surrogates, while kKeep copies them as their own values.
TEST(CodePageTest, LoneSurrogatesInWideTextAreReplacedOrKept) {
  using zr::platform::CodePage;
  const char16_t text[] = {u'x', 0xDC01, 0xD83D, 0xDE00, 0xD800};
  EXPECT_EQ(CodePage::utf16ToWide(text, 5, CodePage::LoneSurrogate::kReplace),
            std::wstring(L"x\uFFFD\U0001F600\uFFFD"));
  const std::wstring kept = CodePage::utf16ToWide(text, 5, CodePage::LoneSurrogate::kKeep);
  EXPECT_EQ(kept, (std::wstring{L'x', static_cast<wchar_t>(0xDC01), static_cast<wchar_t>(0x1F600),
                                static_cast<wchar_t>(0xD800)}));
}

// utf8CharLength gives the byte length of a well-formed first character, or 0. isValidUtf8 on the
// framed text is true only when the whole case is one character. For example, "\xE2\x41\xAC" has n
// = 3 but length 0, so it is invalid.
TEST(CodePageTest, StrictUtf8AndWellFormedUtf16) {
  using zr::platform::CodePage;
  struct Case {
    const char* bytes;
    size_t length;  // of the first character; 0 when there is none
  } cases[] = {
      {"A", 1},
      {"\xC3\xA9", 2},
      {"\xE2\x82\xAC", 3},
      {"\xF0\x9F\x98\x80", 4},
      {"\xF4\x8F\xBF\xBF", 4},  // U+10FFFF
      {"\xC0\xAF", 0},          // overlong
      {"\xE0\x80\xAF", 0},      // overlong
      {"\xED\xA0\x80", 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
      {"\x80", 0},              // a stray continuation byte
      {"\xE2\x82", 0},          // cut
      {"\xE2\x41\xAC", 0},      // broken by an ASCII byte
  };
  for (const Case& c : cases) {
    // strlen is enough because no case contains a NUL byte.
    const size_t n = std::strlen(c.bytes);
    EXPECT_EQ(CodePage::utf8CharLength(c.bytes, n), c.length) << c.bytes;
    const std::string framed = std::string("ok ") + c.bytes + " ok";
    // The " ok" framing checks that bad bytes are caught in the middle of text, not only at its
    // ends.
    EXPECT_EQ(CodePage::isValidUtf8(framed.data(), framed.size()), c.length == n) << c.bytes;
  }
  EXPECT_EQ(CodePage::utf8CharLength("", 0), 0u);

  const char16_t pair[] = {u'a', 0xD83D, 0xDE00};
  const char16_t high[] = {u'a', 0xD83D};
  const char16_t low[] = {0xDE00, u'a'};
  const char16_t reversed[] = {0xDE00, 0xD83D};
  // Only a high surrogate directly followed by a low one is accepted.
  EXPECT_TRUE(CodePage::isWellFormedUtf16(pair, 3));
  EXPECT_FALSE(CodePage::isWellFormedUtf16(high, 2));
  EXPECT_FALSE(CodePage::isWellFormedUtf16(low, 2));
  EXPECT_FALSE(CodePage::isWellFormedUtf16(reversed, 2));
}

// Tests of AString's conversions to and from 8-bit text (UTF-8, the ANSI code page, the C
// locale), number parsing, printf-style formatting and locale decimal formatting.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

#include "zrutil/core/AString.h"
#include "zrutil/platform/text/CodePage.h"

namespace {

// Sets one locale category for the lifetime of the object, restoring the previous one.
class ScopedLocale {
 public:
  ScopedLocale(int category, const char* name)
      : category_(category), saved_(std::setlocale(category, nullptr)) {
    ok_ = std::setlocale(category, name) != nullptr;
  }
  ~ScopedLocale() { std::setlocale(category_, saved_.c_str()); }
  bool ok() const { return ok_; }

 private:
  int category_;
  std::string saved_;
  bool ok_ = false;
};

struct Utf8Case {
  const char* utf8;
  const char16_t* text;
};

// Each case runs through four paths: the const char* constructor, both fromUtf8 overloads and
// assignment from const char*, so all four must decode and replace malformed input in the same
// way. A stray 0xFF becomes one U+FFFD, a lead byte with nothing after it becomes one U+FFFD, and
// the three bytes of an encoded surrogate become three U+FFFD, one per byte.
TEST(AStringConversionTest, Utf8Decoding) {
  const Utf8Case cases[] = {
      {"\xC3\xA9", u"\u00e9"},
      {"caf\xC3\xA9", u"caf\u00e9"},
      {"\xF0\x9F\x98\x80!", u"\U0001F600!"},
      {"a\xFFz", u"a\uFFFDz"},                  // invalid byte replaced
      {"\xC3", u"\uFFFD"},                      // truncated sequence replaced
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate is not UTF-8
  };
  for (const Utf8Case& c : cases) {
    // Streaming the raw input into the failure message shows which case failed.
    EXPECT_EQ(AString(c.utf8), c.text) << c.utf8;
    EXPECT_EQ(AString::fromUtf8(c.utf8), c.text) << c.utf8;
    EXPECT_EQ(AString::fromUtf8(std::string_view(c.utf8)), c.text) << c.utf8;
    AString assigned;
    assigned = c.utf8;
    EXPECT_EQ(assigned, c.text);
  }
}

// The (const char*, n) constructor reads at most n bytes and stops at the first decoded 0 even
// inside n. A negative count reads up to the terminator, and a count of 0, a null pointer or a
// leading 0 gives an empty string.
TEST(AStringConversionTest, Utf8WithByteCount) {
  EXPECT_EQ(AString("ab\0cd", 5), u"ab");  // ends at the first 0 produced
  EXPECT_EQ(AString("abcdef", 3), u"abc");
  // Only the first of the two bytes of é is inside the count, so the truncated sequence decodes to
  // a single U+FFFD.
  EXPECT_EQ(AString("\xC3\xA9", 1), u"\uFFFD");  // cut inside a sequence
  EXPECT_EQ(AString("abc", -1), u"abc");
  EXPECT_TRUE(AString("abc", 0).IsEmpty());
  EXPECT_TRUE(AString(static_cast<const char*>(nullptr), 3).IsEmpty());
  EXPECT_TRUE(AString("\0abc", 4).IsEmpty());
}

// FromUtf8 and FromANSI return 1 when they produced text and 0 for empty or null input. In the 0
// case they still clear the output, so "old" does not survive.
TEST(AStringConversionTest, FromUtf8AndFromAnsiReportEmptyInput) {
  AString out(u"old");
  EXPECT_EQ(AString::FromUtf8("x\xC3\xA9", out), 1);
  EXPECT_EQ(out, u"x\u00e9");
  EXPECT_EQ(AString::FromUtf8("", out), 0);
  EXPECT_TRUE(out.IsEmpty());
  out = u"old";
  EXPECT_EQ(AString::FromUtf8(nullptr, out), 0);
  EXPECT_TRUE(out.IsEmpty());

  // The ANSI expectations below assume code page 1252, and ASSERT_EQ ends the test on any other
  // code page.
  ASSERT_EQ(zr::platform::CodePage::ansiCodePage(), 1252u);
  // Each byte decodes to one UTF-16 unit, so two bytes give two characters.
  EXPECT_EQ(AString::FromANSI("\x80\xE9", out), 1);
  EXPECT_EQ(out, u"\u20ac\u00e9");
  EXPECT_EQ(AString::FromANSI("", out), 0);
  EXPECT_TRUE(out.IsEmpty());
  // The encoding tag picks the decoder: the same é is one byte under eANSI and two bytes under
  // eUTF8.
  EXPECT_EQ(AString("\xE9", AString::eANSI), u"\u00e9");
  EXPECT_EQ(AString("\xC3\xA9", AString::eUTF8), u"\u00e9");
  EXPECT_TRUE(AString(nullptr, AString::eANSI).IsEmpty());
  // fromLocal8Bit is expected to decode the byte 0xE9 to é as the ANSI cases do, and to give an
  // empty string for null.
  EXPECT_EQ(AString::fromLocal8Bit("\xE9t\xE9"), u"\u00e9t\u00e9");
  EXPECT_TRUE(AString::fromLocal8Bit(nullptr).IsEmpty());
}

// Each text must come back unchanged after UTF-16 to UTF-8 to UTF-16, including surrogate pairs
// and an embedded 0. longText repeats é plus an emoji 200 times: 3 units and 6 UTF-8 bytes per
// round, so 600 units and 1200 bytes.
TEST(AStringConversionTest, Utf8RoundTrips) {
  std::u16string longText;
  for (int i = 0; i < 200; ++i) longText += u"\u00e9\U0001F600";  // past the stack buffer
  const std::u16string texts[] = {u"plain", u"\u00e9t\u00e9", u"\U0001F600 \U00010428", longText,
                                  u"a\u0000b"};
  for (const std::u16string& t : texts) {
    const AString s(t);
    const std::string utf8 = AString::ToUtf8(s);
    EXPECT_EQ(AString::fromUtf8(std::string_view(utf8)).toU16String(), t);
    EXPECT_EQ(s.toStdString(), utf8);
    // toUtf8 returns a C string, which can only be compared up to its first 0 byte. The substr
    // cuts the expected bytes to that same prefix, which is all of utf8 except for the embedded-0
    // text.
    EXPECT_EQ(std::string(s.toUtf8()), utf8.substr(0, std::strlen(utf8.c_str())));
    // The const char* conversion and toLatin1 are expected to yield equal C strings.
    EXPECT_STREQ(static_cast<const char*>(s), s.toLatin1());
  }
  // An unpaired high surrogate is encoded as the three bytes of U+FFFD and does not produce an
  // invalid sequence.
  EXPECT_EQ(AString::ToUtf8(AString(u"a\xD800z")), "a\xEF\xBF\xBDz");  // unpaired surrogate
  EXPECT_EQ(AString::ToUtf8(AString()), "");
  EXPECT_STREQ(AString().toUtf8(), "");
}

// toUtf8 returns a pointer into a cache held by the string. Copies must not share that cache: b
// and c convert and change on their own, and p still reads a's text afterwards.
TEST(AStringConversionTest, Utf8CacheBelongsToItsObject) {
  AString a(u"first \u00e9");
  const char* p = a.toUtf8();
  AString b(a);
  // SetAt detaches b from a's buffer before writing, so a's text and its cached bytes stay as they
  // were.
  b.SetAt(0, u'F');
  EXPECT_STREQ(b.toUtf8(), "First \xC3\xA9");
  EXPECT_STREQ(p, "first \xC3\xA9");  // untouched by the copy's conversion
  AString c;
  c = a;
  c = u"other";
  EXPECT_STREQ(c.toUtf8(), "other");
  EXPECT_STREQ(p, "first \xC3\xA9");
  // Converting into a string from its own cache.
  AString::FromUtf8(a.toUtf8(), a);
  EXPECT_EQ(a, u"first \u00e9");
}

// toLocal8Bit follows LC_CTYPE. Under "C" only ASCII converts, and a character outside ASCII makes
// the whole result empty. Under C.UTF-8, é becomes its two UTF-8 bytes. The inner scope restores
// the previous locale before the second switch.
TEST(AStringConversionTest, LocalConversionFollowsTheCLocale) {
  {
    ScopedLocale c(LC_CTYPE, "C");
    EXPECT_STREQ(AString(u"abc").toLocal8Bit(), "abc");
    EXPECT_STREQ(AString(u"\u00e9").toLocal8Bit(), "");  // not representable in ASCII
    EXPECT_STREQ(AString().toLocal8Bit(), "");
  }
  ScopedLocale utf8(LC_CTYPE, "C.UTF-8");
  // ASSERT_TRUE ends the test where the C.UTF-8 locale is not available.
  ASSERT_TRUE(utf8.ok());
  EXPECT_STREQ(AString(u"\u00e9").toLocal8Bit(), "\xC3\xA9");
}

// The size argument counts char16_t units, terminator included. A successful call returns the
// units written, terminator included. Filling dst with '#' shows whether anything was written past
// the terminator.
TEST(AStringConversionTest, MbstowcszKeepsWithinTheDestination) {
  char16_t dst[8];
  auto reset = [&] { std::fill(std::begin(dst), std::end(dst), u'#'); };

  reset();
  // "ab" plus the byte 0x80, which becomes U+20AC in 1252, is three units plus the terminator, so
  // the call returns 4 and dst[4] keeps its '#'.
  EXPECT_EQ(AString_mbstowcsz(dst, "ab\x80", 8), 4u);
  EXPECT_EQ(std::u16string(dst), u"ab\u20ac");
  EXPECT_EQ(dst[4], u'#');

  reset();
  // A size of 4 holds three units and a terminator, so six characters fail with 0. The three units
  // that fit still end with a terminator, and nothing is written past index 3.
  EXPECT_EQ(AString_mbstowcsz(dst, "abcdef", 4), 0u);  // too small: failure, terminated prefix
  EXPECT_EQ(std::u16string(dst), u"abc");
  EXPECT_EQ(dst[4], u'#');

  reset();
  // A size of 0 writes nothing. With a null destination and size 0, the call instead reports the
  // units needed: 3 plus the terminator for "abc".
  EXPECT_EQ(AString_mbstowcsz(dst, "abc", 0), 0u);
  EXPECT_EQ(dst[0], u'#');
  EXPECT_EQ(AString_mbstowcsz(nullptr, "abc", 0), 4u);  // measuring
  // An empty source with room for one unit writes only the terminator and returns 1, while a null
  // source returns 0.
  EXPECT_EQ(AString_mbstowcsz(dst, "", 1), 1u);
  EXPECT_EQ(dst[0], 0);
  EXPECT_EQ(AString_mbstowcsz(dst, nullptr, 8), 0u);
  EXPECT_EQ(AString_mbstowcsz(dst, "abc", 4), 4u);  // exact fit
  EXPECT_EQ(std::u16string(dst), u"abc");
}

// The 8-bit direction keeps the same contract in bytes: the count includes the terminator, an
// overflow returns 0 with a terminated prefix, and null destination with size 0 measures.
TEST(AStringConversionTest, WcstombszKeepsWithinTheDestination) {
  char dst[8];
  auto reset = [&] { std::memset(dst, '#', sizeof dst); };

  reset();
  // é and € each become one byte in 1252, so two bytes plus the terminator give 3.
  EXPECT_EQ(AString_wcstombsz(dst, u"\u00e9\u20ac", 8), 3u);
  EXPECT_STREQ(dst, "\xE9\x80");
  EXPECT_EQ(dst[3], '#');

  reset();
  // A size of 3 holds "ab" and the terminator, so "abcdef" fails and returns 0.
  EXPECT_EQ(AString_wcstombsz(dst, u"abcdef", 3), 0u);
  EXPECT_STREQ(dst, "ab");
  EXPECT_EQ(dst[3], '#');

  reset();
  EXPECT_EQ(AString_wcstombsz(dst, u"abc", 0), 0u);
  EXPECT_EQ(dst[0], '#');
  EXPECT_EQ(AString_wcstombsz(nullptr, u"abc", 0), 4u);
  EXPECT_EQ(AString_wcstombsz(dst, nullptr, 8), 0u);
  // The emoji is two UTF-16 units but is written as a single '?', so one byte plus the terminator
  // returns 2.
  EXPECT_EQ(AString_wcstombsz(dst, u"\U0001F600", 8), 2u);  // not in 1252: '?'
  EXPECT_STREQ(dst, "?");
}

TEST(AStringConversionTest, NumbersAtTheStart) {
  ScopedLocale c(LC_NUMERIC, "C");
  const std::pair<const char16_t*, int> ints[] = {
      {u"42abc", 42},
      {u"abc", 0},
      {u"  -17 x", -17},
      {u"\t+8", 8},
      {u"", 0},
      {u"3.9", 3},
      {u"0x10", 0},
      {u"99999999999", INT_MAX},
      {u"-99999999999", INT_MIN},
      {u"\u00e9 5", 0},
      {u"- 5", 0},
  };
  // toInt skips leading blanks and tabs and takes a sign only when a digit follows directly. It
  // stops at the first non-digit and saturates at INT_MAX or INT_MIN. "0x10" therefore reads only
  // its 0, "3.9" reads 3, and "- 5" reads 0.
  for (const auto& [text, value] : ints) EXPECT_EQ(AString(text).toInt(), value) << AString(text);

  const std::pair<const char16_t*, double> doubles[] = {
      {u"1.5", 1.5}, {u" -2.25e2xyz", -225.0}, {u"abc", 0.0}, {u".5", 0.5}, {u"", 0.0}, {u"7", 7.0},
      {u"1,5", 1.0},
  };
  for (const auto& [text, value] : doubles)
    EXPECT_DOUBLE_EQ(AString(text).toDouble(), value) << AString(text);
}

// actual is built while the array is initialised, so every Format call has already run before the
// loop compares.
struct FormatCase {
  const char16_t* expected;
  AString actual;
};

// In these formats "%s" and "%ls" take a char16_t string, while "%hs" and "%S" take narrow strings
// decoded as UTF-8. The "%%s" case shows that the rewrite of "%s" also applies after a doubled
// percent, so printf then prints "%ls".
TEST(AStringConversionTest, FormatRules) {
  const char16_t* wide = u"w\u00e9";
  const FormatCase cases[] = {
      {u"w\u00e9-7", AString().Format(u"%s-%d", wide, 7)},
      {u"", AString(u"old").Format(u"")},
      {u"%ls", AString().Format(u"%%s")},  // the rewrite also hits a doubled percent
      {u"[w\u00e9]", AString().Format(u"[%ls]", wide)},
      {u"x:2.50", AString().Format(u"%c:%.2f", u'x', 2.5)},
      {u"utf8 \u00e9", AString().Format(u"%hs %S", "utf8", "\xC3\xA9")},
      {u"a", AString().Format(u"a%c", 0)},  // the text ends at its first 0
      {u"7", AString().Format(AString(u"%d"), 7)},
      {u"w\u00e9/3", AString::FastFormat(u"%s/%u", wide, 3u)},
      // A formatting error gives "" (a format written in the call would not compile).
      {u"", AString(u"old").Format(static_cast<const char16_t*>(u"bad %"))},
      {u"", AString(u"old").Format(static_cast<const char16_t*>(nullptr))},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// Hosts ported from the framework pass their strings to "%s" as they are: an AString or a
// CString gives its text, in a format written in the call or held in a variable, through
// Format and FastFormat.
TEST(AStringConversionTest, FormatTakesStringObjectsForPercentS) {
  // %s consumes AString and CString objects directly, whether the format is a literal, an AString,
  // a char16_t pointer or a CString, through both Format and FastFormat.
  const AString printer(u"Cutter \u00c4");
  const CString port(u"9100");
  const AString fmt(u"%s:%s #%d");
  const char16_t* pointerFmt = u"%s:%s #%d";
  // An unscoped enumerator passed for %d is expected to print its value, 2.
  enum Slot { kSecond = 2 };
  const FormatCase cases[] = {
      {u"Cutter \u00c4:9100 #2", AString().Format(u"%s:%s #%d", printer, port, kSecond)},
      {u"Cutter \u00c4:9100 #2", AString().Format(fmt, printer, port, 2)},
      {u"Cutter \u00c4:9100 #2", AString().Format(pointerFmt, printer, port, 2)},
      {u"Cutter \u00c4:9100 #2", AString().Format(CString(u"%s:%s #%d"), printer, port, 2)},
      {u"Cutter \u00c4:9100 #2", AString::FastFormat(u"%s:%s #%d", printer, port, 2)},
      {u"Cutter \u00c4:9100 #2", AString::FastFormat(fmt, printer, port, 2)},
      {u"[   Cutter]", AString().Format(u"[%*.6ls]", 9, printer)},
      {u"printer Cutter \u00c4", AString().Format(u"printer %s", printer)},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(c.actual, c.expected);
  // A format that is the string itself.
  AString self(u"%s and %s");
  // self is both the format and the first argument, so Format must read the old text for both uses
  // before it writes the result.
  self.Format(self, self, u"more");
  EXPECT_EQ(self, u"%s and %s and more");
}

// The 600-unit text is the destination and also both arguments, through GetString pointers. The
// result is 1 + 600 + 1 + 600 + 1 = 1203 units in an allocation of exactly that size. Mid(600, 3)
// covers index 600 (the last x of the first copy), the bar at 601 and the first x of the second
// copy.
TEST(AStringConversionTest, FormatLongTextAndArgumentsFromItself) {
  AString s(u'x', 600);
  s.Format(u"<%s|%s>", s.GetString(), s.GetString());
  EXPECT_EQ(s.GetLength(), 1203);
  EXPECT_EQ(s.Left(2), u"<x");
  EXPECT_EQ(s.Mid(600, 3), u"x|x");
  EXPECT_EQ(s.GetAllocLength(), 1203);

  AString t(u"abc");
  t.Format(u"%s%s", t.GetString(), t.GetString());
  EXPECT_EQ(t, u"abcabc");

  // Zero padding to width 700 gives 699 zeros followed by the 5.
  AString big = AString::FastFormat(u"%0700d", 5);
  EXPECT_EQ(big.GetLength(), 700);
  EXPECT_EQ(big.Right(2), u"05");
}

// GetBuffer(40) leaves an unshared 40-unit buffer that Format fills in place. Once `shared` holds
// a reference to it, the next Format must leave that text alone.
TEST(AStringConversionTest, FormatReusesAnUnsharedBuffer) {
  AString s;
  s.GetBuffer(40);
  const char16_t* p = s.GetString();
  s.Format(u"%d", 12345);
  EXPECT_EQ(s, u"12345");
  EXPECT_EQ(s.GetString(), p);
  EXPECT_EQ(s.GetAllocLength(), 40);
  AString shared(s);
  s.Format(u"%d", 6);
  EXPECT_EQ(shared, u"12345");
  EXPECT_EQ(s, u"6");
}

struct DecimalCase {
  double value;
  int decimals;
  const char16_t* expected;
};

// Rounding goes half away from zero: -0.25 at one place gives -0.3, and 1234.5 at none gives 1235.
// Negative decimals round to the left of the point. Magnitudes from 1e121 up, infinities and NaN
// give "NaN". A negative value that rounds to zero keeps its sign.
TEST(AStringConversionTest, LocalDecimalFormatInTheCLocale) {
  ScopedLocale c(LC_NUMERIC, "C");
  const DecimalCase cases[] = {
      {2.5, 2, u"2.50"},
      {-0.25, 1, u"-0.3"},
      {1234.5, 0, u"1235"},
      {1e121, 2, u"NaN"},
      {-1e121, 2, u"NaN"},
      {INFINITY, 1, u"NaN"},
      {NAN, 1, u"NaN"},
      {-0.04, 1, u"-0.0"},
      {0.0, 2, u"0.00"},
      {-3.14159, 3, u"-3.142"},
      {0.999, 2, u"1.00"},
      {1234.5678, -2, u"1200"},
      {7.0, 12, u"7.000000000000"},
      {0.5, 25, u"0.5000000000000000000000000"},
  };
  for (const DecimalCase& c : cases) {
    AString s;
    s.LocalDecimalFormat(c.value, c.decimals);
    EXPECT_EQ(s, c.expected) << c.value << " " << c.decimals;
  }
  AString limit;
  // 1e120 is still formatted as digits and not as "NaN", and the check expects 120 units.
  limit.LocalDecimalFormat(1e120, 0);  // still a number: 120 digits
  EXPECT_EQ(limit.GetLength(), 120);
}

// Tries several names of locales that use a decimal comma and runs the checks under the first one
// setlocale accepts. The test returns after that first locale, and the ScopedLocale destructor
// restores the previous locale on return and after each failed attempt. If no name is accepted,
// the test is skipped.
TEST(AStringConversionTest, LocalDecimalFormatUsesTheLocaleDecimalPoint) {
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"};
  for (const char* name : names) {
    ScopedLocale numeric(LC_NUMERIC, name);
    if (!numeric.ok()) continue;
    AString s;
    s.LocalDecimalFormat(3.14159, 2);
    EXPECT_EQ(s, u"3,14");
    s.LocalDecimalFormat(-0.04, 1);
    EXPECT_EQ(s, u"-0,0");
    return;
  }
  GTEST_SKIP() << "no locale with a decimal comma installed";
}

}  // namespace

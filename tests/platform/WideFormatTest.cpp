// Tests of WideFormat: each conversion family, flags, width and precision (integers checked
// against the C library's printf), strings and their precision, truncation and measuring, and
// malformed formats.
#include "zrutil/platform/text/WideFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zrutil/platform/text/CodePage.h"

using zr::platform::CodePage;
using zr::platform::WideFormat;

namespace {

// Used only to print format strings and results in failure messages.
std::string utf8(const std::u16string& s) {
  return CodePage::utf16ToUtf8(s.data(), s.size());
}

// Widens byte by byte, so it is used only where the narrow text is ASCII.
std::u16string widen(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

// Measures, then formats into a buffer of exactly the measured size plus guard units, checking
// the length, the terminator and that nothing beyond it was written.
template <typename... A>
testing::AssertionResult formats(const std::u16string& expected, const char16_t* fmt, A... args) {
  // A null destination with capacity 0 only measures and writes nothing.
  const int measured = WideFormat::format(nullptr, 0, fmt, args...);
  if (measured < 0) return testing::AssertionFailure() << utf8(fmt) << " returned " << measured;
  // Three extra units: one for the terminator and two guards that must stay '#'.
  std::vector<char16_t> buf(static_cast<size_t>(measured) + 3, u'#');
  // The capacity is exactly measured+1, the smallest that holds the whole result.
  const int n = WideFormat::format(buf.data(), static_cast<size_t>(measured) + 1, fmt, args...);
  const std::u16string got(buf.data(), static_cast<size_t>(measured));
  // buf[measured+1] still being '#' proves that nothing was written past the terminator.
  if (n != measured || buf[measured] != u'\0' || buf[measured + 1] != u'#' || got != expected) {
    return testing::AssertionFailure()
           << utf8(fmt) << ": got \"" << utf8(got) << "\" (" << n << ", measured " << measured
           << "), expected \"" << utf8(expected) << "\"";
  }
  return testing::AssertionSuccess();
}

template <typename... A>
int formatResult(char16_t* dst, size_t capacity, const char16_t* fmt, A... args) {
  return WideFormat::format(dst, capacity, fmt, args...);
}

TEST(WideFormatTest, IntegersMatchCPrintf) {
  const char* flagSets[] = {"", "-", "+", " ", "#", "0", "-0", "+0", "#0", "- #", "+ "};
  const char* widths[] = {"", "1", "7"};
  const char* precisions[] = {"", ".", ".0", ".1", ".4"};
  const char convs[] = "diuoxX";
  // int(v) keeps the low 32 bits: 0x7FFFFFFF stays as it is, LLONG_MAX becomes -1 and LLONG_MIN
  // becomes 0, and the same int is passed to snprintf.
  const long long values[] = {0, 1, -1, 42, -42, 255, 0x7FFFFFFF, INT_MIN, LLONG_MIN, LLONG_MAX};
  for (const char* flags : flagSets) {
    for (const char* width : widths) {
      for (const char* precision : precisions) {
        for (const char* conv = convs; *conv; ++conv) {
          for (long long v : values) {
            const std::string base = std::string("[%") + flags + width + precision;
            char narrow[64];
            std::snprintf(narrow, sizeof narrow, (base + *conv + "]").c_str(), static_cast<int>(v));
            EXPECT_TRUE(formats(widen(narrow), widen(base + *conv + "]").c_str(), int(v)));
            std::snprintf(narrow, sizeof narrow, (base + "ll" + *conv + "]").c_str(), v);
            EXPECT_TRUE(formats(widen(narrow), widen(base + "ll" + *conv + "]").c_str(), v));
            // The I64 prefix is compared with the ll output of snprintf, since the C library has
            // no I64.
            EXPECT_TRUE(formats(widen(narrow), widen(base + "I64" + *conv + "]").c_str(), v));
          }
        }
      }
    }
  }
}

// Compares every combination with the C library's printf in the current LC_NUMERIC locale.
void expectDoublesMatchCPrintf() {
  const char* flagSets[] = {"", "-", "+", " ", "0", "-0", "+0", " 0", "#"};
  const char* widths[] = {"", "1", "12"};
  const char* precisions[] = {"", ".", ".0", ".1", ".2", ".6", ".17", ".40"};
  const char convs[] = "eEfFgG";
  // The values include a negative zero, the subnormal 5e-324, both infinities and NaN.
  const double values[] = {0.0,     -0.0,     1.0,       -1.5,   2.5,      0.125,     3.14159,
                           1e-7,    123456.0, 9.9999999, 1e15,   1e22,     1e300,     -1e-300,
                           DBL_MAX, DBL_MIN,  5e-324,    0.5e-4, INFINITY, -INFINITY, NAN};
  for (const char* flags : flagSets) {
    for (const char* width : widths) {
      for (const char* precision : precisions) {
        for (const char* conv = convs; *conv; ++conv) {
          for (double v : values) {
            const std::string fmt = std::string("[%") + flags + width + precision + *conv + "]";
            // 512 covers the widest case: %.40f of DBL_MAX is 309 integer digits, a point and 40
            // decimals, about 350 characters.
            char narrow[512];
            std::snprintf(narrow, sizeof narrow, fmt.c_str(), v);
            EXPECT_TRUE(
                formats(CodePage::utf8ToUtf16(narrow, std::strlen(narrow)), widen(fmt).c_str(), v));
          }
        }
      }
    }
  }
}

TEST(WideFormatTest, DoublesMatchCPrintf) {
  // setlocale's returned string may be overwritten by the next call, so a copy is kept for
  // restoring.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "C");
  expectDoublesMatchCPrintf();
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) expectDoublesMatchCPrintf();  // decimal comma
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(WideFormatTest, ConversionFamilies) {
  // Integer lengths take and convert the argument at the right width.
  EXPECT_TRUE(formats(u"44 4464 65535 255", u"%hhd %hd %hu %hhu", 300, 70000, -1, -1));
  // The I64 lengths take full 64-bit arguments: UINT64_MAX prints as 16 f digits.
  EXPECT_TRUE(formats(u"-9223372036854775808 18446744073709551615 ffffffffffffffff",
                      u"%I64d %I64u %I64x", INT64_MIN, UINT64_MAX, UINT64_MAX));
  // %I32u reads the -1 as 32 bits, which gives 4294967295.
  EXPECT_TRUE(formats(u"-5 4294967295 7 8 9 10 11 12", u"%I32d %I32u %Id %zu %jd %td %qd %ld", -5,
                      -1, ptrdiff_t{7}, size_t{8}, intmax_t{9}, ptrdiff_t{10}, 11LL, 12L));
  EXPECT_TRUE(formats(u"0x1f 017 0X1F", u"%#x %#o %#X", 31, 15, 31));
  // Width and precision from arguments; a negative width left-justifies, a negative precision
  // counts as none.
  EXPECT_TRUE(formats(u"[   42][42   ][00042][42]", u"[%*d][%*d][%.*d][%.*d]", 5, 42, -5, 42, 5, 42,
                      -3, 42));
  // Floating point follows the C library.
  EXPECT_TRUE(formats(u"3.14 1.500000e+00 0.0001 1E+20  2.50 -inf", u"%.2f %e %g %G %5.2F %f",
                      3.14159, 1.5, 0.0001, 1e20, 2.5, -INFINITY));
  // %a of 1.0 gives 0x1p+0, and %#.0f keeps the decimal point that %.0f would drop.
  EXPECT_TRUE(formats(u"[  1.5][1.5  ][+001.5][0x1p+0][2.]", u"[%5.1f][%-5.1f][%+06.1f][%a][%#.0f]",
                      1.5, 1.5, 1.5, 1.0, 2.0));
  // The L length reads a long double argument.
  EXPECT_TRUE(formats(u"0.125", u"%Lg", 0.125L));
  char big[1024];
  // 1e300 has 301 integer digits, so with a point and 500 decimals the text is 802 characters and
  // fits in big.
  std::snprintf(big, sizeof big, "%.500f", 1e300);
  EXPECT_TRUE(formats(widen(big), u"%.500f", 1e300));
  // Characters: char16_t by default and with l/w, a byte (as Latin-1) with h or C.
  EXPECT_TRUE(formats(u"a\u20AC\u00E9\u00E9z[  x]", u"%c%lc%hc%C%wc[%3c]", int(u'a'),
                      int(u'\u20AC'), 0xE9, 0xE9, int(u'z'), int(u'x')));
  // Strings: char16_t by default and with l/w, UTF-8 with h or S.
  EXPECT_TRUE(formats(u"w\u00E9 \U0001F600 caf\u00E9 \u20AC|", u"%s %ls %hs %S|", u"w\u00E9",
                      u"\U0001F600", "caf\xC3\xA9", "\xE2\x82\xAC"));
  EXPECT_TRUE(formats(u"[   ab][ab   ][x]", u"[%5s][%-5hs][%ws]", u"ab", "ab", u"x"));
  EXPECT_TRUE(formats(u"100% done", u"%d%% done", 100));
  void* p = reinterpret_cast<void*>(uintptr_t{0x1234abcd});
  char narrow[64];
  std::snprintf(narrow, sizeof narrow, "%p|%p", p, nullptr);
  // The pointer text is the C library's own choice, so snprintf supplies the expected text.
  EXPECT_TRUE(formats(widen(narrow), u"%p|%p", p, nullptr));
}

TEST(WideFormatTest, StringPrecisionAndNull) {
  // A null %s prints "(null)": padded to width 7 it becomes " (null)", and cut by precision 3 it
  // becomes "(nu"; the invalid byte in %hs becomes U+FFFD.
  EXPECT_TRUE(formats(u"[abc][ (null)][(nu][\uFFFD!]", u"[%.3s][%7s][%.3s][%hs]", u"abcdef",
                      static_cast<const char16_t*>(nullptr), static_cast<const char16_t*>(nullptr),
                      "\xFF!"));
  EXPECT_TRUE(formats(u"[(null)]", u"[%hs]", static_cast<const char*>(nullptr)));
  // Precision counts code units of %s and bytes of %hs, and never splits a character.
  EXPECT_TRUE(formats(u"[a\U0001F600][a][a][caf][caf\u00E9]", u"[%.3s][%.2s][%.1s][%.4hs][%.5hs]",
                      u"a\U0001F600b", u"a\U0001F600b", u"a\U0001F600b", "caf\xC3\xA9",
                      "caf\xC3\xA9"));

  // With a precision, nothing past it is read: the buffers below have no terminator.
  auto wide = std::make_unique<char16_t[]>(3);
  // Exactly three units and no terminator, so reading stops only because of the precision.
  std::copy_n(u"xyz", 3, wide.get());
  auto bytes = std::make_unique<char[]>(4);
  // 'a' is followed by the three bytes of the euro sign, with no terminator.
  std::copy_n("\x61\xE2\x82\xAC", 4, bytes.get());
  // %.3hs stops after "a", because the euro sign would need bytes 2 to 4 and a character is never
  // split.
  EXPECT_TRUE(formats(u"xyz|a\u20AC|a", u"%.3s|%.4hs|%.3hs", wide.get(), bytes.get(), bytes.get()));
}

TEST(WideFormatTest, TruncatesToCapacityAndReportsFullLength) {
  struct Case {
    size_t capacity;
    std::u16string written;
  };
  // "id=00042 name=\u00E9t\u00E9" is 17 units.
  const Case cases[] = {{1, u""},
                        {2, u"i"},
                        {5, u"id=0"},
                        {9, u"id=00042"},
                        {17, u"id=00042 name=\u00E9t"},
                        {18, u"id=00042 name=\u00E9t\u00E9"}};
  // A capacity c writes c-1 units and a terminator: 5 gives "id=0", and 17 gives 16 units,
  // dropping the last é.
  for (const Case& c : cases) {
    // Two guard units past the capacity; buf[capacity] must still be '#'.
    std::vector<char16_t> buf(c.capacity + 2, u'#');
    const int n =
        formatResult(buf.data(), c.capacity, u"id=%05d %s=%hs", 42, u"name", "\xC3\xA9t\xC3\xA9");
    // The return value is always the full length of 17, however much was written.
    EXPECT_EQ(n, 17) << c.capacity;
    EXPECT_EQ(std::u16string(buf.data()), c.written) << c.capacity;
    EXPECT_EQ(buf[c.capacity], u'#') << c.capacity;
  }
  char16_t untouched = u'#';
  // With capacity 0 nothing is written, not even a terminator, yet the length 3 is still reported.
  EXPECT_EQ(formatResult(&untouched, 0, u"%s", u"abc"), 3);
  EXPECT_EQ(untouched, u'#');
  // Measuring may go past what a buffer would take: width 1000000, one '|', and "1." plus 600
  // zeros from %.600f, which is 602 units.
  EXPECT_EQ(formatResult(nullptr, 0, u"%1000000d|%.600f", 1, 1.0), 1000000 + 1 + 602);
}

TEST(WideFormatTest, MalformedFormatsFail) {
  // The last four are well-formed but exceed the limit on width or precision, either directly or
  // through a '*' argument.
  const char16_t* bad[] = {u"%",         u"abc%",       u"%5",   u"%-08.3", u"%l", u"%I64",
                           u"%y",        u"%'d",        u"%1$d", u"%k",     u"%Z", u"%I6d",
                           u"%2000000d", u"%.2000000f", u"%*d",  u"%.*f"};
  for (const char16_t* fmt : bad) {
    char16_t buf[8] = {u'#', u'#'};
    // Arguments for the '*' cases: a width and a precision beyond the limit.
    EXPECT_EQ(formatResult(buf, 8, fmt, 2000000, 1.0), -1) << utf8(fmt);
    // A failure still writes a terminator at the start of the buffer.
    EXPECT_EQ(buf[0], u'\0') << utf8(fmt);
  }
  char16_t buf[4] = {u'#'};
  // A null format fails the same way and also empties the buffer.
  EXPECT_EQ(WideFormat::format(buf, 4, nullptr), -1);
  EXPECT_EQ(buf[0], u'\0');
}

TEST(WideFormatTest, PercentNWritesNothingButConsumesItsArgument) {
  int count = 7;
  EXPECT_TRUE(formats(u"ab-5", u"ab%n-%d", &count, 5));
  EXPECT_TRUE(formats(u"x9", u"x%hhn%lln%d", &count, &count, 9));
  // count keeps 7, so no %n variant stored anything through its pointer, yet each consumed its
  // argument and %d still read 5 and 9.
  EXPECT_EQ(count, 7);
}

TEST(WideFormatTest, DecimalPointFollowsNumericLocale) {
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"};
  bool found = false;
  for (const char* name : names) {
    if (std::setlocale(LC_NUMERIC, name)) {
      found = true;
      break;
    }
  }
  // Skipping here leaves the locale unchanged, because each failed setlocale changes nothing.
  if (!found) GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_TRUE(formats(u"1,50 2,5e+00", u"%.2f %.1e", 1.5, 2.5));
  // Restored from the copy so that later tests run in the original numeric locale.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace

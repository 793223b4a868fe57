// Tests of AString's buffer model (sharing, copy-on-write, locking, exact-size growth) and of
// its searching, extraction and editing members. Conversions and formatting are in
// AStringConversionTest.cpp, threads in AStringThreadTest.cpp.
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <random>
#include <string>
#include <vector>

#include "zrutil/core/AString.h"
#include "zrutil/platform/text/StringResources.h"

namespace {

// Exposes the buffer address so tests can tell a shared buffer from a private copy.
const char16_t* ptr(const AString& s) {
  return s.GetString();
}

// Copy construction and assignment share one buffer. A write such as SetAt gives only the writer a
// private copy, leaving the other holders unchanged.
TEST(AStringTest, CopiesShareUntilOneIsWritten) {
  AString a(u"shared text");
  AString b = a;
  AString c;
  c = b;
  EXPECT_EQ(ptr(a), ptr(b));
  EXPECT_EQ(ptr(a), ptr(c));

  b.SetAt(0, u'S');
  EXPECT_NE(ptr(a), ptr(b));
  EXPECT_EQ(a, u"shared text");
  EXPECT_EQ(b, u"Shared text");
  EXPECT_EQ(c, u"shared text");
  EXPECT_EQ(b.GetAllocLength(), b.GetLength());  // the private copy has exactly the length

  // Every in-place edit makes the buffer private first.
  AString d = a;
  d.MakeUpper();
  AString e = a;
  e.TrimRight();  // nothing to trim: still shared
  EXPECT_EQ(ptr(e), ptr(a));
  AString f = a;
  f.Delete(0);
  AString g = a;
  // GetBuffer on a shared string detaches before it hands out a writable pointer, so writing
  // through it cannot reach a. ReleaseBuffer then measures the length again.
  g.GetBuffer(0)[0] = u'X';
  g.ReleaseBuffer();
  EXPECT_EQ(a, u"shared text");
  EXPECT_EQ(d, u"SHARED TEXT");
  EXPECT_EQ(f, u"hared text");
  EXPECT_EQ(g, u"Xhared text");
}

// Moving passes the same buffer pointer on and leaves the source empty, for both construction and
// assignment.
TEST(AStringTest, MoveTakesTheBuffer) {
  AString a(u"moved");
  const char16_t* p = ptr(a);
  AString b(std::move(a));
  EXPECT_EQ(ptr(b), p);
  EXPECT_TRUE(a.IsEmpty());  // NOLINT(bugprone-use-after-move)
  AString c(u"other");
  c = std::move(b);
  EXPECT_EQ(ptr(c), p);
  EXPECT_EQ(c, u"moved");
}

// LockBuffer returns the current buffer and marks it locked. A copy taken from a locked string
// always gets its own buffer, while assigning to or emptying the locked string reuses its buffer,
// which keeps the six units of "locked".
TEST(AStringTest, LockedBufferIsCopiedNotShared) {
  AString a(u"locked");
  char16_t* p = a.LockBuffer();
  EXPECT_EQ(p, ptr(a));

  AString copy(a);
  AString assigned;
  assigned = a;
  EXPECT_NE(ptr(copy), p);
  EXPECT_NE(ptr(assigned), p);
  EXPECT_EQ(copy, u"locked");

  // Assigning to a locked string copies into its own buffer, which stays in place.
  a = AString(u"abc");
  EXPECT_EQ(ptr(a), p);
  EXPECT_EQ(a, u"abc");
  // Empty keeps a locked buffer in place.
  a.Empty();
  EXPECT_EQ(ptr(a), p);
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.GetAllocLength(), 6);

  // Once unlocked, the buffer can be shared again, as the copy below shows.
  a.UnlockBuffer();
  a = u"again";
  AString shared(a);
  EXPECT_EQ(ptr(shared), ptr(a));
}

// b shares a's buffer, so destroying b after its UnlockBuffer must leave a's text in place for c
// to copy. An empty string also survives unlock and lock and still copies as "".
TEST(AStringTest, UnlockWithoutLockKeepsSharing) {
  AString a(u"text");
  {
    AString b(a);
    b.UnlockBuffer();  // not locked: must not reset the count of the shared buffer
  }
  AString c(a);
  EXPECT_EQ(c, u"text");
  AString empty;
  empty.UnlockBuffer();
  empty.LockBuffer();
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(AString(empty), u"");
}

TEST(AStringTest, DestroyingALockedStringFreesIt) {
  // Under ASan a leaked locked buffer fails the run.
  AString a(u"locked and dropped");
  // Both locked buffers must be freed when the strings are destroyed; the 1-unit buffer of b
  // cannot hold the 18 units of a.
  a.LockBuffer();
  AString b(u"x");
  b.LockBuffer();
  b = a;  // locked target: copy into a new buffer because its own is too small
  EXPECT_EQ(b, u"locked and dropped");
}

// Each append allocates exactly the new length with no spare room. Twenty single appends give a
// capacity of 20, and "abc", "de" and 'f' raise it to 26.
TEST(AStringTest, AppendGrowsToExactlyTheNewLength) {
  AString s;
  for (int i = 1; i <= 20; ++i) {
    s += u'x';
    EXPECT_EQ(s.GetLength(), i);
    EXPECT_EQ(s.GetAllocLength(), i);
  }
  s += AString(u"abc");
  s += u"de";
  s += 'f';
  EXPECT_EQ(s.GetAllocLength(), 26);
  EXPECT_EQ(s.Right(6), u"abcdef");

  // With room reserved through GetBuffer, appends stay in the same buffer.
  AString t(u"ab");
  // GetBuffer(10) reserves ten units, and ReleaseBuffer keeps that capacity. "ab", "cdefgh" and
  // "ab" fill it exactly without moving the buffer, and the eleventh unit forces an exact-size
  // reallocation to 11.
  t.GetBuffer(10);
  t.ReleaseBuffer();
  const char16_t* p = ptr(t);
  t += u"cdefgh";
  t += t.Left(2);  // appending a piece of itself
  EXPECT_EQ(ptr(t), p);
  EXPECT_EQ(t, u"abcdefghab");
  t += u'!';
  EXPECT_NE(ptr(t), p);
  EXPECT_EQ(t.GetAllocLength(), 11);

  // Self-append reallocates and reads the old text before it is freed.
  AString u(u"xy");
  u += u;
  u += u.GetString();
  EXPECT_EQ(u, u"xyxyxyxy");
}

// GetBuffer(n) guarantees at least n units. ReleaseBuffer(-1) or no argument measures up to the
// terminator. ReleaseBuffer(n) sets the length to n and writes a 0 at index n.
TEST(AStringTest, GetBufferAndReleaseBuffer) {
  AString s;
  char16_t* p = s.GetBuffer(10);
  EXPECT_GE(s.GetAllocLength(), 10);
  std::char_traits<char16_t>::copy(p, u"hello", 6);
  s.ReleaseBuffer(-1);
  EXPECT_EQ(s, u"hello");
  EXPECT_EQ(s.GetAllocLength(), 10);

  s.GetBuffer(0)[4] = 0;
  s.ReleaseBuffer();
  EXPECT_EQ(s, u"hell");
  s.ReleaseBuffer(2);
  EXPECT_EQ(s, u"he");
  EXPECT_EQ(s[2], 0);
  // The count is clamped to the allocation of 10, so the length becomes 10.
  s.ReleaseBuffer(1000);  // clamped to the allocation
  EXPECT_EQ(s.GetLength(), 10);

  // GetBuffer on a shared string detaches and keeps the text.
  AString a(u"abc");
  AString b(a);
  // Asking for fewer units than the current length still keeps all three, in a private buffer of
  // exactly 3.
  char16_t* q = b.GetBuffer(2);
  EXPECT_NE(q, ptr(a));
  EXPECT_EQ(b, u"abc");
  EXPECT_EQ(b.GetAllocLength(), 3);
  q[0] = u'z';
  b.ReleaseBuffer();
  EXPECT_EQ(a, u"abc");
  EXPECT_EQ(b, u"zbc");

  // GetBufferSetLength sets the length at once, so the writes at indexes 3 and 4 are part of the
  // text without a ReleaseBuffer. Calling it with 1 cuts the text.
  char16_t* r = a.GetBufferSetLength(5);
  r[3] = u'd';
  r[4] = u'e';
  EXPECT_EQ(a, u"abcde");
  a.GetBufferSetLength(1);
  EXPECT_EQ(a, u"a");

  // FreeExtra moves the text into a buffer of exactly its length.
  a.FreeExtra();
  EXPECT_EQ(a.GetAllocLength(), 1);
  EXPECT_EQ(a, u"a");
  // At length 0, FreeExtra leaves no allocation at all.
  a.GetBufferSetLength(0);
  a.FreeExtra();
  EXPECT_EQ(a.GetAllocLength(), 0);
}

// An unshared buffer with spare room is reused by assignment, even when the source points into
// that same buffer. Empty on an unlocked string frees the allocation completely, unlike on a
// locked one.
TEST(AStringTest, AssignmentReusesAnUnsharedBuffer) {
  AString s;
  s.GetBuffer(20);
  const char16_t* p = ptr(s);
  s = u"short";
  EXPECT_EQ(ptr(s), p);
  s = s.GetString() + 1;  // overlapping source
  EXPECT_EQ(s, u"hort");
  s = AString(u"x").GetString();
  EXPECT_EQ(ptr(s), p);
  s.Empty();
  EXPECT_EQ(s.GetAllocLength(), 0);

  // A buffer emptied in place and then shared: writing to one copy detaches it to "".
  AString kept(u"abc");
  kept = u"";
  AString sharer(kept);
  // kept shares its emptied 3-unit buffer with sharer. ReleaseBuffer detaches kept to an empty
  // string with no allocation, and sharer keeps the buffer, now holding "".
  kept.ReleaseBuffer();
  EXPECT_EQ(kept.GetAllocLength(), 0);
  EXPECT_EQ(sharer.GetAllocLength(), 3);
  sharer.LockBuffer();
  // A copy of the locked, emptied sharer is empty.
  AString fromLocked(sharer);
  EXPECT_TRUE(fromLocked.IsEmpty());

  AString a(u"abc");
  AString b(a);
  a = u"xyz";  // shared: a new buffer
  EXPECT_EQ(b, u"abc");
  EXPECT_EQ(a, u"xyz");
}

// Null pointers and zero or negative counts give empty strings, and (ch, n) repeats ch n times.
TEST(AStringTest, ConstructionTable) {
  EXPECT_TRUE(AString(static_cast<const char16_t*>(nullptr)).IsEmpty());
  EXPECT_TRUE(AString(static_cast<const char*>(nullptr)).IsEmpty());
  EXPECT_TRUE(AString(u"abc", 0).IsEmpty());
  EXPECT_TRUE(AString(u"abc", -2).IsEmpty());
  EXPECT_EQ(AString(u"abcdef", 3), u"abc");
  EXPECT_EQ(AString(u'z', 3), u"zzz");
  EXPECT_TRUE(AString(u'z', 0).IsEmpty());
  EXPECT_TRUE(AString(u'z', -1).IsEmpty());
  EXPECT_EQ(AString(std::u16string(u"std")), u"std");
  EXPECT_EQ(AString(std::u16string_view(u"view!", 4)), u"view");
  EXPECT_EQ(AString(u"keep").toU16String(), u"keep");
  EXPECT_EQ(AString::TrString("tr"), u"tr");
  const CString c = AString(u"cs");
  EXPECT_EQ(c, u"cs");
  EXPECT_EQ(AString::getEmptyString(), u"");
  // Both accessors must return the same object and not two equal empties.
  EXPECT_EQ(&AStringGetEmptyString(), &AString::getEmptyString());
  // An embedded 0 from the (const char16_t*, n) form is kept.
  AString z(u"a\0b", 3);
  EXPECT_EQ(z.GetLength(), 3);
  EXPECT_EQ(z[2], u'b');
}

// The tests expect a char argument to be widened through its signed value. Bytes from 0x80 up
// therefore become units 0xFF80 to 0xFFFF: 0xE9 gives 0xFFE9 and not é. ASCII characters are
// unaffected.
TEST(AStringTest, CharacterArgumentsAreSignExtended) {
  AString s;
  s = static_cast<char>(0xE9);
  EXPECT_EQ(s.GetLength(), 1);
  EXPECT_EQ(s[0], char16_t(0xFFE9));
  s = 'A';
  EXPECT_EQ(s, u"A");
  s += static_cast<char>(0x80);
  EXPECT_EQ(s[1], char16_t(0xFF80));
  s += 'b';
  EXPECT_EQ(s[2], u'b');
  AString t = static_cast<char>(0xFF) + AString(u"x") + 'y';
  EXPECT_EQ(t[0], char16_t(0xFFFF));
  EXPECT_EQ(t.Mid(1), u"xy");
}

// A null operand counts as empty, and a + a gets a buffer of exactly four units.
TEST(AStringTest, Concatenation) {
  const AString a(u"ab");
  EXPECT_EQ(a + AString(u"cd"), u"abcd");
  EXPECT_EQ(a + u"cd", u"abcd");
  EXPECT_EQ(u"cd" + a, u"cdab");
  EXPECT_EQ(a + u'c', u"abc");
  EXPECT_EQ(u'c' + a, u"cab");
  EXPECT_EQ(AString() + AString(), u"");
  EXPECT_EQ(a + static_cast<const char16_t*>(nullptr), u"ab");
  AString r = a + a;
  EXPECT_EQ(r.GetAllocLength(), 4);
}

struct MidCase {
  int first, count;
  const char16_t* expected;
};

// Mid clamps a negative start to 0 while keeping the count, so (-3, 2) gives "ab". A start at or
// past the end gives "", and a negative count gives "". The INT_MAX cases check that start plus
// count is clamped without overflowing.
TEST(AStringTest, ExtractionClamps) {
  const AString s(u"abcde");
  const MidCase mids[] = {{2, 100, u"cde"}, {7, 1, u""},           {5, 1, u""},
                          {-3, 2, u"ab"},   {1, -4, u""},          {0, 5, u"abcde"},
                          {4, 1, u"e"},     {1, INT_MAX, u"bcde"}, {INT_MAX, 1, u""}};
  for (const MidCase& c : mids)
    EXPECT_EQ(s.Mid(c.first, c.count), c.expected) << c.first << "," << c.count;
  EXPECT_EQ(s.Mid(3), u"de");
  EXPECT_EQ(s.Mid(-1), u"abcde");
  EXPECT_EQ(s.Mid(9), u"");

  const std::pair<int, const char16_t*> lefts[] = {
      {-1, u""}, {0, u""}, {2, u"ab"}, {5, u"abcde"}, {99, u"abcde"}};
  for (const auto& [n, expected] : lefts) EXPECT_EQ(s.Left(n), expected) << n;
  const std::pair<int, const char16_t*> rights[] = {
      {-1, u""}, {0, u""}, {2, u"de"}, {5, u"abcde"}, {99, u"abcde"}};
  for (const auto& [n, expected] : rights) EXPECT_EQ(s.Right(n), expected) << n;
  // Whole-string results share the buffer.
  EXPECT_EQ(ptr(s.Left(5)), ptr(s));
  EXPECT_EQ(ptr(s.Mid(0)), ptr(s));
}

// Delete removes the one unit at the index and returns the new length. An index outside 0 to
// length - 1 leaves the text unchanged and returns the current length.
TEST(AStringTest, DeleteRemovesOneCharacter) {
  const std::pair<int, const char16_t*> cases[] = {{0, u"bc"},  {1, u"ac"},  {2, u"ab"},
                                                   {3, u"abc"}, {5, u"abc"}, {-1, u"abc"}};
  for (const auto& [i, expected] : cases) {
    AString s(u"abc");
    const int len = s.Delete(i);
    EXPECT_EQ(s, expected) << i;
    EXPECT_EQ(len, s.GetLength());
  }
  AString one(u"x");
  one.Delete(0);
  EXPECT_TRUE(one.IsEmpty());
}

// Reference search over the same text with std::u16string.
TEST(AStringTest, FindAgreesWithStdOnRandomText) {
  // The fixed seed makes every run test the same texts.
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    const int n = static_cast<int>(rng() % 90);
    std::u16string hay;
    for (int i = 0; i < n; ++i) hay.push_back(static_cast<char16_t>(u'a' + rng() % 3));
    if (round % 5 == 0 && n) hay[rng() % n] = 0xFFFF;  // high unit, to catch signed compares
    std::u16string needle;
    const int m = static_cast<int>(rng() % 6);
    for (int i = 0; i < m; ++i) needle.push_back(static_cast<char16_t>(u'a' + rng() % 3));
    const AString s(hay);
    const size_t expected = hay.find(needle);
    // Find returns -1 where std returns npos. An empty needle matches at 0 in both, so Find("") is
    // covered too.
    EXPECT_EQ(s.Find(AString(needle)), expected == std::u16string::npos ? -1 : int(expected));
    EXPECT_EQ(s.Find(needle.c_str()), expected == std::u16string::npos ? -1 : int(expected));
    const char16_t ch = static_cast<char16_t>(rng() % 2 ? u'c' : 0xFFFF);
    const size_t first = hay.find(ch), last = hay.rfind(ch);
    EXPECT_EQ(s.Find(ch), first == std::u16string::npos ? -1 : int(first));
    EXPECT_EQ(s.ReverseFind(ch), last == std::u16string::npos ? -1 : int(last));
  }
}

// An empty or null needle matches at 0, even in an empty string. A needle longer than the text
// gives -1.
TEST(AStringTest, FindEdgeCases) {
  const AString s(u"hello world");
  EXPECT_EQ(s.Find(u'z'), -1);
  EXPECT_EQ(s.Find(u""), 0);
  EXPECT_EQ(s.Find(static_cast<const char16_t*>(nullptr)), 0);
  EXPECT_EQ(AString().Find(u""), 0);
  EXPECT_EQ(AString().Find(u'a'), -1);
  EXPECT_EQ(s.Find(u"world"), 6);
  EXPECT_EQ(s.Find(u"worlds"), -1);
  EXPECT_EQ(s.Find(u"hello world!"), -1);
  EXPECT_EQ(s.ReverseFind(u'o'), 7);
  // A match right at the end of a text longer than one vector block.
  const AString longText = AString(u'a', 70) + u"xyz";
  // Index 69 is the last 'a', directly before "xyz".
  EXPECT_EQ(longText.Find(u"axyz"), 69);
  EXPECT_EQ(longText.Find(u'z'), 72);
}

// FindOneOf returns the first index holding any unit of the set, and -1 for an empty or null set.
// The char overload decodes its set as UTF-8, so the two bytes stand for é at index 3.
TEST(AStringTest, SetSearches) {
  const AString s(u"key = value");
  EXPECT_EQ(s.FindOneOf(u"=v"), 4);
  EXPECT_EQ(s.FindOneOf(u"#"), -1);
  EXPECT_EQ(s.FindOneOf(u""), -1);
  EXPECT_EQ(s.FindOneOf(static_cast<const char16_t*>(nullptr)), -1);
  EXPECT_EQ(s.FindOneOf("= "), 3);
  EXPECT_EQ(AString(u"caf\u00e9!").FindOneOf("\xC3\xA9"), 3);  // the 8-bit set is UTF-8

  // SpanIncluding returns the longest prefix made only of set units, and SpanExcluding returns the
  // prefix before the first set unit. A null set acts as empty, giving "" and the whole string.
  EXPECT_EQ(s.SpanIncluding(u"eky"), u"key");
  EXPECT_EQ(s.SpanIncluding(u"x"), u"");
  EXPECT_EQ(s.SpanExcluding(u"= "), u"key");
  EXPECT_EQ(s.SpanExcluding(u"#"), s);
  EXPECT_EQ(s.SpanIncluding(nullptr), u"");
  EXPECT_EQ(s.SpanExcluding(nullptr), s);

  // skipSeparator returns the first index at or after start that is not in the set, with start
  // clamped into 0 to length. From 1 in "a, ,b", it skips ",", " " and "," to reach 4. A start of
  // 9 clamps to 5 and -2 clamps to 0.
  const AString t(u"a, ,b");
  const std::pair<int, int> skips[] = {{0, 0}, {1, 4}, {2, 4}, {4, 4}, {5, 5}, {9, 5}, {-2, 0}};
  for (const auto& [start, expected] : skips)
    EXPECT_EQ(t.skipSeparator(start, u", "), expected) << start;
  EXPECT_EQ(AString(u"  ").skipSeparator(0, u" "), 2);
  // With a null set nothing is skipped, and start comes back unchanged.
  EXPECT_EQ(t.skipSeparator(1, nullptr), 1);
}

TEST(AStringTest, HasCharactersWithoutLeadBytes) {
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C");
  // HasCharacters returns 1 when any unit of the argument occurs in the string, and 0 otherwise or
  // when either string is empty. The "C" locale has no lead bytes, so é matches itself.
  EXPECT_EQ(AString(u"abc").HasCharacters(AString(u"xyc")), 1);
  EXPECT_EQ(AString(u"abc").HasCharacters(AString(u"xyz")), 0);
  EXPECT_EQ(AString().HasCharacters(AString(u"abc")), 0);
  EXPECT_EQ(AString(u"abc").HasCharacters(AString()), 0);
  EXPECT_EQ(AString(u"\u00e9").HasCharacters(AString(u"\u00e9")), 1);
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(AStringTest, HasCharactersSkipsDoubleByteCharacters) {
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  if (!std::setlocale(LC_CTYPE, "ja_JP.SJIS") && !std::setlocale(LC_CTYPE, "ja_JP.sjis"))
    GTEST_SKIP() << "no Shift-JIS locale installed";
  // The low byte of U+0081 is a Shift-JIS lead byte: that unit and the next are skipped.
  EXPECT_EQ(AString(u"\u0081x").HasCharacters(AString(u"x")), 0);
  EXPECT_EQ(AString(u"\u0081xy").HasCharacters(AString(u"y")), 1);
  // The lead unit itself is skipped, so even an equal 0x0081 is not found.
  EXPECT_EQ(AString(u"\u0081").HasCharacters(AString(u"\u0081")), 0);
  EXPECT_EQ(AString(u"ax").HasCharacters(AString(u"x")), 1);
  std::setlocale(LC_CTYPE, saved.c_str());
}

struct TokenCase {
  const char16_t* src;
  const char16_t* delims;
  const char16_t* head;
  const char16_t* rest;
};

// Token tries the delimiters in their listed order and splits at the first one that occurs
// anywhere in the source, not at the earliest position. With ";,", it splits at ';' though ','
// comes first. If no delimiter occurs, the whole source becomes the head and the rest is empty.
TEST(AStringTest, TokenSplitsAtTheFirstListedDelimiterThatOccurs) {
  const TokenCase cases[] = {
      {u"a,b;c", u";,", u"a,b", u"c"}, {u"a,b;c", u",;", u"a", u"b;c"},
      {u"a,b;c", u"|", u"a,b;c", u""}, {u"a,b;c", u"", u"a,b;c", u""},
      {u",x", u",", u"", u"x"},        {u"x,", u",", u"x", u""},
      {u"", u",", u"", u""},
  };
  for (const TokenCase& c : cases) {
    AString head(u"old");
    const AString rest = AString::Token(AString(c.src), AString(c.delims), head);
    EXPECT_EQ(head, c.head) << AString(c.src) << " / " << AString(c.delims);
    EXPECT_EQ(rest, c.rest) << AString(c.src) << " / " << AString(c.delims);
  }
  // Splitting a string into its own head.
  AString line(u"k=v");
  // line is both the source and the head, so the source must be read before head overwrites it.
  const AString value = AString::Token(line, AString(u"="), line);
  EXPECT_EQ(line, u"k");
  EXPECT_EQ(value, u"v");
}

struct ReplaceCase {
  const char16_t* src;
  const char16_t* what;
  const char16_t* with;
  const char16_t* expected;
};

// Replace scans from left to right without overlaps ("aaa" with "aa" gives "ba") and never rescans
// inserted text ("aa" gives "aaaa"). Matching is case-sensitive. An empty `what` inserts `with`
// before each unit and once at the end.
TEST(AStringTest, ReplaceTable) {
  const ReplaceCase cases[] = {
      {u"<<", u"<", u"_", u"__"},
      {u"aa", u"a", u"aa", u"aaaa"},
      {u"abc", u"", u"X", u"XaXbXcX"},
      {u"", u"", u"X", u"X"},
      {u"abc", u"", u"", u"abc"},
      {u"aaa", u"aa", u"b", u"ba"},
      {u"abcabc", u"abc", u"", u""},
      {u"x.y.z", u".", u"::", u"x::y::z"},
      {u"none", u"q", u"r", u"none"},
      {u"", u"a", u"b", u""},
      {u"Case case", u"case", u"X", u"Case X"},
  };
  for (const ReplaceCase& c : cases)
    EXPECT_EQ(AString::Replace(AString(c.src), AString(c.what), AString(c.with)), c.expected)
        << AString(c.src) << " / " << AString(c.what);
}

// The step-by-step algorithm: replace one occurrence at a time and resume after the inserted
// text (one further for an empty `what`).
std::u16string replaceStepwise(std::u16string s, const std::u16string& what,
                               const std::u16string& with) {
  size_t pos = 0;
  // Using <= lets an empty `what` match at the end of the text.
  while (pos <= s.size()) {
    const size_t at = s.find(what, pos);
    if (at == std::u16string::npos) break;
    s.replace(at, what.size(), with);
    // Jumping past `with` keeps inserted text out of the search. The extra 1 for an empty `what`
    // steps over one source unit, so "abc" with "" and "X" gives "XaXbXcX" and does not loop.
    pos = at + with.size() + (what.empty() ? 1 : 0);
  }
  return s;
}

TEST(AStringTest, ReplaceMatchesTheStepwiseAlgorithm) {
  std::mt19937 rng(11);
  auto randomText = [&](int maxLen) {
    std::u16string t;
    const int n = static_cast<int>(rng() % (maxLen + 1));
    for (int i = 0; i < n; ++i) t.push_back(static_cast<char16_t>(u'a' + rng() % 2));
    return t;
  };
  for (int round = 0; round < 500; ++round) {
    // Enough text for more than 64 matches now and then.
    const std::u16string src = randomText(round % 10 == 0 ? 300 : 20);
    // `what` can be empty, with 0 to 3 units, which exercises the insertion rule, and a two-letter
    // alphabet makes matches frequent.
    const std::u16string what = randomText(3), with = randomText(3);
    EXPECT_EQ(AString::Replace(AString(src), AString(what), AString(with)).toU16String(),
              replaceStepwise(src, what, with));
  }
}

// Compare returns exactly -1, 0 or 1 in these cases, treats null as empty, and compares code units
// as unsigned values.
TEST(AStringTest, Comparisons) {
  const AString abc(u"abc");
  EXPECT_EQ(abc.Compare(u"abc"), 0);
  EXPECT_EQ(abc.Compare(u"abd"), -1);
  EXPECT_EQ(abc.Compare(AString(u"ab")), 1);
  EXPECT_EQ(abc.Compare(static_cast<const char16_t*>(nullptr)), 1);
  EXPECT_EQ(AString().Compare(static_cast<const char16_t*>(nullptr)), 0);
  EXPECT_EQ(AString(u"\uffff").Compare(u"a"), 1);  // unsigned code units

  EXPECT_EQ(abc.CompareNoCase(u"ABC"), 0);
  EXPECT_LT(abc.CompareNoCase(AString(u"ABD")), 0);
  EXPECT_GT(abc.CompareNoCase(u"AB"), 0);
  EXPECT_LT(AString(u"AB").CompareNoCase(u"abc"), 0);
  EXPECT_LT(AString(u"_").CompareNoCase(u"A"), 0);  // '_' (0x5F) against 'a' (0x61): lowered

  EXPECT_EQ(abc.Collate(u"abc"), 0);
  EXPECT_LT(abc.Collate(u"abd"), 0);
  // Collate treats null like Compare does, so any text ranks after it.
  EXPECT_GT(abc.Collate(nullptr), 0);

  EXPECT_TRUE(abc == AString(u"abc"));
  EXPECT_TRUE(abc != u"abd");
  EXPECT_TRUE(abc < AString(u"abd"));
}

TEST(AStringTest, CaseMappingAndTrimming) {
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C.UTF-8");
  AString s(u"Stra\u00dfe \u00e9t\u00e9 \U00010428");  // U+10428 DESERET SMALL LETTER LONG I
  AString upper = s;
  // upper is a copy, so mapping it in place leaves s unchanged.
  upper.MakeUpper();
  // ß has no one-unit upper case and stays; é -> É; the surrogate pair maps to U+10400.
  EXPECT_EQ(upper, u"STRA\u00dfE \u00c9T\u00c9 \U00010400");
  upper.MakeLower();
  EXPECT_EQ(upper, u"stra\u00dfe \u00e9t\u00e9 \U00010428");
  EXPECT_EQ(s, u"Stra\u00dfe \u00e9t\u00e9 \U00010428");
  // MakeUpper maps the surrogate pair above as one character, but a high surrogate with nothing
  // after it has no pair to map.
  AString lone(u"a\xD801");  // an unpaired surrogate is left alone
  lone.MakeUpper();
  EXPECT_EQ(lone, u"A\xD801");
  std::setlocale(LC_CTYPE, saved.c_str());

  const std::pair<const char16_t*, const char16_t*> trims[] = {
      {u"  a b \t\n", u"a b"}, {u"ab", u"ab"}, {u" \t ", u""}, {u"", u""}, {u"x ", u"x"}};
  for (const auto& [in, out] : trims) {
    AString t(in);
    // Trim strips spaces, tabs and newlines from both ends and returns the string, and an
    // all-blank string becomes empty.
    EXPECT_EQ(t.Trim(), out);
  }
  AString l(u"  a  ");
  // The temporaries take the trims, so l keeps both of its margins.
  EXPECT_EQ(AString(l).TrimLeft(), u"a  ");
  EXPECT_EQ(AString(l).TrimRight(), u"  a");
  EXPECT_EQ(l, u"  a  ");
}

TEST(AStringTest, LoadStringFromTheResourceModule) {
  // installHostModule supplies the id-to-text table that LoadStringW reads, and removeHostModule
  // at the end takes it away again. LoadStringW returns nonzero when it finds the id.
  zr::platform::StringResources::installHostModule({{900001u, u"Hosted text"}});
  AString s(u"previous");
  EXPECT_NE(s.LoadStringW(900001u), 0);
  EXPECT_EQ(s, u"Hosted text");
  EXPECT_EQ(s.LoadStringW(900002u), 0);  // a missing id leaves the text as it was
  EXPECT_EQ(s, u"Hosted text");
  zr::platform::StringResources::removeHostModule();
}

}  // namespace

// Tests of AStringArray: checked reads and writes, the growing ElementAt, insertion and removal,
// Copy/Append (also onto itself), the two searches and the registration.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "zrutil/collections/AStringArray.h"

namespace {

// Adds each text with Add in the given order, so element i holds the i-th text.
AStringArray make(std::initializer_list<const char16_t*> texts) {
  AStringArray a;
  for (const char16_t* t : texts) a.Add(t);
  return a;
}

// Reads every element through GetAt over 0 to GetSize() - 1 so that whole arrays can be compared
// as std::u16string vectors.
std::vector<std::u16string> contents(const AStringArray& a) {
  std::vector<std::u16string> out;
  for (int i = 0; i < a.GetSize(); ++i) out.push_back(a.GetAt(i).toU16String());
  return out;
}

using V = std::vector<std::u16string>;

TEST(AStringArrayTest, CheckedReadsAndWritesLeaveTheArrayAlone) {
  AStringArray a = make({u"a", u"b", u"c"});
  const int outside[] = {-1, 3, 5, 1 << 30};
  // The rows cover just below the range, one past the last element (3), further past, and a very
  // large index. Reads of these give empty strings, and SetAt at these indexes is dropped rather
  // than growing the array.
  for (int index : outside) {
    EXPECT_TRUE(a.GetAt(index).IsEmpty()) << index;
    // std::as_const selects the const operator[], which is checked like GetAt; the non-const
    // operator[] grows the array instead (see a[7] below).
    EXPECT_TRUE(std::as_const(a)[index].IsEmpty()) << index;
    a.SetAt(index, u"x");
  }
  EXPECT_EQ(contents(a), (V{u"a", u"b", u"c"}));
  a.SetAt(1, u"B");
  // A null text is stored as an empty string.
  a.SetAt(2, nullptr);
  EXPECT_EQ(contents(a), (V{u"a", u"B", u""}));
  AString copy = a.GetAt(0);  // a copy: changing it leaves the element alone
  copy += u"!";
  EXPECT_EQ(a.GetAt(0), u"a");
}

TEST(AStringArrayTest, ElementAtGrowsToReachItsIndex) {
  AStringArray a = make({u"a", u"b", u"c"});
  EXPECT_EQ(a.ElementAt(1), u"b");
  // On a three-element array, writing at index 5 pads indexes 3 and 4 with empty strings first.
  // The non-const operator[] grows the same way: a[7] leaves the size at 8.
  a.ElementAt(5) = u"f";
  EXPECT_EQ(contents(a), (V{u"a", u"b", u"c", u"", u"", u"f"}));
  a[7] += u"h";
  EXPECT_EQ(a.GetSize(), 8);
  EXPECT_EQ(a.GetAt(7), u"h");
  a.ElementAt(-1) = u"lost";  // no element: the write is not kept
  EXPECT_TRUE(a.ElementAt(-2).IsEmpty());
  EXPECT_EQ(a.GetSize(), 8);
  // SetAtGrow(9) pads index 8 with an empty string, SetAtGrow(0) overwrites in place, and a
  // negative index is ignored.
  a.SetAtGrow(9, u"j");
  a.SetAtGrow(0, u"A");
  a.SetAtGrow(-1, u"x");
  EXPECT_EQ(contents(a), (V{u"A", u"b", u"c", u"", u"", u"f", u"", u"h", u"", u"j"}));
  EXPECT_EQ(a.GetUpperBound(), 9);
  EXPECT_EQ(a.GetCount(), 10);
}

TEST(AStringArrayTest, AddConvertsNarrowTextAsUtf8) {
  AStringArray a;
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.Add(AString(u"x")), 0);
  EXPECT_EQ(a.Add(u"y"), 1);
  // Narrow text is decoded as UTF-8: each two-byte sequence C3 A9 becomes the single unit U+00E9.
  // Add returns the new element's index.
  EXPECT_EQ(a.Add("\xC3\xA9t\xC3\xA9"), 2);  // "été"
  EXPECT_EQ(contents(a), (V{u"x", u"y", u"\u00E9t\u00E9"}));
  EXPECT_FALSE(a.IsEmpty());
}

TEST(AStringArrayTest, InsertAtAndRemoveAt) {
  struct Row {
    int index;
    int count;
    V after;
  };
  // An index equal to the size (2) appends. An index above the size, a negative index, or a count
  // of 0 or below leaves the array unchanged.
  const Row inserts[] = {
      {0, 2, {u"x", u"x", u"a", u"b"}},
      {1, 1, {u"a", u"x", u"b"}},
      {2, 1, {u"a", u"b", u"x"}},
      {3, 1, {u"a", u"b"}},
      {-1, 1, {u"a", u"b"}},
      {1, 0, {u"a", u"b"}},
      {1, -1, {u"a", u"b"}},
  };
  for (const Row& row : inserts) {
    AStringArray a = make({u"a", u"b"});
    a.InsertAt(row.index, u"x", row.count);
    EXPECT_EQ(contents(a), row.after) << "insert at " << row.index << " count " << row.count;
  }
  // A range running past the end ({2, 2} on three elements) is ignored whole rather than clipped,
  // as are negative indexes and counts.
  const Row removes[] = {
      {0, 1, {u"b", u"c"}},
      {1, 2, {u"a"}},
      {0, 3, {}},
      {2, 2, {u"a", u"b", u"c"}},
      {-1, 1, {u"a", u"b", u"c"}},
      {1, -1, {u"a", u"b", u"c"}},
  };
  for (const Row& row : removes) {
    AStringArray a = make({u"a", u"b", u"c"});
    a.RemoveAt(row.index, row.count);
    EXPECT_EQ(contents(a), row.after) << "remove at " << row.index << " count " << row.count;
  }
}

TEST(AStringArrayTest, InsertArrayIncludingItself) {
  AStringArray a = make({u"a", u"b"});
  AStringArray other = make({u"x", u"y"});
  AStringArray empty;
  a.InsertAt(1, &other);
  EXPECT_EQ(contents(a), (V{u"a", u"x", u"y", u"b"}));
  // An empty array, a null pointer and an index past the size (9) all leave the array unchanged.
  a.InsertAt(0, &empty);
  a.InsertAt(0, static_cast<AStringArray*>(nullptr));
  a.InsertAt(9, &other);
  EXPECT_EQ(contents(a), (V{u"a", u"x", u"y", u"b"}));
  // Inserting the array into itself inserts its contents as they were before the call: {x, y} at
  // index 1 gives x x y y.
  other.InsertAt(1, &other);
  EXPECT_EQ(contents(other), (V{u"x", u"x", u"y", u"y"}));
}

TEST(AStringArrayTest, SetSizeCopyAppendAndCopyConstruction) {
  AStringArray a = make({u"a", u"b", u"c"});
  // Growing pads with empty strings. Shrinking to 2 drops the tail, and a negative size is
  // ignored.
  a.SetSize(5, 99);  // the grow step is ignored
  EXPECT_EQ(contents(a), (V{u"a", u"b", u"c", u"", u""}));
  a.SetSize(2);
  a.SetSize(-1);
  EXPECT_EQ(contents(a), (V{u"a", u"b"}));

  AStringArray b = make({u"x"});
  // Append returns the index where the appended elements begin. Appending a to itself copies the
  // three elements a held before the call, giving six.
  EXPECT_EQ(a.Append(b), 2);
  EXPECT_EQ(a.Append(a), 3);
  EXPECT_EQ(contents(a), (V{u"a", u"b", u"x", u"a", u"b", u"x"}));

  AStringArray copied(a);
  b.Copy(a);
  // Copy replaces b's contents with a's, and copying b onto itself keeps them.
  b.Copy(b);
  EXPECT_EQ(contents(b), contents(a));
  copied.ElementAt(0) = u"changed";  // copies are independent
  EXPECT_EQ(a.GetAt(0), u"a");
  AStringArray assigned;
  assigned = copied;
  EXPECT_EQ(contents(assigned), contents(copied));
  a.RemoveAll();
  EXPECT_TRUE(a.IsEmpty());
  // b keeps its six elements after a.RemoveAll, so Copy gave b its own elements.
  EXPECT_EQ(b.GetSize(), 6);
}

TEST(AStringArrayTest, FindIsExactFindIgnoreCaseIsNot) {
  AStringArray a = make({u"x", u"ABC", u"abc", u"Job 7", u""});
  struct Row {
    const char16_t* text;
    int exact, ignoringCase;
  };
  // find returns the first exactly equal index, and findIgnoreCase the first index equal apart
  // from case. So "aBc" finds "ABC" at 1, ahead of "abc". A prefix ("ab") or a longer text
  // ("abcd") never matches, the empty text finds the empty element at 4, and -1 means no match.
  const Row rows[] = {
      {u"abc", 2, 1}, {u"ABC", 1, 1},  {u"aBc", -1, 1},   {u"JOB 7", -1, 3},
      {u"", 4, 4},    {u"ab", -1, -1}, {u"abcd", -1, -1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(find(a, row.text), row.exact) << AString(row.text).toUtf8();
    EXPECT_EQ(findIgnoreCase(a, row.text), row.ignoringCase) << AString(row.text).toUtf8();
  }
  EXPECT_EQ(find(AStringArray(), u"a"), -1);
  EXPECT_EQ(findIgnoreCase(AStringArray(), u""), -1);
}

TEST(AStringArrayTest, Registration) {
  EXPECT_EQ(AStringArray::stgetClassName(), u"AStringArray");
  std::unique_ptr<ARoot> made(AStringArray::stcreateInstance());
  EXPECT_EQ(made->getClassName(), u"AStringArray");
  // createInstance gives an empty array even when called on a filled one.
  EXPECT_EQ(made->getVersion(), 60);
  AStringArray filled = make({u"a"});
  std::unique_ptr<ARoot> fresh(filled.createInstance());
  auto* array = dynamic_cast<AStringArray*>(fresh.get());
  ASSERT_NE(array, nullptr);
  EXPECT_TRUE(array->IsEmpty());
}

}  // namespace

// Tests of the numbered string list: traversal with 1-based positions, insertion return values,
// searching and the rules of the current position.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "zrutil/collections/AStringList.h"

namespace {

// Appends each text with AddTail, so the text at index i sits at position i + 1.
AStringList make(std::initializer_list<const char16_t*> texts) {
  AStringList list;
  for (const char16_t* t : texts) list.AddTail(t);
  return list;
}

// Positions are 1-based and 0 means none, so the walk stops when GetNext sets pos to 0. The list
// is taken non-const because GetHeadPosition also moves the list's current position.
std::vector<std::u16string> contents(AStringList& list) {
  std::vector<std::u16string> out;
  for (long pos = list.GetHeadPosition(); pos != 0;) out.push_back(list.GetNext(pos).toU16String());
  return out;
}

using Texts = std::vector<std::u16string>;

TEST(AStringList, TraversalForwardAndBackward) {
  AStringList list = make({u"a", u"b", u"c"});
  long pos = list.GetHeadPosition();
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(list.GetNext(pos), u"a");
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(contents(list), (Texts{u"a", u"b", u"c"}));

  Texts back;
  // Walks backwards from the tail position (3) until GetPrev sets p to 0.
  for (long p = list.GetTailPosition(); p != 0;) back.push_back(list.GetPrev(p).toU16String());
  EXPECT_EQ(back, (Texts{u"c", u"b", u"a"}));

  // Invalid positions give 0 and an empty scratch string; the references are the scratch string.
  for (long bad : {0L, -1L, 4L, 1000L}) {
    // For 0, -1, one past the last position (4) and 1000, GetNext and GetPrev set p to 0 and
    // return an empty string.
    long p = bad;
    EXPECT_TRUE(list.GetNext(p).IsEmpty()) << bad;
    EXPECT_EQ(p, 0) << bad;
    p = bad;
    EXPECT_TRUE(list.GetPrev(p).IsEmpty()) << bad;
    EXPECT_EQ(p, 0) << bad;
    EXPECT_TRUE(list.GetAt(bad).IsEmpty()) << bad;
  }
  // The non-const GetAt hands back the scratch string holding a copy of the element, so assigning
  // through it leaves the list unchanged. GetHead and GetTail, by contrast, refer to the element
  // itself.
  AString& scratch = list.GetAt(2);
  EXPECT_EQ(scratch, u"b");
  scratch = u"changed";  // the scratch string, not the element
  EXPECT_EQ(list.GetAt(2), u"b");
  list.GetHead() = u"A";  // the element itself
  list.GetTail() += u"!";
  EXPECT_EQ(contents(list), (Texts{u"A", u"b", u"c!"}));

  const AStringList& constant = list;
  // The const overloads of GetPrev and GetNext leave the position at 3.
  long p = 3;
  EXPECT_EQ(constant.GetPrev(p), u"c!");
  EXPECT_EQ(constant.GetNext(p), u"b");
  EXPECT_EQ(p, 3);
  EXPECT_EQ(constant.GetAt(1), u"A");
  EXPECT_EQ(constant.GetHead(), u"A");
}

TEST(AStringList, InsertAfterAndBeforeReturnTheOldStringsNewPosition) {
  const struct {
    bool after;
    long pos;
    long result;
    Texts expected;
  } rows[] = {
      {true, 0, 0, {u"z", u"a", u"b"}},  {true, 1, 1, {u"a", u"z", u"b"}},
      {true, 2, 2, {u"a", u"b", u"z"}},  {true, 3, 0, {u"a", u"b"}},
      {true, -1, 0, {u"a", u"b"}},       {false, 1, 2, {u"z", u"a", u"b"}},
      {false, 2, 3, {u"a", u"z", u"b"}}, {false, 3, 4, {u"a", u"b", u"z"}},
      {false, 0, 0, {u"a", u"b"}},       {false, 4, 0, {u"a", u"b"}},
  };
  for (const auto& row : rows) {
    AStringList list = make({u"a", u"b"});
    // InsertAfter accepts 0 to mean before the head, and InsertBefore accepts one past the tail
    // (3) to mean after it. Each returns where the existing string at pos now sits: inserting
    // before position 2 moves "b" to 3. Any other out-of-range position returns 0 and inserts
    // nothing.
    const long got = row.after ? list.InsertAfter(row.pos, u"z") : list.InsertBefore(row.pos, u"z");
    EXPECT_EQ(got, row.result) << (row.after ? "after " : "before ") << row.pos;
    EXPECT_EQ(contents(list), row.expected) << (row.after ? "after " : "before ") << row.pos;
  }
}

TEST(AStringList, FindWithAndWithoutStart) {
  AStringList list = make({u"a", u"", u"b", u"a"});
  const struct {
    const char16_t* text;
    long start;  // 0: the form without a start
    long expected;
  } rows[] = {{u"a", 0, 1},    {u"a", 1, 1}, {u"a", 2, 4}, {u"b", 4, 0},  {u"A", 0, 0},
              {nullptr, 0, 2}, {u"", 1, 2},  {u"a", 5, 0}, {u"a", -3, 0}, {u"a\u00e9", 0, 0}};
  for (const auto& row : rows) {
    const long got = row.start == 0 ? list.Find(row.text) : list.Find(row.text, row.start);
    EXPECT_EQ(got, row.expected) << (&row - rows);
  }
  EXPECT_EQ(AStringList().Find(u"a"), 0);
}

TEST(AStringList, CurrentPositionIsSetOnlyByItsOwnOperations) {
  AStringList list;
  EXPECT_EQ(list.GetCurrentPosition(), 0);
  // AddTail and AddHead return the new element's position and make it current. GetTailPosition
  // also makes the tail current, and a successful Find makes the match current, while a failed
  // Find leaves the current position alone.
  EXPECT_EQ(list.AddTail(u"a"), 1);
  EXPECT_EQ(list.AddTail(u"b"), 2);
  EXPECT_EQ(list.GetCurrentPosition(), 2);
  EXPECT_EQ(list.AddHead(u"c"), 1);
  EXPECT_EQ(list.GetCurrentPosition(), 1);
  EXPECT_EQ(list.GetTailPosition(), 3);
  EXPECT_EQ(list.GetCurrentPosition(), 3);
  EXPECT_EQ(list.Find(u"a"), 2);
  EXPECT_EQ(list.GetCurrentPosition(), 2);
  EXPECT_EQ(list.Find(u"nothing"), 0);
  EXPECT_EQ(list.GetCurrentPosition(), 2);

  // Not moved by traversal, insertion, replacement or removal.
  long pos = 1;
  list.GetNext(pos);
  list.InsertAfter(0, u"x");
  list.SetAt(1, u"y");
  list.RemoveAt(1);
  list.RemoveTail();
  // The current position stays 2 even when the list no longer holds that position.
  EXPECT_EQ(list.GetCurrentPosition(), 2);
  list.RemoveAll();
  EXPECT_EQ(list.GetCurrentPosition(), 2);
  // An empty list answers its current position for its head and tail.
  EXPECT_EQ(list.GetHeadPosition(), 2);
  // Once the list is empty, both calls return the stored current position (2) rather than 0.
  EXPECT_EQ(list.GetTailPosition(), 2);

  AStringList other = make({u"p", u"q"});
  // CopyList resets the current position to 0. Copying a list onto itself changes nothing, so the
  // 2 set by Find survives.
  list.CopyList(other);
  EXPECT_EQ(list.GetCurrentPosition(), 0);
  EXPECT_EQ(contents(list), (Texts{u"p", u"q"}));
  list.Find(u"q");
  list.CopyList(list);  // no effect on itself
  EXPECT_EQ(list.GetCurrentPosition(), 2);
}

TEST(AStringList, AddListsRemoveAndEditing) {
  AStringList list = make({u"a", u"b"});
  AStringList other = make({u"x", u"y"});
  // A list argument is added whole, keeping its order. Adding the list to itself uses its contents
  // from before the call, so 2 elements become 4 and then 8.
  list.AddHead(&other);
  list.AddTail(&other);
  EXPECT_EQ(contents(list), (Texts{u"x", u"y", u"a", u"b", u"x", u"y"}));
  other.AddTail(&other);
  EXPECT_EQ(contents(other), (Texts{u"x", u"y", u"x", u"y"}));
  other.AddHead(&other);
  EXPECT_EQ(other.GetCount(), 8);

  // From x y a b x y, the removals leave y a b x. RemoveAt(2) then drops "a", and positions 0 and
  // 99 are ignored. SetAt ignores position 9 and stores an empty string for null.
  EXPECT_EQ(list.RemoveHead(), u"x");
  EXPECT_EQ(list.RemoveTail(), u"y");
  list.RemoveAt(2);
  list.RemoveAt(0);
  list.RemoveAt(99);
  list.SetAt(1, u"Y");
  list.SetAt(9, u"never");
  list.SetAt(2, nullptr);
  EXPECT_EQ(contents(list), (Texts{u"Y", u"", u"x"}));
  // FindIndex turns a 0-based index into a 1-based position, giving 0 outside the list.
  EXPECT_EQ(list.FindIndex(0), 1);
  EXPECT_EQ(list.FindIndex(2), 3);
  EXPECT_EQ(list.FindIndex(3), 0);
  EXPECT_EQ(list.FindIndex(-1), 0);

  AStringList empty;
  // On an empty list, the removals and GetHead give empty strings, and AddHead of a null text adds
  // one empty element at position 1.
  EXPECT_TRUE(empty.RemoveHead().IsEmpty());
  EXPECT_TRUE(empty.RemoveTail().IsEmpty());
  EXPECT_TRUE(empty.GetHead().IsEmpty());
  EXPECT_EQ(empty.AddHead(static_cast<const char16_t*>(nullptr)), 1);
  EXPECT_EQ(empty.GetCount(), 1);
}

TEST(AStringList, RegisteredNameAndNewInstance) {
  std::unique_ptr<ARoot> made(AStringList::stcreateInstance());
  EXPECT_EQ(made->getClassName(), u"AStringList");
  std::unique_ptr<ARoot> again(made->createInstance());
  EXPECT_EQ(again->getClassName(), u"AStringList");
  // createInstance on an existing instance gives another empty list of the same class.
  EXPECT_TRUE(static_cast<AStringList*>(again.get())->IsEmpty());
}

}  // namespace

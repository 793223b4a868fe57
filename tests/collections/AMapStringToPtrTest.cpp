// Tests of AMapStringToPtr: ordering by 16-bit code units, reading by ordinal number, lookups
// of values and of the map's own key copies, removal and registration.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zrutil/collections/AMapStringToPtr.h"

namespace {

void* V(uintptr_t i) {
  return reinterpret_cast<void*>(i);
}

std::vector<std::u16string> keysByOrdinal(const AMapStringToPtr& map) {
  std::vector<std::u16string> keys;
  for (int n = 0; n < map.GetCount(); ++n) keys.push_back(map.GetNKey(n).toU16String());
  return keys;
}

// Keys sort by code unit, not by letter or code point: upper case before lower case, Latin-1
// letters after ASCII, a surrogate pair (0xD800...) before U+FFFF.
TEST(AMapStringToPtrTest, OrdersKeysByCodeUnits) {
  struct Row {
    std::vector<std::u16string> inserted;
    std::vector<std::u16string> expected;
  };
  const Row rows[] = {
      {{u"b", u"A", u"a"}, {u"A", u"a", u"b"}},
      {{u"a", u"B"}, {u"B", u"a"}},
      {{u"\u00e9", u"z", u"e"}, {u"e", u"z", u"\u00e9"}},
      {{u"\uffff", u"\U00010000", u"\u4e2d"}, {u"\u4e2d", u"\U00010000", u"\uffff"}},
      {{u"ab", u"a", u"", u"abc", u"aa"}, {u"", u"a", u"aa", u"ab", u"abc"}},
  };
  for (const Row& row : rows) {
    AMapStringToPtr map;
    for (const std::u16string& k : row.inserted) map[k.c_str()] = V(k.size() + 1);
    EXPECT_EQ(keysByOrdinal(map), row.expected);
    // getData iterates in the same order, and GetNPointer follows GetNKey.
    std::vector<std::u16string> viaData;
    for (const auto& [key, value] : map.getData()) viaData.push_back(key.toU16String());
    EXPECT_EQ(viaData, row.expected);
    for (int n = 0; n < map.GetCount(); ++n) {
      EXPECT_EQ(map.GetNPointer(n), V(row.expected[n].size() + 1));
    }
  }
}

TEST(AMapStringToPtrTest, OrdinalOutsideTheMapGivesEmptyAndNull) {
  AMapStringToPtr map;
  for (int n : {-1, 0, 1}) {
    EXPECT_TRUE(map.GetNKey(n).IsEmpty()) << n;
    EXPECT_EQ(map.GetNPointer(n), nullptr) << n;
  }
  map.SetAt(u"b", V(1));
  map.SetAt(u"A", V(2));
  map.SetAt(u"a", V(3));
  const struct {
    int n;
    const char16_t* key;
    void* value;
  } rows[] = {{-1, u"", nullptr},       {0, u"A", V(2)},   {1, u"a", V(3)},
              {2, u"b", V(1)},          {3, u"", nullptr}, {INT32_MIN, u"", nullptr},
              {INT32_MAX, u"", nullptr}};
  for (const auto& row : rows) {
    EXPECT_EQ(map.GetNKey(row.n), AString(row.key)) << row.n;
    EXPECT_EQ(map.GetNPointer(row.n), row.value) << row.n;
  }
}

TEST(AMapStringToPtrTest, LookupInsertSetAndRemove) {
  AMapStringToPtr map;
  EXPECT_TRUE(map.IsEmpty());
  void* v = V(99);
  EXPECT_EQ(map.Lookup(u"a", v), 0);
  EXPECT_EQ(v, V(99));
  EXPECT_EQ(map[u"a"], nullptr) << "operator[] inserts a null value";
  EXPECT_EQ(map.GetCount(), 1);

  map.SetAt(u"b", V(1));
  map.SetAt(u"a", V(2));
  EXPECT_EQ(map.GetCount(), 2);
  EXPECT_EQ(map.Lookup(u"a", v), 1);
  EXPECT_EQ(v, V(2));
  EXPECT_EQ(map.Lookup(u"B", v), 0) << "keys are case-sensitive";
  EXPECT_EQ(map.Lookup(u"a ", v), 0);

  EXPECT_EQ(map.RemoveKey(u"B"), 0);
  EXPECT_EQ(map.RemoveKey(u"b"), 1);
  EXPECT_EQ(map.RemoveKey(u"b"), 0);
  EXPECT_EQ(map.GetCount(), 1);
  map.RemoveAll();
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_EQ(map.Lookup(u"a", v), 0);

  // A null key stands for the empty string.
  map[nullptr] = V(5);
  EXPECT_EQ(map.Lookup(u"", v), 1);
  EXPECT_EQ(v, V(5));
  EXPECT_EQ(map.Lookup(nullptr, v), 1);
  EXPECT_EQ(map.RemoveKey(nullptr), 1);
  EXPECT_TRUE(map.IsEmpty());
}

// Keys placed through getData may hold a 0 unit; a text probe ends at its first 0, so it never
// matches such a key and the probe and stored orders agree.
TEST(AMapStringToPtrTest, TextProbesAgreeWithKeysHoldingZero) {
  AMapStringToPtr map;
  map.getData().emplace(AString(u"a\0b", 3), V(1));
  void* v = nullptr;
  EXPECT_EQ(map.Lookup(u"a", v), 0);
  map[u"a\u0001"] = V(3);
  map[u"a"] = V(2);
  ASSERT_EQ(map.GetCount(), 3);
  EXPECT_EQ(map.GetNPointer(0), V(2));
  EXPECT_EQ(map.GetNPointer(1), V(1));
  EXPECT_EQ(map.GetNPointer(2), V(3));
  EXPECT_EQ(map.Lookup(u"a", v), 1);
  EXPECT_EQ(v, V(2));
  EXPECT_EQ(map.RemoveKey(u"a\u0001"), 1);
  EXPECT_EQ(map.GetNPointer(1), V(1));
}

// LookupKey hands out the map's own copy of the key, valid while the key stays in the map even
// when the caller's string changes and other keys come and go.
TEST(AMapStringToPtrTest, LookupKeyGivesTheStoredCopy) {
  AMapStringToPtr map;
  AString key(u"Plotter");
  map[key] = V(1);
  const char16_t* stored = nullptr;
  ASSERT_EQ(map.LookupKey(u"Plotter", stored), 1);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(std::u16string(stored), u"Plotter");
  key.SetAt(0, u'X');
  for (int i = 0; i < 200; ++i) map[AString::FastFormat(u"k%d", i)] = V(i);
  for (int i = 0; i < 200; i += 2) map.RemoveKey(AString::FastFormat(u"k%d", i));
  EXPECT_EQ(std::u16string(stored), u"Plotter");
  const char16_t* again = nullptr;
  ASSERT_EQ(map.LookupKey(u"Plotter", again), 1);
  EXPECT_EQ(again, stored);

  const char16_t* untouched = u"sentinel";
  EXPECT_EQ(map.LookupKey(u"plotter", untouched), 0);
  EXPECT_EQ(std::u16string(untouched), u"sentinel");
}

TEST(AMapStringToPtrTest, RegistrationAndFreshInstances) {
  std::unique_ptr<ARoot> made(AMapStringToPtr::stcreateInstance());
  ASSERT_NE(dynamic_cast<AMapStringToPtr*>(made.get()), nullptr);
  EXPECT_EQ(made->getClassName(), AString(u"AMapStringToPtr"));
  EXPECT_EQ(AMapStringToPtr::stgetClassName(), AString(u"AMapStringToPtr"));
  AMapStringToPtr filled;
  filled[u"x"] = V(1);
  std::unique_ptr<ARoot> fresh(filled.createInstance());
  auto* map = dynamic_cast<AMapStringToPtr*>(fresh.get());
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(map->IsEmpty());
}

}  // namespace

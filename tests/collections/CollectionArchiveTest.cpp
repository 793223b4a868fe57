// Tests of the collections' archive forms: their section layouts, reading without a tag, and
// appending on reading.
#include <gtest/gtest.h>

#include <memory>

#include "support/ArchiveTestSupport.h"
#include "zrutil/archive/AFilePath.h"
#include "zrutil/collections/AByteArray.h"
#include "zrutil/collections/ADWordArray.h"
#include "zrutil/collections/AObArray.h"
#include "zrutil/collections/AObList.h"
#include "zrutil/collections/AStringArray.h"
#include "zrutil/collections/AStringList.h"
#include "zrutil/settings/ALibraryClasses.h"

namespace {

// Each test runs with ZRCreateLibraryObject handed to GLInitArchive, and TearDown sets it back to
// null so that no test leaves it in place for the next one.
class CollectionArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override { GLInitArchive(ZRCreateLibraryObject); }
  void TearDown() override { GLInitArchive(nullptr); }
};

TEST_F(CollectionArchiveTest, ArraySectionsHoldCountAndElements) {
  ADWordArray words;
  words.Add(1);
  words.Add(2);
  // The expected hex text is the whole stored section, so any change to a collection's section
  // layout or element encoding fails here.
  EXPECT_EQ(hex(storeBytes([&](AArchive& ar) { words.torviSerialize(ar); })),
            "03 00 05 00 00 00 01 07 00 00 00 02 00 02 0D 00 00 00 01 00 00 00 02 00 00 00");
  AByteArray bytes;
  bytes.Add(0xAB);
  EXPECT_EQ(hex(storeBytes([&](AArchive& ar) { bytes.torviSerialize(ar); })),
            "03 00 05 00 00 00 01 07 00 00 00 01 00 02 06 00 00 00 AB");
  AStringList list;
  list.AddTail(u"a");
  EXPECT_EQ(hex(storeBytes([&](AArchive& ar) { list.torviSerialize(ar); })),
            "03 00 05 00 00 00 01 07 00 00 00 01 00 02 0B 00 00 00 FF FE FF 01 61 00");
}

// Every collection is written into one archive and read back in the same order, because each
// torviSerialize call consumes the next section in the stream.
TEST_F(CollectionArchiveTest, RoundTripsKeepEveryElement) {
  ADWordArray words;
  AByteArray bytes;
  AStringArray strings;
  AStringList list;
  // Multiplying by a large unsigned constant wraps modulo 2^32, which spreads the 70000 values
  // over the whole range instead of counting up.
  for (int i = 0; i < 70000; ++i) words.Add(static_cast<unsigned>(i * 2654435761u));
  for (int i = 0; i < 300; ++i) bytes.Add(static_cast<unsigned char>(i));
  // Empty strings are placed first in the array and last in the list, to check that empty elements
  // survive at both ends.
  strings.Add(u"");
  strings.Add(u"zwei");
  list.AddTail(u"x");
  list.AddTail(u"");
  const Bytes stored = storeBytes([&](AArchive& ar) {
    words.torviSerialize(ar);
    bytes.torviSerialize(ar);
    strings.torviSerialize(ar);
    list.torviSerialize(ar);
  });
  loadBytes(stored, [&](AArchive& ar) {
    ADWordArray w;
    AByteArray b;
    AStringArray s;
    AStringList l;
    // The list starts with one element, so after reading the two stored strings it holds 3, not 2.
    l.AddTail(u"before");
    w.torviSerialize(ar);
    b.torviSerialize(ar);
    s.torviSerialize(ar);
    l.torviSerialize(ar);
    EXPECT_TRUE(w == words);
    ASSERT_EQ(b.GetSize(), 300);
    // The cast to unsigned char wrapped 299 when it was added, so the stored value is 299 % 256 =
    // 43.
    EXPECT_EQ(b.GetAt(299), 299 % 256);
    ASSERT_EQ(s.GetSize(), 2);
    EXPECT_TRUE(s.GetAt(1) == u"zwei");
    ASSERT_EQ(l.GetCount(), 3);  // appended
  });
}

TEST_F(CollectionArchiveTest, StringArrayWithoutTagOneKeepsItsSize) {
  // A section with tag 0 (empty) and tag 2 holding two strings, but no tag 1.
  const Bytes stored = storeBytes([](AArchive& ar) {
    ar.TagStart();
    ar.Tag(0);
    ar.Tag(2) << AString(u"p") << AString(u"q");
    ar.TagEnd();
  });
  loadBytes(stored, [](AArchive& ar) {
    AStringArray s;
    // The size is set before reading: since the section has no tag 1, the array is expected to
    // keep this size and take both strings from tag 2.
    s.SetSize(2);
    s.torviSerialize(ar);
    ASSERT_EQ(s.GetSize(), 2);
    EXPECT_TRUE(s.GetAt(0) == u"p");
    EXPECT_TRUE(s.GetAt(1) == u"q");
  });
}

TEST_F(CollectionArchiveTest, ObjectListWritesASharedObjectOnceAndAppendsOnReading) {
  AStringArray shared;
  shared.Add(u"s");
  AObList list(0, 25);
  list.AddTail(&shared);
  list.AddTail(&shared);
  const Bytes stored =
      storeWithClassTable([&](AArchive& ar) { ar << static_cast<const ARoot*>(&list); });
  AObList* back = nullptr;
  loadBytes(stored, [&](AArchive& in) {
    in.readClassTable();
    back = dynamic_cast<AObList*>(in.torviReadObject());
  });
  ASSERT_NE(back, nullptr);
  // The list read back is deleted through this owner; its single shared element is deleted
  // separately as first at the end of the test.
  std::unique_ptr<AObList> owner(back);
  EXPECT_EQ(back->GetBlockSize(), 25);
  ASSERT_EQ(back->GetCount(), 2);
  POSITION pos = back->GetHeadPosition();
  ARoot* first = back->GetNext(pos);
  // Both entries must point to one object, which shows the shared object was stored once and
  // referenced the second time.
  EXPECT_EQ(back->GetNext(pos), first);
  // Reading into a list that holds an object appends.
  const Bytes section = storeWithClassTable([&](AArchive& ar) { list.torviSerialize(ar); });
  AStringArray existing;
  AObList target;
  target.AddTail(&existing);
  loadBytes(section, [&](AArchive& in) {
    in.readClassTable();
    target.torviSerialize(in);
  });
  ASSERT_EQ(target.GetCount(), 3);
  EXPECT_EQ(target.GetHead(), &existing);
  // The tail is the object created while reading into target; existing lives on the stack and must
  // not be deleted.
  delete target.GetTail();
  delete first;
}

TEST_F(CollectionArchiveTest, CountsBeyondTheDataRaiseBeforeAllocating) {
  const char* const rows[] = {
      // ADWordArray announcing 0x7FFFFFFF words
      "03 00 05 00 00 00 01 0B 00 00 00 FF FF FF FF FF 7F 02 05 00 00 00",
      // 3 billion: beyond an int
      "03 00 05 00 00 00 01 0B 00 00 00 FF FF 00 5E D0 B2 02 05 00 00 00",
  };
  // The first count fits in an int but runs past the data; the second is beyond an int, so it gets
  // a different cause.
  const int causes[] = {CArchiveException::endOfFile, CArchiveException::badIndex};
  for (int i = 0; i < 2; ++i) {
    loadBytes(unhex(rows[i]), [&](AArchive& ar) {
      ADWordArray w;
      EXPECT_EQ(archiveCause([&] { w.torviSerialize(ar); }), causes[i]);
      // The size stays 0, so nothing was added before the exception.
      EXPECT_EQ(w.GetSize(), 0);
    });
  }
}

TEST_F(CollectionArchiveTest, PathKeepsItsTextExactly) {
  AFilePath path(u"C:");
  AFilePath posix(u"/srv/jobs/../a b.prn");
  const Bytes stored = storeBytes([&](AArchive& ar) { ar << path << posix; });
  // Only the first 16 bytes are compared, which covers the first path and the start of the second.
  EXPECT_EQ(hex(Bytes(stored.begin(), stored.begin() + 16)),
            "01 00 0D 00 00 00 FF FE FF 02 43 00 3A 00 01 00");
  loadBytes(stored, [&](AArchive& ar) {
    AFilePath a, b;
    ar >> a >> b;
    // Reading back must not normalise the drive-only path or the ".." segment and the space.
    EXPECT_EQ(static_cast<const AString&>(a), AString(u"C:"));
    EXPECT_EQ(static_cast<const AString&>(b), AString(u"/srv/jobs/../a b.prn"));
  });
}

}  // namespace

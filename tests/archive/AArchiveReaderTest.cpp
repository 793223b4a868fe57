// AArchiveReader: walking what AArchive wrote, the errors of damaged data, and the buffer and
// position services the framework archive gives the format.
#include "zrutil/archive/AArchiveReader.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/ArchiveTestSupport.h"
#include "zrutil/core/ARoot.h"
#include "zrutil/platform/win/CArchiveException.h"
#include "zrutil/platform/win/CMemFile.h"

namespace {

// A class table naming ARoot, then an ARoot object, a reference to it and null.
Bytes objectsWithTable() {
  static ARoot root;
  return storeWithClassTable(
      [](AArchive& ar) { ar << &root << &root << static_cast<ARoot*>(nullptr); });
}

}  // namespace

TEST(AArchiveReaderTest, WalksTheClassTableAndObjectsTheArchiveWrote) {
  const Bytes bytes = objectsWithTable();
  AArchiveReader r(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(r.startsWithClassTable());
  const AArchiveReader::ClassTable table = r.readClassTable();
  EXPECT_EQ(table.names, (std::vector<std::u16string>{u"NULL", u"ARoot"}));
  EXPECT_EQ(table.schemas, (std::vector<uint32_t>{0, 0}));

  const uint64_t at = r.offset();
  const AArchiveReader::ObjectHeader h = r.readObjectHeader();
  EXPECT_EQ(h.kind, AArchiveReader::ObjectHeader::object);
  EXPECT_EQ(h.at, at);
  EXPECT_EQ(h.number, 1u);
  EXPECT_EQ(h.classIndex, 1u);
  EXPECT_EQ(h.bodyLength, 0u);
  r.setOffset(h.end);
  r.readEndMarker();
  const AArchiveReader::ObjectHeader ref = r.readObjectHeader();
  EXPECT_EQ(ref.kind, AArchiveReader::ObjectHeader::reference);
  EXPECT_EQ(ref.classIndex, 1u);
  EXPECT_EQ(r.readObjectHeader().kind, AArchiveReader::ObjectHeader::null);
  EXPECT_TRUE(r.atEnd());
}

TEST(AArchiveReaderTest, ReadsSectionsCountsAndBothStringForms) {
  for (int version : {AArchive::s_nCurrentVersion, 190}) {
    const Bytes bytes = storeBytes(
        [](AArchive& ar) {
          ar.TagStart().Tag(3) << 7;
          ar.Tag(9) << AString(u"h\u00e9");
          ar.TagEnd();
          ar.WriteCount(70000);
        },
        version);
    AArchiveReader r(bytes.data(), bytes.size(), false);
    ASSERT_EQ(r.readTagCount(), 2u);
    const AArchiveReader::Tag first = r.readTag(bytes.size());
    EXPECT_EQ(first.tag, 3u);
    EXPECT_EQ(first.length, 9u);
    const AArchiveReader::Tag second = r.readTag(bytes.size());
    EXPECT_EQ(second.tag, 9u);
    EXPECT_TRUE(r.looksLikeSection(0, second.end));
    EXPECT_EQ(r.readCount(), 70000u);
    EXPECT_TRUE(r.atEnd());
    r.setOffset(second.payload);
    EXPECT_EQ(r.readString(), u"h\u00e9") << version;
  }
}

TEST(AArchiveReaderTest, DamagedObjectsRaiseWithOffsetAndCause) {
  const Bytes good = objectsWithTable();
  AArchiveReader probe(good.data(), good.size(), false);
  probe.readClassTable();
  const size_t obj = probe.offset();  // number, class index, length, end marker
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    uint64_t offset;
    int cause;
    const char* what;
  } cases[] = {
      {"cut", [&](Bytes& b) { b.resize(obj + 6); }, obj + 4, CArchiveException::endOfFile,
       "the data end early"},
      {"class index", [&](Bytes& b) { b[obj + 4] = 9; }, obj + 4, CArchiveException::badIndex,
       "class index 9 is not in the table"},
      {"body length", [&](Bytes& b) { b[obj + 8] = 100; }, obj + 12, CArchiveException::endOfFile,
       "the object's body is cut off"},
      {"end marker", [&](Bytes& b) { b[obj + 12] = 0; }, obj + 12, CArchiveException::badClass,
       "the end marker 0D 90 is missing"},
  };
  for (const Case& c : cases) {
    Bytes bytes = good;
    c.damage(bytes);
    AArchiveReader r(bytes.data(), bytes.size(), false);
    r.readClassTable();
    try {
      const AArchiveReader::ObjectHeader h = r.readObjectHeader();
      r.setOffset(h.end);
      r.readEndMarker();
      ADD_FAILURE() << c.name << ": no error";
    } catch (const AArchiveReader::Error& e) {
      EXPECT_EQ(e.offset, c.offset) << c.name;
      EXPECT_EQ(e.cause, c.cause) << c.name;
      EXPECT_STREQ(e.what(), c.what) << c.name;
    }
  }
}

TEST(AArchiveReaderTest, ATagLongerThanItsLimitRaises) {
  const Bytes bytes = unhex("01 05 20 00 00 00");
  AArchiveReader r(bytes.data(), bytes.size(), false);
  r.readTagCount();
  try {
    r.readTag(bytes.size());
    FAIL() << "no error";
  } catch (const AArchiveReader::Error& e) {
    EXPECT_EQ(e.offset, 1u);
    EXPECT_EQ(e.cause, CArchiveException::endOfFile);
    EXPECT_STREQ(e.what(), "tag 5 claims 32 bytes");
  }
}

// The framework archive patches bytes already flushed to the file, peeks only into its buffer
// and refuses positions beyond the file.
TEST(AArchiveReaderTest, FrameworkArchiveOwnsItsBufferAndPosition) {
  CMemFile mem;
  {
    CArchive ar(&mem, CArchive::store, 64);
    const Bytes block(100, 0xAA);
    ar.Write(block.data(), 4);
    ar.Write(block.data(), 100);  // flushes the first four bytes
    const uint16_t v = 0x1234;
    ar.PatchAt(1, &v, 2);  // in the file
    ar.PatchAt(102, &v, 2);
    EXPECT_EQ(ar.GetPosition(), 104u);
    ar.Flush();
  }
  ASSERT_EQ(mem.GetLength(), 104u);
  mem.SeekToBegin();
  CArchive in(&mem, CArchive::load, 64);
  unsigned char head[4];
  ASSERT_EQ(in.Read(head, 4), 4u);
  EXPECT_EQ(hex(Bytes(head, head + 4)), "AA 34 12 AA");
  // The read filled the 64-byte buffer: a peek sees what it holds and no further.
  EXPECT_EQ(in.GetBufferedBytes(), 60u);
  ASSERT_NE(in.Peek(60), nullptr);
  EXPECT_EQ(in.Peek(60)[0], 0xAA);
  EXPECT_EQ(in.Peek(61), nullptr);
  EXPECT_EQ(in.GetBytesLeft(), 100u);
  EXPECT_EQ(in.GetPosition(), 4u);
  in.SetPosition(102);
  unsigned char tail[2];
  ASSERT_EQ(in.Read(tail, 2), 2u);
  EXPECT_EQ(hex(Bytes(tail, tail + 2)), "34 12");
  EXPECT_EQ(in.GetBytesLeft(), 0u);
  EXPECT_EQ(archiveCause([&] { in.SetPosition(105); }), CArchiveException::endOfFile);
}

// Object numbers come from the data: a huge one is remembered without a table of that size, and
// the numbers it skipped are references to an unknown class.
TEST(AArchiveReaderTest, AHugeObjectNumberAllocatesNothingForTheGap) {
  Bytes bytes = objectsWithTable();
  AArchiveReader probe(bytes.data(), bytes.size(), false);
  probe.readClassTable();
  const size_t obj = probe.offset();
  bytes[obj + 3] = 0xF0;  // object number 0xF0000001
  AArchiveReader r(bytes.data(), bytes.size(), false);
  r.readClassTable();
  const AArchiveReader::ObjectHeader h = r.readObjectHeader();
  EXPECT_EQ(h.number, 0xF0000001u);
  r.setOffset(h.end);
  r.readEndMarker();
  const AArchiveReader::ObjectHeader gap = r.readObjectHeader();  // number 1, never read
  EXPECT_EQ(gap.kind, AArchiveReader::ObjectHeader::reference);
  EXPECT_EQ(gap.classIndex, AArchiveReader::kUnknownClass);
}

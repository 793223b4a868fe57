// Tests of the archive: byte layouts of primitives, counts, strings, tagged sections, objects
// and the class table, and loading of damaged data.
#include "zrutil/archive/AArchive.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "support/ArchiveTestSupport.h"
#include "support/ScratchDir.h"
#include "zrutil/archive/AStreamFile.h"
#include "zrutil/collections/ADWordArray.h"
#include "zrutil/collections/AObArray.h"
#include "zrutil/collections/AObList.h"
#include "zrutil/collections/AStringArray.h"
#include "zrutil/core/ACancelException.h"
#include "zrutil/platform/seams/ScriptedMessageBoxPresenter.h"
#include "zrutil/platform/win/IStorage.h"
#include "zrutil/platform/win/IStream.h"
#include "zrutil/settings/ALibraryClasses.h"

// A test class that counts its live instances and can be told to read less than it wrote.
class ArCounted : public ARoot {
  ZR_DECLARE_PERSISTENT(ArCounted)
 public:
  // The constructor and destructor keep live equal to the number of ArCounted objects in
  // existence. The tests check that it is back at 0 after each load, which shows that every object
  // a read made, whether the read failed or succeeded, was deleted exactly once.
  ArCounted() { ++live; }
  ~ArCounted() override { --live; }
  // Storing writes value and then extraWords padding words of 0xAAAA, and loading never reads
  // them. A loaded object therefore stops 2 * extraWords bytes short of its end marker, and
  // ShortReadIsRecoveredWithinAHundredWords relies on that gap.
  int torviSerialize(AArchive& ar) override {
    if (ar.IsStoring()) {
      ar << value;
      for (int i = 0; i < extraWords; ++i) ar << static_cast<unsigned short>(0xAAAA);
    } else {
      ar >> value;
      // This 0 is the refusal that FailedReadGivesBackWhatItsListsAdopted triggers with a value of
      // -1; the read then fails with badClass.
      if (value < 0) return 0;  // a negative value makes the object refuse itself
    }
    return 1;
  }
  int value = 0;
  // Only the storing branch uses extraWords, so it never round-trips and a loaded object always
  // has 0.
  int extraWords = 0;
  // Every test in the file shares this count, so a test that leaks an ArCounted also spoils the
  // counts of later tests.
  static inline int live = 0;
};
ZR_IMPLEMENT_PERSISTENT(ArCounted)

// A class newer than format version 200 that stands in as an AStringArray in older files.
class ArModern : public ARoot {
  ZR_DECLARE_PERSISTENT(ArModern)
 public:
  // 230 is above the format version 200 used in DownLevelWritingStoresTheSubstitute. At that
  // version the archive writes the object from convertToOutline and names its class AStringArray;
  // at the current version the class name stays ArModern.
  int getVersion() const override { return 230; }
  // The substitute is a string array with one entry, and the down-level bytes come out longer than
  // the current ones.
  ARoot* convertToOutline() override {
    auto* outline = new AStringArray;
    outline->Add(u"outline");
    return outline;
  }
};
ZR_IMPLEMENT_PERSISTENT(ArModern)

namespace {

// Turns a class name read from the class table into a new object: the two test classes by name,
// and any other name through ZRCreateLibraryObject.
ARoot* testFactory(const char16_t* name) {
  const AString n(name);
  if (n == u"ArCounted") return new ArCounted;
  if (n == u"ArModern") return new ArModern;
  return ZRCreateLibraryObject(name);
}

class ArchiveTest : public ::testing::Test {
 protected:
  // The factory is installed for each test and removed in TearDown. A test that swaps in its own
  // factory, as DamagedObjectHeadersRaise does, therefore leaves nothing behind for the next test.
  void SetUp() override { GLInitArchive(testFactory); }
  void TearDown() override { GLInitArchive(nullptr); }
};

TEST_F(ArchiveTest, PrimitivesAreLittleEndianWithoutGaps) {
  const Bytes bytes = storeBytes([](AArchive& ar) {
    ar << static_cast<unsigned char>(0x01) << static_cast<short>(-2)
       << static_cast<unsigned short>(0x0304) << -5 << 0x0A0B0C0Du << 7L << 8UL << 1.5f << -2.0
       << 0x0102030405060708ull;
  });
  // Each value takes exactly its stored width, lowest byte first. The short -2 is FE FF, the long
  // 7 and the unsigned long 8 take four bytes each, 1.5f is 00 00 C0 3F and the double -2.0 ends
  // in C0.
  EXPECT_EQ(hex(bytes),
            "01 FE FF 04 03 FB FF FF FF 0D 0C 0B 0A 07 00 00 00 08 00 00 00 00 00 C0 3F "
            "00 00 00 00 00 00 00 C0 08 07 06 05 04 03 02 01");
  loadBytes(bytes, [](AArchive& ar) {
    unsigned char c = 0;
    short s = 0;
    unsigned short us = 0;
    int i = 0;
    unsigned u = 0;
    long l = 0;
    unsigned long ul = 0;
    float f = 0;
    double d = 0;
    unsigned long long ull = 0;
    ar >> c >> s >> us >> i >> u >> l >> ul >> f >> d >> ull;
    EXPECT_EQ(c, 1);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(us, 0x0304);
    EXPECT_EQ(i, -5);
    EXPECT_EQ(u, 0x0A0B0C0Du);
    EXPECT_EQ(l, 7);
    EXPECT_EQ(ul, 8u);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, -2.0);
    EXPECT_EQ(ull, 0x0102030405060708ull);
  });
}

TEST_F(ArchiveTest, ExplicitWidthMembersTakeEightBytesWhateverTheType) {
  // size_t, time_t, int64_t and uint64_t are long / unsigned long here: `<<` would store four
  // bytes (and refuse these values); the explicit-width members store eight.
  const size_t size = 0x0102030405ull;
  // -2 is stored in two's complement: FE followed by seven FF bytes.
  const time_t when = -2;
  const Bytes bytes = storeBytes([&](AArchive& ar) {
    ar.WriteUInt64(size).WriteInt64(when).WriteInt64(int64_t{-3}).WriteUInt64(uint64_t{4});
  });
  EXPECT_EQ(hex(bytes),
            "05 04 03 02 01 00 00 00 FE FF FF FF FF FF FF FF FD FF FF FF FF FF FF FF "
            "04 00 00 00 00 00 00 00");
  loadBytes(bytes, [](AArchive& ar) {
    size_t s = 0;
    time_t t = 0;
    long long ll = 0;
    unsigned long long ull = 0;
    ar.ReadUInt64(s).ReadInt64(t).ReadInt64(ll).ReadUInt64(ull);
    EXPECT_EQ(s, 0x0102030405ull);
    EXPECT_EQ(t, -2);
    EXPECT_EQ(ll, -3);
    EXPECT_EQ(ull, 4u);
    // All 32 bytes have been read, so one more eight-byte read finds no data.
    EXPECT_EQ(archiveCause([&] { ar.ReadInt64(ll); }), CArchiveException::endOfFile);
  });
}

TEST_F(ArchiveTest, MisuseAndEndOfFileRaiseTheirCauses) {
  // Two bytes are too few for a four-byte int, so the read runs out. A write on a loading archive
  // is refused before any data is touched.
  loadBytes(unhex("01 02"), [](AArchive& ar) {
    EXPECT_EQ(archiveCause([&] { ar << 1; }), CArchiveException::readOnly);
    int v = 0;
    EXPECT_EQ(archiveCause([&] { ar >> v; }), CArchiveException::endOfFile);
  });
  storeBytes([](AArchive& ar) {
    int v = 0;
    // A storing archive refuses every read, the class table included.
    EXPECT_EQ(archiveCause([&] { ar >> v; }), CArchiveException::writeOnly);
    EXPECT_EQ(archiveCause([&] { ar.readClassTable(); }), CArchiveException::writeOnly);
    // A long is four bytes in the stored format; a wider value is refused, not cut.
    EXPECT_EQ(archiveCause([&] { ar << (1L << 40); }), CArchiveException::genericException);
  });
  // With no bytes at all, writing the class table to a loading archive still raises readOnly
  // rather than endOfFile.
  loadBytes(Bytes{}, [](AArchive& ar) {
    EXPECT_EQ(archiveCause([&] { ar.writeClassTable(); }), CArchiveException::readOnly);
  });
}

TEST_F(ArchiveTest, CountEncodingHasThreeWidths) {
  const struct {
    unsigned long long count;
    const char* bytes;
  } rows[] = {
      {0, "00 00"},
      {0xFFFE, "FE FF"},
      {0xFFFF, "FF FF FF FF 00 00"},
      {0xFFFFFFFEull, "FF FF FE FF FF FF"},
      {0xFFFFFFFFull, "FF FF FF FF FF FF FF FF FF FF 00 00 00 00"},
  };
  // 0xFFFE is the largest count that fits in two bytes. FF FF escapes to a four-byte count, so
  // 0xFFFF takes six bytes. FF FF FF FF FF FF escapes again to an eight-byte count, so 0xFFFFFFFF
  // takes fourteen.
  for (const auto& row : rows) {
    const Bytes bytes = storeBytes([&](AArchive& ar) { ar.WriteCount(row.count); });
    EXPECT_EQ(hex(bytes), row.bytes) << row.count;
    loadBytes(bytes, [&](AArchive& ar) { EXPECT_EQ(ar.ReadCount(), row.count); });
  }
}

TEST_F(ArchiveTest, StringLengthFormsAndMarker) {
  const struct {
    int length;
    const char* header;  // marker and length
  } rows[] = {
      {0, "FF FE FF 00"},           {1, "FF FE FF 01"},
      {254, "FF FE FF FE"},         {255, "FF FE FF FF FF 00"},
      {65533, "FF FE FF FF FD FF"}, {65534, "FF FE FF FF FF FF FE FF 00 00"},
  };
  // After the marker FF FE FF, a length up to 254 takes one byte. FF escapes to two bytes, so 255
  // is FF FF 00, and FF FF FF escapes to four, so 65534 is FF FF FF FE FF 00 00. The characters
  // follow at two bytes each, which the size assertion checks.
  for (const auto& row : rows) {
    const AString text(std::u16string(static_cast<size_t>(row.length), u'x').c_str());
    const Bytes bytes = storeBytes([&](AArchive& ar) { ar << text; });
    const Bytes header = unhex(row.header);
    ASSERT_EQ(bytes.size(), header.size() + 2u * static_cast<size_t>(row.length));
    EXPECT_EQ(hex(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(header.size()))),
              row.header);
    loadBytes(bytes, [&](AArchive& ar) {
      AString back;
      ar >> back;
      EXPECT_EQ(back.GetLength(), row.length);
      EXPECT_TRUE(back == text);
    });
  }
  // One character gives the marker, the length 1, then 41 00.
  EXPECT_EQ(hex(storeBytes([](AArchive& ar) { ar << AString(u"A"); })), "FF FE FF 01 41 00");
}

TEST_F(ArchiveTest, VersionChoosesUnicodeOrEightBitStrings) {
  // At version 190 a string is a length byte followed by 8-bit characters; from 191 on it takes
  // the marked UTF-16 form.
  EXPECT_EQ(hex(storeBytes([](AArchive& ar) { ar << AString(u"A"); }, 190)), "01 41");
  EXPECT_EQ(hex(storeBytes([](AArchive& ar) { ar << AString(u"A"); }, 191)), "FF FE FF 01 41 00");
  // 8-bit strings are in the ANSI code page (1252 unless ZRUTIL_ACP says otherwise);
  // characters it lacks become '?'.
  const Bytes ansi = storeBytes([](AArchive& ar) { ar << AString(u"\u00DCber \u0142"); }, 190);
  // The length 06 counts six characters: Ü becomes DC, and ł, which the code page lacks, becomes
  // 3F.
  EXPECT_EQ(hex(ansi), "06 DC 62 65 72 20 3F");
  loadBytes(
      ansi,
      [](AArchive& ar) {
        AString s;
        ar >> s;
        EXPECT_TRUE(s == u"\u00DCber ?");
      },
      190);
  // Either form reads back whatever the archive's own flag says.
  for (int version : {190, 191}) {
    // An 8-bit string followed by a marked one, read under both versions: the marker at each
    // string decides its form.
    loadBytes(
        unhex("01 41 FF FE FF 01 42 00"),
        [&](AArchive& ar) {
          AString a, b;
          ar >> a >> b;
          EXPECT_TRUE(a == u"A");
          EXPECT_TRUE(b == u"B");
        },
        version);
  }
}

TEST_F(ArchiveTest, DamagedStringsRaise) {
  const struct {
    const char* bytes;
    int cause;
  } rows[] = {
      {"05 41 42", CArchiveException::endOfFile},                 // shorter than announced
      {"FF FE FF 02 41 00", CArchiveException::endOfFile},        // one unit missing
      {"FF FF FF FF FF FF 7F 41", CArchiveException::endOfFile},  // 2 GiB announced
      {"FF FE FF FF FE FF", CArchiveException::badSchema},        // two markers
  };
  // Each row announces more data than it holds. 05 announces five bytes with two present; the
  // marked form announces two units with one present; FF FF FF FF FF FF 7F announces 0x7FFFFFFF
  // bytes with one present. A second marker where the length belongs is a bad schema instead.
  for (const auto& row : rows) {
    loadBytes(unhex(row.bytes), [&](AArchive& ar) {
      AString s(u"keep");
      EXPECT_EQ(archiveCause([&] { ar >> s; }), row.cause) << row.bytes;
    });
  }
  // The stored text ends at its first 0 character, on reading and on writing, wherever it is.
  loadBytes(unhex("FF FE FF 03 41 00 00 00 42 00"), [](AArchive& ar) {
    AString s;
    ar >> s;
    EXPECT_TRUE(s == u"A");
  });
  // 20 units: blocks of eight and a tail of four are searched.
  for (int zeroAt = 0; zeroAt <= 20; ++zeroAt) {
    std::u16string units = u"abcdefghijklmnopqrst";
    // When zeroAt is 20 the text has no 0 in it, so all 20 units come back.
    if (zeroAt < 20) units[static_cast<size_t>(zeroAt)] = 0;
    const AString text(units.data(), 20);
    // The text goes through AString on storing, so this checks that writing also cut it at the 0.
    loadBytes(storeBytes([&](AArchive& ar) { ar << text; }), [&](AArchive& ar) {
      AString s;
      ar >> s;
      EXPECT_EQ(s.GetLength(), zeroAt) << zeroAt;
      EXPECT_TRUE(s == AString(units.data(), zeroAt)) << zeroAt;
    });
    // These hand-made bytes announce all 20 units (0x14), so the 0 reaches the reader whatever
    // writing would do; reading on its own must stop there.
    Bytes raw = unhex("FF FE FF 14");
    for (char16_t u : units) {
      raw.push_back(static_cast<unsigned char>(u & 0xFF));
      raw.push_back(static_cast<unsigned char>(u >> 8));
    }
    loadBytes(raw, [&](AArchive& ar) {
      AString s;
      ar >> s;
      EXPECT_EQ(s.GetLength(), zeroAt) << zeroAt;
    });
  }
}

// Writes a section with tags 0, 1 and 2 holding 10, 11 and 12, then the int 99.
Bytes threeTags() {
  // A section starts with a one-byte tag count, and each tag is its number, a four-byte length and
  // its data. The length counts the tag byte and itself, so one int gives 1 + 4 + 4 = 9, as the
  // expected bytes 00 09 00 00 00 0A 00 00 00 show.
  return storeBytes([](AArchive& ar) {
    ar.TagStart();
    ar.Tag(0) << 10;
    ar.Tag(1) << 11;
    ar.Tag(2) << 12;
    ar.TagEnd();
    ar << 99;
  });
}

TEST_F(ArchiveTest, SectionLayoutCountsTagsAndLengths) {
  EXPECT_EQ(hex(threeTags()),
            "03 00 09 00 00 00 0A 00 00 00 01 09 00 00 00 0B 00 00 00 02 09 00 00 00 0C 00 00 00 "
            "63 00 00 00");
  Bytes wide = storeBytes([](AArchive& ar) {
    // With m_b64BitLength set, lengths take eight bytes: 1 + 8 + 1 = 10 for a single byte of data.
    ar.m_b64BitLength = 1;
    ar.TagStart();
    ar.Tag(7) << static_cast<unsigned char>(1);
    ar.TagEnd();
  });
  EXPECT_EQ(hex(wide), "01 07 0A 00 00 00 00 00 00 00 01");
}

TEST_F(ArchiveTest, ReaderFindsTagsInAnyOrderAndSkipsMissingOnes) {
  loadBytes(threeTags(), [](AArchive& ar) {
    int a = -1, b = -1, missing = -1, after = -1;
    ar.TagStart();
    // GetTag gives 1 when the tag is in the section and 0 when it is not. Tag 2 is found first,
    // then tag 0 by wrapping round to the start.
    EXPECT_EQ(ar.GetTag(2), 1);
    ar >> b;
    EXPECT_EQ(ar.GetTag(0), 1);  // found by wrapping around
    ar >> a;
    EXPECT_EQ(ar.GetTag(9), 0);
    // While the requested tag is missing, reads leave their values unchanged, counts read as 0 and
    // objects as null.
    ar >> missing;  // nothing is read while the tag is missing
    EXPECT_EQ(ar.ReadCount(), 0u);
    EXPECT_EQ(ar.torviReadObject(), nullptr);
    ar.TagEnd();
    // TagEnd moves past the whole section, so the int written after it reads as 99.
    ar >> after;
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 12);
    EXPECT_EQ(missing, -1);
    EXPECT_EQ(after, 99);
  });
  // A reader that reads less than a tag holds is brought to the next tag; a missing tag
  // does not disturb the next present one.
  loadBytes(threeTags(), [](AArchive& ar) {
    int v = -1, w = -1;
    unsigned char part = 0;
    ar.TagStart();
    // Only one byte of the four-byte 10 is read here; the next Tag call skips the rest of that
    // tag.
    ar.Tag(0) >> part;
    ar.Tag(5) >> w;
    ar.Tag(1) >> v;
    ar.TagEnd();
    EXPECT_EQ(part, 10);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(v, 11);
  });
}

TEST_F(ArchiveTest, EmptyAndNestedSectionsWhileSkipping) {
  const Bytes bytes = storeBytes([](AArchive& ar) {
    ar.TagStart();
    ar.TagEnd();
    ar.TagStart();
    ar.Tag(1);
    ar.TagStart();
    ar.Tag(0) << 5;
    ar.TagEnd();
    ar.Tag(2) << 6;
    ar.TagEnd();
  });
  loadBytes(bytes, [](AArchive& ar) {
    ar.TagStart();
    EXPECT_EQ(ar.GetTag(0), 0);
    ar.TagEnd();
    // An empty section is its count byte 00 and nothing more.
    EXPECT_EQ(ar.getCurrentPosition(), 1u);  // only the count byte
    int inner = -1, outer = -1;
    ar.TagStart();
    EXPECT_EQ(ar.GetTag(3), 0);
    // This section is nested under the missing tag 3, so it reads no count and its reads change
    // nothing; inner stays -1.
    ar.TagStart();  // inside the skipped tag: reads no count
    EXPECT_EQ(ar.GetTag(0), 0);
    ar >> inner;
    ar.TagEnd();
    ar.Tag(2) >> outer;
    ar.TagEnd();
    EXPECT_EQ(inner, -1);
    EXPECT_EQ(outer, 6);
    // 26 = 1 for the empty section + 1 for the count + 15 for tag 1 (1 + 4 + the nested section's
    // 10) + 9 for tag 2.
    EXPECT_EQ(ar.getCurrentPosition(), 26u);
  });
}

TEST_F(ArchiveTest, LengthsArePatchedWhetherOrNotTheBufferWasFlushed) {
  // With a 64-byte buffer the first tag's length field is on disk when the tag closes.
  auto write = [](AArchive& ar) {
    ar.TagStart();
    ar.Tag(0);
    // Forty ints put 160 bytes in tag 0, so its length is 1 + 4 + 160 = 165 (A5), and the section
    // totals 1 + 165 + 9 = 175.
    for (int i = 0; i < 40; ++i) ar << i;
    ar.Tag(1) << 7;
    ar.TagEnd();
  };
  const Bytes small = storeBytes(write, AArchive::s_nCurrentVersion, 64);
  // The output with a 64-byte buffer must match the output with the default buffer byte for byte.
  EXPECT_EQ(small, storeBytes(write));
  EXPECT_EQ(hex(Bytes(small.begin(), small.begin() + 6)), "02 00 A5 00 00 00");
  loadBytes(
      small,
      [](AArchive& ar) {
        int v = 0;
        ar.TagStart();
        ar.Tag(1) >> v;
        ar.TagEnd();
        EXPECT_EQ(v, 7);
        EXPECT_EQ(ar.getCurrentPosition(), 175u);
      },
      AArchive::s_nCurrentVersion, 64);
}

TEST_F(ArchiveTest, LengthBeyondFourBytesShowsTheMessageAndCancels) {
  auto boxes = std::make_shared<zr::platform::ScriptedMessageBoxPresenter>();
  // The previous presenter is kept so it can be put back after the check and other tests see the
  // usual one.
  auto previous = zr::platform::MessageBoxPresenter::install(boxes);
  storeBytes([](AArchive& ar) {
    ar << 0u;
    bool cancelled = false;
    try {
      // 1 << 32 does not fit the four-byte field, so the write shows the message and throws an
      // ACancelException, which the catch deletes.
      ar.writeAt(0, 1ull << 32);
    } catch (ACancelException* e) {
      e->Delete();
      cancelled = true;
    }
    EXPECT_TRUE(cancelled);
  });
  zr::platform::MessageBoxPresenter::install(previous);
  ASSERT_EQ(boxes->calls().size(), 1u);
  EXPECT_EQ(boxes->calls()[0].text, u"This file is too big to save as the legacy format.");
}

TEST_F(ArchiveTest, SectionsBeyondTheTagStackRaise) {
  storeBytes([](AArchive& ar) {
    // kMaxOpenSections sections may be open at once; opening one more raises.
    for (int i = 0; i < AArchive::kMaxOpenSections; ++i) ar.TagStart();
    EXPECT_EQ(archiveCause([&] { ar.TagStart(); }), CArchiveException::genericException);
  });
  // A section may hold 255 tags: the count is one byte.
  storeBytes([](AArchive& ar) {
    ar.TagStart();
    // Tag numbers 0 to 254 fill the section; the 256th Tag call raises because the one-byte count
    // cannot hold 256.
    for (int i = 0; i < 255; ++i) ar.Tag(static_cast<unsigned char>(i % 255));
    EXPECT_EQ(archiveCause([&] { ar.Tag(0); }), CArchiveException::genericException);
  });
}

// The string array holding "x" as an object, written twice and followed by null.
const char* const kArrayObject =
    "01 00 00 00 01 00 00 00 18 00 00 00 "
    "03 00 05 00 00 00 01 07 00 00 00 01 00 02 0B 00 00 00 FF FE FF 01 78 00 0D 90 "
    "01 00 00 00 00 00 00 00";
// The class table that the same store produced. The loading below reads it before the objects, and
// it names two classes.
const char* const kOneClassTable =
    "00 00 00 00 "
    "03 00 05 00 00 00 01 07 00 00 00 02 00 02 2D 00 00 00 "
    "FF FE FF 04 4E 00 55 00 4C 00 4C 00 "
    "FF FE FF 0C 41 00 53 00 74 00 72 00 69 00 6E 00 67 00 41 00 72 00 72 00 61 00 79 00 "
    "03 00 05 00 00 00 01 07 00 00 00 02 00 02 0D 00 00 00 00 00 00 00 00 00 00 00";

TEST_F(ArchiveTest, ObjectsAreWrittenOnceThenByNumber) {
  AStringArray array;
  array.Add(u"x");
  Bytes table;
  const Bytes objects = storeBytes([&](AArchive& ar) {
    // The first write stores the whole array: its number 1, class index 1, a 24-byte body and the
    // end marker 0D 90. The second write stores only the number, and null stores a zero number.
    ar << &array << &array << static_cast<const ARoot*>(nullptr);
    AMemFile mem;
    AArchive tableAr(&mem, CArchive::store);
    // While cloned, tableAr shares ar's numbering and classes, so its class table lists the class
    // that ar wrote; unclone hands them back.
    tableAr.clone(ar);
    tableAr.writeClassTable();
    tableAr.Flush();
    mem.SeekToBegin();
    table.resize(static_cast<size_t>(mem.GetLength()));
    mem.Read(table.data(), static_cast<unsigned>(table.size()));
    tableAr.unclone(ar);
  });
  EXPECT_EQ(hex(objects), kArrayObject);
  EXPECT_EQ(hex(table), kOneClassTable);

  loadBytes(unhex(std::string(kOneClassTable) + " " + kArrayObject), [](AArchive& ar) {
    ar.readClassTable();
    EXPECT_EQ(ar.getClassCount(), 2);
    // c starts as non-null so that reading null must clear it.
    ARoot *a = nullptr, *b = nullptr, *c = reinterpret_cast<ARoot*>(1);
    ar >> a >> b >> c;
    // a and b are the same object, so only a gets an owner and the object is deleted once.
    std::unique_ptr<ARoot> owner(a);
    auto* back = dynamic_cast<AStringArray*>(a);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(b, a);
    EXPECT_EQ(c, nullptr);
    ASSERT_EQ(back->GetSize(), 1);
    EXPECT_TRUE(back->GetAt(0) == u"x");
  });
}

TEST_F(ArchiveTest, WideLengthsCarryObjectsAndSections) {
  AStringArray array;
  array.Add(u"x");
  const Bytes bytes = storeWithClassTable([&](AArchive& ar) {
    ar.m_b64BitLength = 1;
    ar << static_cast<const ARoot*>(&array);
  });
  // Number, class index, an 8-byte body length of 36: each of the three tags gains 4 bytes.
  const Bytes object(bytes.end() - 54, bytes.end());
  EXPECT_EQ(hex(Bytes(object.begin(), object.begin() + 16)),
            "01 00 00 00 01 00 00 00 24 00 00 00 00 00 00 00");
  loadBytes(bytes, [](AArchive& ar) {
    ar.readClassTable();  // stored with four-byte lengths, as its archive had them
    // This is set after the class table and before the object, because the table was written with
    // four-byte lengths.
    ar.m_b64BitLength = 1;
    std::unique_ptr<ARoot> back(ar.torviReadObject());
    auto* strings = dynamic_cast<AStringArray*>(back.get());
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(strings->GetSize(), 1);
    EXPECT_TRUE(strings->GetAt(0) == u"x");
  });
}

TEST_F(ArchiveTest, EmptyClassTableIsTwoEmptyLists) {
  const Bytes bytes = storeBytes([](AArchive& ar) { ar.writeClassTable(); });
  // The empty table is two empty lists of four zero bytes each, and reading it consumes exactly
  // these eight bytes.
  EXPECT_EQ(hex(bytes), "00 00 00 00 00 00 00 00");
  loadBytes(bytes, [](AArchive& ar) {
    ar.readClassTable();
    EXPECT_EQ(ar.getClassCount(), 0);
    EXPECT_EQ(ar.getCurrentPosition(), 8u);
  });
}

TEST_F(ArchiveTest, ShortReadIsRecoveredWithinAHundredWords) {
  const struct {
    int extraWords;
    bool recovered;
  } rows[] = {{0, true}, {1, true}, {99, true}, {100, true}, {101, false}};
  for (const auto& row : rows) {
    const Bytes bytes = storeWithClassTable([&](AArchive& ar) {
      ArCounted c;
      c.value = 42;
      c.extraWords = row.extraWords;
      ar << &c;
      ar << 7;
    });
    // The loaded object stops after value, extraWords words short of its end marker. Up to 100
    // words, the reader finds the marker and the next int reads as 7; at 101 it gives up with
    // badClass.
    loadBytes(bytes, [&](AArchive& ar) {
      ar.readClassTable();
      ARoot* obj = nullptr;
      const int cause = archiveCause([&] { ar >> obj; });
      if (row.recovered) {
        EXPECT_EQ(cause, -1) << row.extraWords;
        std::unique_ptr<ARoot> owner(obj);
        ASSERT_NE(dynamic_cast<ArCounted*>(obj), nullptr);
        EXPECT_EQ(static_cast<ArCounted*>(obj)->value, 42);
        int after = 0;
        ar >> after;
        EXPECT_EQ(after, 7);
      } else {
        EXPECT_EQ(cause, CArchiveException::badClass) << row.extraWords;
      }
    });
  }
  EXPECT_EQ(ArCounted::live, 0);
}

TEST_F(ArchiveTest, DamagedObjectHeadersRaise) {
  Bytes good = storeWithClassTable([](AArchive& ar) {
    ArCounted c;
    ar << &c;
  });
  // Table: 4 + name list + schema list; the object follows it.
  const size_t at = good.size() - 18;
  // The object is the last 18 bytes: number, class index, body length, the four-byte value and the
  // two-byte end marker. Offset 4 is therefore the class index and offset 16 the marker.
  auto variant = [&](size_t offset, std::initializer_list<unsigned char> bytes) {
    Bytes b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at + offset));
    return b;
  };
  const struct {
    Bytes bytes;
    bool withTable;
    int cause;
  } rows[] = {
      {variant(4, {0, 0, 0, 0}), true, CArchiveException::badIndex},    // class index 0
      {variant(4, {2, 0, 0, 0}), true, CArchiveException::badIndex},    // beyond the table
      {variant(16, {0x0E, 0x90}), true, CArchiveException::badClass},   // marker missing
      {Bytes(good.begin() + static_cast<long>(at), good.end()), false,  // no class table
       CArchiveException::badClass},
      {Bytes(good.begin(), good.end() - 3), true, CArchiveException::endOfFile},
  };
  for (const auto& row : rows) {
    loadBytes(row.bytes, [&](AArchive& ar) {
      if (row.withTable) ar.readClassTable();
      ARoot* obj = nullptr;
      // Every damaged row leaves obj null, and the check after the loop shows no ArCounted is left
      // alive.
      EXPECT_EQ(archiveCause([&] { ar >> obj; }), row.cause);
      EXPECT_EQ(obj, nullptr);
    });
  }
  EXPECT_EQ(ArCounted::live, 0);
  // A class the factory does not know.
  GLInitArchive([](const char16_t*) -> ARoot* { return nullptr; });
  loadBytes(good, [](AArchive& ar) {
    ar.readClassTable();
    EXPECT_EQ(archiveCause([&] { ar.torviReadObject(); }), CArchiveException::badClass);
  });
}

TEST_F(ArchiveTest, FailedReadDeletesEveryObjectItMadeOnce) {
  for (int owning : {0, 1}) {
    const Bytes bytes = storeWithClassTable([&](AArchive& ar) {
      AObList list(owning);
      ArCounted a, b;
      list.AddTail(&a);
      list.AddTail(&b);
      // The list holds a twice and the array also holds b, so the file carries references to
      // objects already read.
      list.AddTail(&a);  // the same object again: written as its number
      AObArray array;
      array.Add(&list);
      array.Add(&b);
      ar << &array;
      list.RemoveAll();
    });
    // Cut inside the body: the last objects cannot be read.
    for (size_t cut = bytes.size() - 1; cut > bytes.size() - 60; cut -= 7) {
      // Each cut falls at a step of seven bytes within the last 60, inside the body. Every failed
      // read must delete what it made, whether or not the list owns its items.
      loadBytes(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)), [&](AArchive& ar) {
        ar.readClassTable();
        EXPECT_NE(archiveCause([&] { ar.torviReadObject(); }), -1);
      });
      EXPECT_EQ(ArCounted::live, 0) << "owning " << owning << " cut " << cut;
    }
    loadBytes(bytes, [&](AArchive& ar) {
      ar.readClassTable();
      std::unique_ptr<AObArray> array(dynamic_cast<AObArray*>(ar.torviReadObject()));
      ASSERT_TRUE(array);
      auto* list = dynamic_cast<AObList*>(array->GetAt(0));
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->GetCount(), 3);
      POSITION pos = list->GetHeadPosition();
      ARoot* first = list->GetNext(pos);
      ARoot* second = list->GetNext(pos);
      EXPECT_EQ(list->GetNext(pos), first);
      EXPECT_EQ(array->GetAt(1), second);
      // When the list does not own its items, the test deletes the two ArCounted objects itself;
      // the array read back owns none of them.
      if (!list->OwnsItems()) {
        delete first;
        delete second;
      }
      delete list;
    });
    EXPECT_EQ(ArCounted::live, 0);
  }
}

// Files whose object graphs could not be deleted safely (an object freed twice, or a
// deletion that recurses), made by writing such graphs: reading refuses each and deletes what
// the failed read made.
TEST_F(ArchiveTest, ReferencesThatWouldGiveAnObjectTwoOwnersAreRefused) {
  using Kept = std::vector<std::unique_ptr<ARoot>>;
  const struct {
    const char* name;
    std::function<void(AArchive&)> write;
    std::function<void(AArchive&, Kept&)> read;
  } rows[] = {
      {"owning list holding itself",
       [](AArchive& ar) {
         AObList list(1);
         list.AddTail(static_cast<ARoot*>(&list));
         ar << &list;
         // RemoveAll before the list leaves scope keeps the owning list from deleting objects that
         // live on the stack. The same holds for every write below.
         list.RemoveAll();
       },
       [](AArchive& ar, Kept& kept) { kept.emplace_back(ar.torviReadObject()); }},
      {"two owning lists holding one object",
       [](AArchive& ar) {
         ArCounted x;
         AObList first(1), second(1);
         first.AddTail(&x);
         second.AddTail(&x);
         AObArray both;
         both.Add(&first);
         both.Add(&second);
         ar << &both;
         first.RemoveAll();
         second.RemoveAll();
       },
       [](AArchive& ar, Kept& kept) { kept.emplace_back(ar.torviReadObject()); }},
      {"owning list holding the non-owning list being read around it",
       [](AArchive& ar) {
         AObList outer(0), inner(1);
         outer.AddTail(static_cast<ARoot*>(&inner));
         inner.AddTail(static_cast<ARoot*>(&outer));
         ar << &outer;
         inner.RemoveAll();
       },
       [](AArchive& ar, Kept& kept) { kept.emplace_back(ar.torviReadObject()); }},
      {"owning list holding what an earlier read handed over",
       [](AArchive& ar) {
         ArCounted x;
         AObList list(1);
         list.AddTail(&x);
         ar << &x << &list;
         list.RemoveAll();
       },
       [](AArchive& ar, Kept& kept) {
         kept.emplace_back(ar.torviReadObject());
         kept.emplace_back(ar.torviReadObject());
       }},
      {"owning array holding an object of an owning list",
       [](AArchive& ar) {
         ArCounted x;
         AObList list(1);
         list.AddTail(&x);
         AObArray array;
         array.Add(&x);
         ar << &list;
         array.torviSerialize(ar);
         list.RemoveAll();
       },
       [](AArchive& ar, Kept& kept) {
         kept.emplace_back(ar.torviReadObject());
         // An owning array read in place, as a host would, meets x, which the list read before it
         // already owns.
         AObArray mine(1);  // as a host keeps one
         mine.torviSerialize(ar);
       }},
  };
  for (const auto& row : rows) {
    const Bytes bytes = storeWithClassTable(row.write);
    loadBytes(bytes, [&](AArchive& ar) {
      ar.readClassTable();
      Kept kept;
      // Each row's read raises badIndex, and afterwards no ArCounted is left alive.
      EXPECT_EQ(archiveCause([&] { row.read(ar, kept); }), CArchiveException::badIndex) << row.name;
    });
    EXPECT_EQ(ArCounted::live, 0) << row.name;
  }
}

// What well-formed files hold stays readable: one object in a non-owning list and in an owning
// one, an owning list holding an object twice, a non-owning list holding itself, and a
// top-level reference to an object that a list owns.
TEST_F(ArchiveTest, SharedReferencesWithOneOwnerAreRead) {
  const Bytes bytes = storeWithClassTable([](AArchive& ar) {
    ArCounted x, y;
    AObList plain(0), owning(1);
    plain.AddTail(&x);
    plain.AddTail(static_cast<ARoot*>(&plain));
    owning.AddTail(&x);
    owning.AddTail(&y);
    owning.AddTail(&y);
    AObArray both;
    both.Add(&plain);
    both.Add(&owning);
    // y is written again at top level after the owning list holds it, so the second read returns
    // the same object that the list owns.
    ar << &both << &y;
    owning.RemoveAll();
  });
  loadBytes(bytes, [](AArchive& ar) {
    ar.readClassTable();
    std::unique_ptr<ARoot> both(ar.torviReadObject());
    ARoot* y = ar.torviReadObject();
    auto* array = dynamic_cast<AObArray*>(both.get());
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->GetSize(), 2);
    // The array read from the file owns nothing: its lists are deleted here.
    std::unique_ptr<ARoot> plainOwner(array->GetAt(0)), owningOwner(array->GetAt(1));
    auto* plain = dynamic_cast<AObList*>(plainOwner.get());
    auto* owning = dynamic_cast<AObList*>(owningOwner.get());
    ASSERT_TRUE(plain && owning);
    ASSERT_EQ(plain->GetCount(), 2);
    ASSERT_EQ(owning->GetCount(), 3);
    // Both lists hold the same x. The plain list's tail is the list itself, and the owning list's
    // tail is the y read at top level.
    EXPECT_EQ(plain->GetHead(), owning->GetHead());
    EXPECT_EQ(plain->GetTail(), plain);
    EXPECT_EQ(owning->GetTail(), y);
    // Only x and y exist at this point. owningOwner deletes both when the block ends, so the count
    // drops to 0.
    EXPECT_EQ(ArCounted::live, 2);
  });
  EXPECT_EQ(ArCounted::live, 0);
}

// A read that fails after one of its owning lists adopted an object read before leaves that
// object to nobody again, so a later owning list may still adopt it.
TEST_F(ArchiveTest, FailedReadGivesBackWhatItsListsAdopted) {
  const Bytes bytes = storeWithClassTable([](AArchive& ar) {
    ArCounted x, refused;
    refused.value = -1;
    AObList plain(0), failing(1), later(1);
    plain.AddTail(&x);
    failing.AddTail(&x);
    failing.AddTail(&refused);
    later.AddTail(&x);
    // failing holds x, which plain also holds, and refused, whose value of -1 makes its read fail.
    ar << &plain << &failing << &later;
    failing.RemoveAll();
    later.RemoveAll();
  });
  loadBytes(bytes, [](AArchive& ar) {
    ar.readClassTable();
    std::unique_ptr<ARoot> plain(ar.torviReadObject());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(archiveCause([&] { ar.torviReadObject(); }), CArchiveException::badClass);
    // The failed read stopped after the refused object's value; its end marker and the
    // list's follow.
    unsigned int markers = 0;
    ar >> markers;
    // 0x900D900D is two end markers, 0D 90 each, read as one int: the refused object's marker and
    // the failing list's.
    EXPECT_EQ(markers, 0x900D900Du);
    std::unique_ptr<ARoot> later;
    // The later owning list can still adopt x, so this read succeeds; archiveCause gives -1 when
    // nothing is raised.
    EXPECT_EQ(archiveCause([&] { later.reset(ar.torviReadObject()); }), -1);
  });
  EXPECT_EQ(ArCounted::live, 0);
}

TEST_F(ArchiveTest, DeepNestingRaisesInsteadOfExhaustingTheStack) {
  // Arrays nested inside one another, more deeply than a reader accepts.
  const Bytes bytes = storeWithClassTable([](AArchive& ar) {
    std::vector<std::unique_ptr<AObArray>> arrays;
    arrays.push_back(std::make_unique<AObArray>());
    // kMaxObjectNesting + 6 arrays are built, each holding the one before it. The outermost is
    // nested deeper than a reader allows, so reading it raises genericException.
    for (int i = 0; i < AArchive::kMaxObjectNesting + 5; ++i) {
      arrays.push_back(std::make_unique<AObArray>());
      arrays.back()->Add(arrays[arrays.size() - 2].get());
    }
    ar << static_cast<const ARoot*>(arrays.back().get());
  });
  loadBytes(bytes, [](AArchive& ar) {
    ar.readClassTable();
    EXPECT_EQ(archiveCause([&] { ar.torviReadObject(); }), CArchiveException::genericException);
  });
}

TEST_F(ArchiveTest, DownLevelWritingStoresTheSubstitute) {
  ArModern modern;
  const Bytes old = storeBytes(
      [&](AArchive& ar) {
        // At version 200 the archive writes the substitute in place of ArModern.
        ar << static_cast<const ARoot*>(&modern);
        EXPECT_EQ(ar.getClassName(1), AString(u"AStringArray"));
      },
      200);
  const Bytes current = storeBytes([&](AArchive& ar) {
    ar << static_cast<const ARoot*>(&modern);
    EXPECT_EQ(ar.getClassName(1), AString(u"ArModern"));
  });
  EXPECT_GT(old.size(), current.size());
}

TEST_F(ArchiveTest, CloneContinuesTheNumbering) {
  ArCounted a, b;
  storeBytes([&](AArchive& ar) {
    ar << &a;
    AMemFile other;
    AArchive part(&other, CArchive::store);
    part.clone(ar);
    // part continues ar's numbering. a is already object 1, so it goes as a four-byte reference; b
    // becomes object 2 and is written in full as 4 + 4 + 4 + 4 + 2 = 18 bytes, 22 bytes in all.
    part << &a << &b;
    part.Flush();
    // unclone hands the numbering back, so ar knows b as well and writes only its number.
    part.unclone(ar);
    const auto before = ar.getCurrentPosition();
    ar << &b;
    EXPECT_EQ(ar.getCurrentPosition() - before, 4u);  // a number only: b is object 2
    // a as a reference (4 bytes), then b in full (4 + 4 + 4 + 4 + 2).
    EXPECT_EQ(other.GetLength(), 22u);
  });
}

TEST_F(ArchiveTest, StreamsOfACompoundDocument) {
  ScratchDir scratch;
  const std::string path8 = scratch.at("doc.ole");
  const std::u16string path(path8.begin(), path8.end());
  IStorage* doc = nullptr;
  ASSERT_EQ(
      StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &doc),
      S_OK);
  {
    AStreamFile file;
    AArchive out(&file, CArchive::store);
    AFileException err;
    // createStream on a storage returns 1 and makes the archive write into the stream named
    // Contents.
    ASSERT_EQ(out.createStream(doc, u"Contents", AFile::fileCreate | AFile::fileReadWrite, &err),
              1);
    out << 5 << AString(u"five");
    out.Flush();
    // detachStream hands the stream to the caller, which then releases it.
    IStream* stream = out.detachStream();
    ASSERT_NE(stream, nullptr);
    stream->Release();
  }
  {
    AStreamFile file;
    AArchive in(&file, CArchive::load);
    ASSERT_EQ(in.openStream(doc, u"Contents", AFile::fileRead, nullptr), 1);
    int v = 0;
    AString s;
    in >> v >> s;
    EXPECT_EQ(v, 5);
    EXPECT_TRUE(s == u"five");
    // A stream name that the document lacks gives 0.
    EXPECT_EQ(in.openStream(doc, u"Missing", AFile::fileRead, nullptr), 0);
  }
  // A plain file has no streams.
  AMemFile mem;
  AArchive plain(&mem, CArchive::store);
  // An archive on a memory file has no stream to create, so createStream gives 0.
  EXPECT_EQ(plain.createStream(doc, u"X", AFile::fileCreate | AFile::fileWrite, nullptr), 0);
  doc->Release();
}

}  // namespace

// AStreamFile: flag translation and reading, writing and appending streams of a compound
// document through the library's file interface.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/ScratchDir.h"
#include "zrutil/archive/AStreamFile.h"
#include "zrutil/platform/win/IStorage.h"

namespace {

// Stream flags always come out exclusive whatever share flags are given, and appending with read
// becomes read-write with no no-truncate bit.
TEST(AStreamFileFlags, TranslationTable) {
  using A = AFile;
  using C = CFile;
  struct Row {
    unsigned flags, mode;
  } rows[] = {
      {0, C::modeRead | C::shareExclusive},
      {A::fileRead | A::fileShareDenyNone, C::modeRead | C::shareExclusive},
      {A::fileWrite, C::modeWrite | C::shareExclusive},
      {A::fileReadWrite, C::modeReadWrite | C::shareExclusive},
      {A::fileCreate, C::modeWrite | C::modeCreate | C::shareExclusive},
      {A::fileAppend | A::fileRead, C::modeReadWrite | C::shareExclusive},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(AStreamFile::TranslateStreamFlags(row.flags), row.mode) << std::hex << row.flags;
  }
}

TEST(AStreamFileTest, CreateAppendReadAndDetach) {
  ScratchDir scratch;
  const std::string path8 = scratch.at("doc.ole");
  const std::u16string path(path8.begin(), path8.end());
  {
    IStorage* doc = nullptr;
    ASSERT_EQ(
        StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &doc),
        S_OK);
    AStreamFile f;
    EXPECT_EQ(f.IsOpen(), 0);
    AFileException err;
    // A missing stream fails with fileNotFound, and m_lOsError carries the storage code
    // STG_E_FILENOTFOUND.
    EXPECT_EQ(f.OpenStream(doc, u"Data", AFile::fileRead, &err), 0);
    EXPECT_EQ(err.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(err.m_lOsError, STG_E_FILENOTFOUND);
    ASSERT_EQ(f.CreateStream(doc, u"Data", AFile::fileCreate | AFile::fileReadWrite, &err), 1);
    EXPECT_EQ(f.Write("abc", 3), 3u);
    f.Close();
    // Opening to append puts the position at the stream's end, 3.
    ASSERT_EQ(f.OpenStream(doc, u"Data", AFile::fileAppend | AFile::fileRead), 1);
    EXPECT_EQ(f.GetPosition(), 3u);
    // The count is 0, yet 'd' (1 byte) and U+00E9 (2 bytes) still go out as 3 bytes, taking the
    // length to 6.
    EXPECT_EQ(f.Write(u"d\u00e9", 0), 3u);
    EXPECT_EQ(f.GetLength(), 6u);
    EXPECT_TRUE(f.GetPath().IsEmpty());
    // A stream file has no path, and opening one by path is refused.
    EXPECT_EQ(f.Open(u"/tmp/anything", AFile::fileRead), 0);

    // Detach hands the stream out and leaves f closed.
    IStream* s = f.Detach();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(f.IsOpen(), 0);
    AStreamFile wrapped(s);  // takes the reference over
    EXPECT_NE(wrapped.IsOpen(), 0);
    EXPECT_EQ(wrapped.SeekToBegin(), 0u);
    char buf[8] = {};
    // The read asks for 8 bytes and gets the 6 the stream holds.
    EXPECT_EQ(wrapped.Read(buf, sizeof buf), 6u);
    EXPECT_EQ(std::string(buf, 6), "abcd\xc3\xa9");
    EXPECT_EQ(wrapped.GetStream(), s);
    doc->Release();
  }
  // Reopening the document read-only shows the 6 bytes were kept after the storage was released.
  IStorage* doc = nullptr;
  ASSERT_EQ(StgOpenStorage(path.c_str(), STGM_READ, &doc), S_OK);
  AStreamFile f;
  ASSERT_EQ(f.OpenStream(doc, u"Data", AFile::fileRead), 1);
  EXPECT_EQ(f.GetLength(), 6u);
  // A stream of a document opened for reading cannot be written: the write reports 0.
  EXPECT_EQ(f.Write("x", 1), 0u);
  f.Close();
  doc->Release();
}

}  // namespace

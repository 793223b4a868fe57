// AFile, AStdioFile and AMemFile: flag translation, opening and sharing, the write that
// reports 0, seeking rules, memory buffers, text lines and the on-disk helpers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/FaultSteps.h"
#include "support/ScratchDir.h"
#include "zrutil/archive/AArchive.h"
#include "zrutil/archive/AFile.h"
#include "zrutil/archive/AMemFile.h"
#include "zrutil/archive/AStdioFile.h"
#include "zrutil/platform/win/CMemoryException.h"

namespace {

// Fixture that gives each test its own ScratchDir; the helpers turn a bare name into a path inside
// it, as a std::string for the POSIX and stream calls or as an AString for the library under test.
class AFileTest : public ::testing::Test {
 protected:
  std::string native(const std::string& name) const { return dir_ + "/" + name; }
  AString path(const std::string& name) const { return AString(native(name).c_str()); }
  // Binary mode writes the bytes exactly, with no newline translation, and the temporary stream
  // closes at the end of the statement, so a later open sees the whole content.
  void writeBytes(const std::string& name, const std::string& bytes) const {
    std::ofstream(native(name), std::ios::binary) << bytes;
  }
  std::string readBytes(const std::string& name) const {
    std::ifstream in(native(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // lstat judges a symbolic link by itself and not its target, so a dangling link still counts as
  // present; the link checks in RecursiveDeleteNeverFollowsLinks depend on this.
  bool exists(const std::string& name) const {
    struct stat st;
    return lstat(native(name).c_str(), &st) == 0;
  }

  ScratchDir scratch_;
  // dir_ is declared after scratch_, so it is bound only once scratch_ is constructed; swapping
  // the two declarations would bind the reference to the path of an object not yet built.
  const std::string& dir_ = scratch_.path();
};

// Each row pairs AFile flags with the CFile mode they must become: no flags reads with deny-write,
// a plain read shares with everyone, and a plain write is exclusive.
TEST(AFileFlags, TranslationTable) {
  using A = AFile;
  using C = CFile;
  struct Row {
    unsigned flags, mode;
  } rows[] = {
      {0, C::modeRead | C::modeNoTruncate | C::shareDenyWrite},
      {A::fileRead, C::modeRead | C::modeNoTruncate | C::shareDenyNone},
      {A::fileWrite, C::modeWrite | C::shareExclusive},
      {A::fileReadWrite, C::modeReadWrite | C::shareExclusive},
      {A::fileCreate, C::modeWrite | C::modeCreate | C::shareExclusive},
      {A::fileCreate | A::fileRead, C::modeReadWrite | C::modeCreate | C::shareExclusive},
      {A::fileAppend, C::modeWrite | C::modeNoTruncate | C::shareExclusive},
      {A::fileAppend | A::fileCreate,
       C::modeWrite | C::modeCreate | C::modeNoTruncate | C::shareExclusive},
      {A::fileRead | A::fileShareDenyWrite, C::modeRead | C::modeNoTruncate | C::shareDenyWrite},
      {A::fileWrite | A::fileShareDenyNone, C::modeWrite | C::shareDenyNone},
      {A::fileWrite | A::fileShareDenyRead, C::modeWrite | C::shareDenyRead},
      {A::fileRead | A::fileShareExclusive, C::modeRead | C::modeNoTruncate | C::shareExclusive},
      // Two denials never weaken each other: both together deny everything.
      {A::fileWrite | A::fileShareDenyRead | A::fileShareDenyWrite,
       C::modeWrite | C::shareExclusive},
      {A::fileWrite | A::fileShareExclusive | A::fileShareDenyWrite,
       C::modeWrite | C::shareExclusive},
      {A::fileRead | A::fileShareDenyNone | A::fileShareDenyWrite,
       C::modeRead | C::modeNoTruncate | C::shareDenyWrite},
  };
  // The flags are printed in hex so a failure names the row it came from.
  for (const Row& row : rows) {
    EXPECT_EQ(AFile::TranslateOpenFlags(row.flags), row.mode) << std::hex << row.flags;
  }
  // Text files ignore the share flags: exclusive when writing, deny-write otherwise.
  EXPECT_EQ(AStdioFile::TranslateOpenFlags(A::fileRead | A::fileShareDenyNone),
            C::modeRead | C::modeNoTruncate | C::shareDenyWrite | C::typeText);
  // Even an explicit deny-none is dropped for a text file opened to append: the result is still
  // exclusive.
  EXPECT_EQ(AStdioFile::TranslateOpenFlags(A::fileAppend | A::fileShareDenyNone),
            C::modeWrite | C::modeNoTruncate | C::shareExclusive | C::typeText);
}

TEST_F(AFileTest, AppendNeedsAnExistingFileUnlessCreating) {
  AFile f;
  AFileException err;
  // Append alone refuses a missing file with fileNotFound and leaves the object closed.
  EXPECT_EQ(f.Open(path("log"), AFile::fileAppend, &err), 0);
  EXPECT_EQ(err.m_cause, CFileException::fileNotFound);
  EXPECT_FALSE(f.IsOpen());
  ASSERT_NE(f.Open(path("log"), AFile::fileAppend | AFile::fileCreate, &err), 0);
  f.Write("one", 3);
  f.Close();
  // Reopening to append starts at the end, so the position is 3 and "two" lands after "one".
  ASSERT_NE(f.Open(path("log"), AFile::fileAppend), 0);
  EXPECT_EQ(f.GetPosition(), 3u);
  f.Write("two", 3);
  f.Close();
  EXPECT_EQ(readBytes("log"), "onetwo");
  ASSERT_NE(f.Open(path("log"), AFile::fileCreate), 0);  // truncates
  EXPECT_EQ(f.GetLength(), 0u);
}

// Each row holds the first handle open while the second open is tried; a refused second open must
// report sharingViolation. With no flags the first open reads with deny-write, so even a deny-none
// writer is turned away.
TEST_F(AFileTest, ShareRules) {
  writeBytes("s", "data");
  struct Row {
    unsigned first, second;
    bool secondOpens;
  } rows[] = {
      {AFile::fileRead, AFile::fileReadWrite | AFile::fileShareDenyNone, true},
      {AFile::fileRead, AFile::fileRead, true},
      {0, AFile::fileRead, true},
      {0, AFile::fileWrite | AFile::fileShareDenyNone, false},
      {AFile::fileWrite, AFile::fileRead, false},
      {AFile::fileWrite, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << row.first << " then " << row.second);
    // Both objects are declared inside the loop, so every row starts with new objects.
    AFile first, second;
    ASSERT_NE(first.Open(path("s"), row.first), 0);
    AFileException err;
    EXPECT_EQ(second.Open(path("s"), row.second, &err) != 0, row.secondOpens);
    if (!row.secondOpens) {
      EXPECT_EQ(err.m_cause, CFileException::sharingViolation);
    }
  }

  AFile writer;
  ASSERT_NE(writer.Open(path("s"), AFile::fileWrite), 0);
  // The child tries a read open while the parent holds the file for writing, showing that the
  // sharing rules reach across processes and not only across objects of one process.
  pid_t pid = fork();
  if (pid == 0) {
    AFile other;
    AFileException err;
    // _exit skips the child's static destructors and gtest teardown; the exit code carries
    // err.m_cause, and 100 marks an unexpected success.
    _exit(other.Open(path("s"), AFile::fileRead, &err) ? 100 : err.m_cause);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), CFileException::sharingViolation);
}

TEST_F(AFileTest, ClosedFileSeekWriteAndPaths) {
  AFile never;
  EXPECT_EQ(never.GetLength(), 0u);
  EXPECT_EQ(never.IsOpen(), 0);
  // A never-opened file reports length 0 and a write of 0 bytes rather than throwing.
  EXPECT_EQ(never.Write("x", 1), 0u);
  EXPECT_EQ(never.GetPath(), AFilePath().GetFullPath());  // the recorded default path
  AFileException err;
  EXPECT_EQ(never.Open(path("absent"), AFile::fileRead, &err), 0);
  EXPECT_EQ(never.GetPath(), AFilePath().GetFullPath());  // still: a failed open records nothing
  EXPECT_STREQ(never.GetRuntimeClass()->m_lpszClassName, "AFile");
  EXPECT_TRUE(AMemFile().IsKindOf(RUNTIME_CLASS(AFile)));

  AFile f;
  ASSERT_NE(f.Open(path("t"), AFile::fileCreate | AFile::fileRead), 0);
  // Every character of the text goes out as UTF-8, whatever the count says.
  EXPECT_EQ(f.Write(u"a\u00e9\u20ac", 1), 6u);
  EXPECT_EQ(f.Seek(1, 0), 1u);
  // With origin 3 Seek is expected to return 0 and leave the position where the previous seek put
  // it, as the next check shows.
  EXPECT_EQ(f.Seek(5, 3), 0u);
  EXPECT_EQ(f.GetPosition(), 1u);
  EXPECT_EQ(f.SeekToEnd(), 6u);
  EXPECT_EQ(f.GetName(), AString(u"t"));
  EXPECT_EQ(f.GetPath(), path("t"));
  f.Close();
  // After Close the length reads 0 again, as for a file never opened.
  EXPECT_EQ(f.GetLength(), 0u);
  EXPECT_EQ(readBytes("t"), "a\xc3\xa9\xe2\x82\xac");

  AFile reader;
  ASSERT_NE(reader.Open(path("t"), AFile::fileRead), 0);
  EXPECT_EQ(reader.Write("x", 1), 0u);  // the platform's exception is consumed

  try {
    // The constructor that takes a path throws on failure, with a heap AFileException whose cause
    // is generic, whose OS error is -1 and whose file name is empty.
    AFile missing(path("nope"), AFile::fileRead);
    ADD_FAILURE() << "no exception";
  } catch (AFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::genericException);
    EXPECT_EQ(e->m_lOsError, -1);
    EXPECT_TRUE(e->m_strFileName.empty());
    // The exception was thrown by pointer, so the handler must release it with Delete.
    e->Delete();
  }
}

TEST(AMemFileTest, DetachAttachAndFixedBuffer) {
  AMemFile mem;
  // A memory file counts as open from construction.
  EXPECT_NE(mem.IsOpen(), 0);
  EXPECT_EQ(mem.Write("0123456789", 10), 10u);
  // Presetting length to 99 shows that Detach overwrites it with the real size.
  unsigned length = 99;
  unsigned char* bytes = mem.Detach(length);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(length, 10u);
  EXPECT_EQ(std::memcmp(bytes, "0123456789", 10), 0);
  // The detached buffer is expected to be released with std::free.
  std::free(bytes);
  EXPECT_TRUE(mem.GetPath().IsEmpty());

  unsigned char buffer[8] = {};
  mem.Attach(buffer, sizeof buffer);
  // An attached buffer counts as content at once: its whole 8 bytes are the length.
  EXPECT_EQ(mem.GetLength(), 8u);
  // Converting to CFile* reaches the platform file, whose Write throws CMemoryException once the
  // fixed buffer is full, while AFile::Write below reports the same overflow as 0.
  CFile* platform = mem;
  platform->Write("abcdefgh", 8);
  try {
    platform->Write("i", 1);
    ADD_FAILURE() << "no exception";
  } catch (CMemoryException* e) {
    e->Delete();
  }
  EXPECT_EQ(mem.Write("i", 1), 0u);  // AFile::Write reports it as 0
  // Neither failed write touched the attached buffer.
  EXPECT_EQ(std::memcmp(buffer, "abcdefgh", 8), 0);
  // Detach hands back the very buffer that was attached, not a copy.
  EXPECT_EQ(mem.Detach(length), buffer);
}

TEST_F(AFileTest, TextFileLines) {
  // Lines end in CR LF on disk, but ReadString is expected to return each one ending in a bare
  // '\n', and nullptr once the file is exhausted.
  writeBytes("win.txt", "alpha\r\nbeta\r\n");
  AStdioFile in;
  ASSERT_NE(in.Open(path("win.txt"), AFile::fileRead | AFile::fileShareDenyNone), 0);
  // Share flags are ignored: the reader denies writing.
  AFile writer;
  EXPECT_EQ(writer.Open(path("win.txt"), AFile::fileWrite | AFile::fileShareDenyNone), 0);
  char16_t line[32];
  ASSERT_NE(in.ReadString(line, 32), nullptr);
  EXPECT_EQ(std::u16string(line), u"alpha\n");
  ASSERT_NE(in.ReadString(line, 32), nullptr);
  EXPECT_EQ(std::u16string(line), u"beta\n");
  EXPECT_EQ(in.ReadString(line, 32), nullptr);
  EXPECT_EQ(in.GetPath(), path("win.txt"));

  AStdioFile out;
  AFilePath target(path("out.txt"));
  // This overload takes an AFilePath, a null error record and an explicit text kind.
  ASSERT_NE(out.Open(target, AFile::fileCreate, nullptr, AFile::eFileKindText), 0);
  out.WriteString(AString(u"x\n"));
  out.WriteString("y\n");
  out.Close();
  // Both WriteString overloads write '\n' as a single byte, with no CR added.
  EXPECT_EQ(readBytes("out.txt"), "x\ny\n");
}

// A host's text file that tags every line it writes and notes the seeks and reads it sees.
class TaggingFile : public AStdioFile {
 public:
  std::string calls;
  // The comma operator records the tag first and then returns whatever the base call returns.
  uint64_t SeekToBegin() override { return calls += "B", AStdioFile::SeekToBegin(); }
  uint64_t SeekToEnd() override { return calls += "E", AStdioFile::SeekToEnd(); }
  char16_t* ReadString(char16_t* buffer, unsigned max) override {
    calls += "R";
    return AStdioFile::ReadString(buffer, max);
  }
  // The AString overload is the one place the "s:" prefix is added; the char16_t overload below
  // routes through it.
  void WriteString(const AString& text) override { AStdioFile::WriteString(u"s:" + text); }
  void WriteString(const char16_t* text) override { WriteString(AString(text)); }
  // The narrow overload writes its "c:" prefix and the text as two separate base calls.
  void WriteString(const char* text) override {
    AStdioFile::WriteString("c:");
    AStdioFile::WriteString(text);
  }
};

// Every call goes through a base-class reference, so the overrides only run if these methods
// dispatch virtually.
TEST_F(AFileTest, OverridesRunThroughBasePointers) {
  TaggingFile tagging;
  AStdioFile& text = tagging;
  AFile& file = tagging;
  ASSERT_NE(text.Open(path("tagged.txt"), AFile::fileCreate), 0);
  text.WriteString(AString(u"one\n"));
  text.WriteString(u"two\n");
  text.WriteString("three\n");
  // "s:one\n" and "s:two\n" are 6 bytes each and "c:three\n" is 8, so the end is at 20.
  EXPECT_EQ(file.SeekToEnd(), 20u);
  EXPECT_EQ(file.SeekToBegin(), 0u);
  file.Close();
  EXPECT_EQ(readBytes("tagged.txt"), "s:one\ns:two\nc:three\n");
  ASSERT_NE(file.Open(path("tagged.txt"), AFile::fileRead), 0);
  char16_t line[16];
  EXPECT_NE(text.ReadString(line, 16), nullptr);
  EXPECT_EQ(std::u16string(line), u"s:one\n");
  // Only the explicit SeekToEnd, SeekToBegin and ReadString calls are recorded, so neither Open
  // nor Close calls the seek methods through the object.
  EXPECT_EQ(tagging.calls, "EBR");
}

TEST_F(AFileTest, TextLinesMoveOnWithEveryCallHoweverSmallTheBuffer) {
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = old ? old : "C";
  // If the locale cannot be set it is never changed, so skipping here needs no restore.
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  // The pieces each call returns, joined by '|'; the end of the file stops the reading.
  struct Row {
    std::string bytes;
    // max counts the terminator, so 2 leaves room for one UTF-16 unit per call and 3 leaves room
    // for two.
    unsigned max;
    std::u16string pieces;
  } rows[] = {
      {"a\U0001F600b\n", 2, u"a|\xD83D|\xDE00|b|\n|"},  // the pair's halves apart
      {"a\U0001F600b\n", 3, u"a|\U0001F600|b\n|"},      // kept whole when it can be
      {"\U0001F600", 2, u"\xD83D|\xDE00|"},             // the last half at the end
      {"\xE2\x82\x41\n", 2, u"\uFFFD|\uFFFD|A|\n|"},    // a cut-off sequence, then "A"
      {"\xE2\x82\x41\n", 3, u"\uFFFD|\uFFFDA|\n|"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes + " in " + std::to_string(row.max) + " units");
    writeBytes("small.txt", row.bytes);
    AStdioFile in;
    ASSERT_NE(in.Open(path("small.txt"), AFile::fileRead), 0);
    // The buffer holds exactly max units, so a reader writing past max would run off the vector.
    std::vector<char16_t> buffer(row.max);
    std::u16string pieces;
    // The cap of 32 calls ends the loop even if the reader never reports the end.
    for (int calls = 0; calls < 32 && in.ReadString(buffer.data(), row.max); ++calls) {
      pieces += buffer.data();
      pieces += u'|';
    }
    EXPECT_EQ(pieces, row.pieces);
  }
  // The saved locale is put back so later tests are not run in C.UTF-8.
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST_F(AFileTest, RecursiveDeleteNeverFollowsLinks) {
  // Outside the tree: a folder with a file that must survive.
  ASSERT_EQ(mkdir(native("outside").c_str(), 0755), 0);
  writeBytes("outside/keep", "k");
  // The file outside is read-only, so a delete that changed permissions through a link would show
  // up in its mode.
  ASSERT_EQ(chmod(native("outside/keep").c_str(), 0444), 0);
  ASSERT_EQ(mkdir(native("tree").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(native("tree/sub").c_str(), 0755), 0);
  writeBytes("tree/sub/ro", "r");
  ASSERT_EQ(chmod(native("tree/sub/ro").c_str(), 0444), 0);
  ASSERT_EQ(mkdir(native("tree/locked").c_str(), 0755), 0);
  writeBytes("tree/locked/f", "f");
  // Without write permission on locked, its entry f cannot be removed as things stand, yet the
  // whole tree is expected to go.
  ASSERT_EQ(chmod(native("tree/locked").c_str(), 0555), 0);
  ASSERT_EQ(symlink(native("outside").c_str(), native("tree/dirlink").c_str()), 0);
  ASSERT_EQ(symlink(native("outside/keep").c_str(), native("tree/filelink").c_str()), 0);
  // Three links follow: one to a folder, one to a file and one dangling; each must be removed as a
  // link without reaching its target.
  ASSERT_EQ(symlink(native("gone").c_str(), native("tree/dangling").c_str()), 0);

  AFilePath tree(path("tree"));
  // RecursiveDelete returns 1 on success and 0 for a missing path.
  EXPECT_EQ(AFile::RecursiveDelete(tree), 1);
  EXPECT_FALSE(exists("tree"));
  EXPECT_EQ(readBytes("outside/keep"), "k");
  struct stat st;
  ASSERT_EQ(stat(native("outside/keep").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);  // the link's target was not unprotected

  // A link to a folder given directly is deleted as a link.
  ASSERT_EQ(symlink(native("outside").c_str(), native("toplink").c_str()), 0);
  AFilePath top(path("toplink"));
  EXPECT_EQ(AFile::RecursiveDelete(top), 1);
  EXPECT_FALSE(exists("toplink"));
  EXPECT_TRUE(exists("outside/keep"));

  AFilePath missing(path("missing"));
  EXPECT_EQ(AFile::RecursiveDelete(missing), 0);
  writeBytes("single", "s");
  ASSERT_EQ(chmod(native("single").c_str(), 0444), 0);
  // Called with 1 as its second argument, DeleteFileW is expected to remove even a read-only file.
  EXPECT_EQ(AFile::DeleteFileW(AFilePath(path("single")), 1), 1);
  EXPECT_FALSE(exists("single"));
}

TEST_F(AFileTest, StatusRoundTripAndLimits) {
  writeBytes(".hidden", "12345");
  CFileStatus st;
  ASSERT_EQ(AFile::GetStatus(path(".hidden"), st), 1);
  EXPECT_EQ(st.m_size, 5u);
  // A name that starts with a dot is reported as hidden.
  EXPECT_EQ(st.m_attribute, CFileStatus::hidden);
  EXPECT_EQ(std::u16string(st.m_szFullName), path(".hidden").toU16String());
  EXPECT_GT(st.m_ctime, 0);

  st.m_mtime = 1000000000;
  st.m_atime = 1100000000;
  st.m_attribute = CFileStatus::readOnly;
  AFile::SetStatus(path(".hidden"), st);
  CFileStatus back;
  ASSERT_EQ(AFile::GetStatus(path(".hidden"), back), 1);
  EXPECT_EQ(back.m_mtime, 1000000000);
  EXPECT_EQ(back.m_atime, 1100000000);
  // Hidden follows from the name, so it is still reported next to the read-only bit that was set.
  EXPECT_EQ(back.m_attribute, CFileStatus::readOnly | CFileStatus::hidden);
  // MakeFileAccessable clears read-only and returns 1; for a missing file it returns 0.
  EXPECT_EQ(AFile::MakeFileAccessable(AFilePath(path(".hidden"))), 1);
  ASSERT_EQ(AFile::GetStatus(path(".hidden"), back), 1);
  EXPECT_EQ(back.m_attribute & CFileStatus::readOnly, 0);

  ASSERT_EQ(AFile::GetStatus(AString(dir_.c_str()), back), 1);
  EXPECT_NE(back.m_attribute & CFileStatus::directory, 0);

  // 260 characters or more are refused even when the file exists; 259 are looked up.
  for (size_t length : {259u, 260u}) {
    // The name is sized so that dir_ plus '/' plus the name totals length characters; a
    // 20-character dir_, for example, gives a 238-character name for 259.
    const std::string name(length - dir_.size() - 1, 'n');
    writeBytes(name, "x");
    ASSERT_TRUE(exists(name));
    EXPECT_EQ(AFile::GetStatus(path(name), back), length < 260 ? 1 : 0) << length;
  }
  // A null path and a missing file are each reported as 0 rather than thrown.
  EXPECT_EQ(AFile::GetStatus(nullptr, back), 0);
  EXPECT_EQ(AFile::GetStatus(path("missing"), back), 0);
  EXPECT_EQ(AFile::MakeFileAccessable(AFilePath(path("missing"))), 0);
  try {
    // SetStatus, unlike GetStatus, throws for a missing file.
    AFile::SetStatus(path("missing"), st);
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
    e->Delete();
  }
}

// An archive saved through AFile on a failing disk: every failing open, write or sync reaches the
// caller (Open's error record, or the platform file exception from the archive's flush, the
// file's Flush or its Close) with the system's error; none is taken for success.
TEST_F(AFileTest, ArchiveSaveReportsEveryDiskFailure) {
  const AString target = path("settings.dat");
  // 0 when the archive was saved, else the error it was refused with.
  const auto save = [&]() -> int {
    AFile file;
    AFileException error;
    if (!file.Open(target, AFile::fileCreate | AFile::fileWrite, &error)) {
      return error.m_lOsError;
    }
    try {
      AArchive ar(&file, CArchive::store);
      // 2000 records overflow the archive's buffer, so writes fail partway through the loop and
      // not only at Flush.
      for (int i = 0; i < 2000; ++i) ar << AString(u"record ") << i;  // several buffers' worth
      // The archive's bytes must reach the file before the file's Flush syncs them and Close
      // finishes; each of these steps can raise the failure.
      ar.Flush();
      file.Flush();
      file.Close();
    } catch (CFileException* e) {
      const int err = e->m_lOsError;
      e->Delete();
      return err;
    }
    return 0;
  };
  // faultSteps is given a save that must succeed and the operations it may fail; the test requires
  // more than six steps back.
  const auto steps =
      faultSteps([&] { ASSERT_EQ(save(), 0); },
                 {FaultOperation::open, FaultOperation::write, FaultOperation::sync});
  ASSERT_GT(steps.size(), 6u);
  for (const Fault& f : steps) {
    // The fault stays armed for the rest of this iteration, so each step is tried in turn.
    ArmedFault armed(f);
    if (f.op == FaultOperation::open && f.n == 1 && f.error == EACCES) {
      EXPECT_EQ(save(), 0) << f;  // a refused read-write open is retried write-only
    } else {
      EXPECT_EQ(save(), f.error) << f;
    }
  }
}

}  // namespace

// Platform file objects: open errors, share modes between handles and processes, memory files
// and text streams.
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

#include "support/ScratchDir.h"
#include "zrutil/platform/text/CodePage.h"
#include "zrutil/platform/win/CFile.h"
#include "zrutil/platform/win/CMemFile.h"
#include "zrutil/platform/win/CMemoryException.h"
#include "zrutil/platform/win/CStdioFile.h"

namespace {

// Each test gets its own scratch directory; native() builds the narrow path the test reads and
// writes with, and path() copies each of its bytes into one char16_t unit to give the name the
// file classes take.
class CFileTest : public ::testing::Test {
 protected:
  std::string native(const char* name) const { return dir_ + "/" + name; }
  std::u16string path(const char* name) const {
    std::string n = native(name);
    return std::u16string(n.begin(), n.end());
  }
  void writeBytes(const char* name, const std::string& bytes) const {
    std::ofstream(native(name), std::ios::binary) << bytes;
  }
  std::string readBytes(const char* name) const {
    std::ifstream in(native(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  ScratchDir scratch_;
  // A reference into scratch_, so it must stay declared after scratch_: members are built in
  // declaration order, and moving it above would bind to a directory object not yet constructed.
  const std::string& dir_ = scratch_.path();
};

// Failure is reported only through the return value and the optional CFileException record, which
// gets the cause, the errno value and the name exactly as passed.
TEST_F(CFileTest, OpenFillsTheErrorRecordAndNeverThrows) {
  CFile f;
  CFileException err;
  EXPECT_FALSE(f.Open(path("missing").c_str(), CFile::modeRead, &err));
  EXPECT_EQ(err.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(err.m_lOsError, ENOENT);
  EXPECT_EQ(err.m_strFileName, path("missing"));
  EXPECT_FALSE(f.IsOpen());

  CFileException dirErr;
  // path("") is the scratch folder plus "/", so this opens the directory itself, which comes back
  // as accessDenied rather than fileNotFound.
  EXPECT_FALSE(f.Open(path("").c_str(), CFile::modeRead, &dirErr));  // the folder itself
  EXPECT_EQ(dirErr.m_cause, CFileException::accessDenied);
  EXPECT_FALSE(f.Open(nullptr, CFile::modeRead, nullptr));
}

TEST_F(CFileTest, FifoNeverHangsTheOpen) {
  ASSERT_EQ(mkfifo(native("fifo").c_str(), 0600), 0);
  // Without a peer a blocking open would wait for ever.
  CFile reader, writer;
  EXPECT_TRUE(reader.Open(path("fifo").c_str(), CFile::modeRead | CFile::shareDenyNone));
  ASSERT_TRUE(writer.Open(path("fifo").c_str(), CFile::modeWrite | CFile::shareDenyNone));
  // The two bytes written through one handle come back through the other, so both opens reached
  // the same pipe.
  writer.Write("ab", 2);
  char buf[2];
  EXPECT_EQ(reader.Read(buf, 2), 2u);
}

TEST_F(CFileTest, ReadWriteSeekLengthAndNames) {
  CFile f;
  ASSERT_TRUE(f.Open(path("a.bin").c_str(), CFile::modeCreate | CFile::modeReadWrite));
  f.Write("hello world", 11);
  EXPECT_EQ(f.GetLength(), 11u);
  // 11 bytes minus 5 from the end puts the position at 6, the start of "world".
  EXPECT_EQ(f.Seek(-5, CFile::end), 6u);
  char buf[16] = {};
  // The buffer has room for 16, but only 5 bytes remain; buf was zeroed, so the 5 bytes read form
  // a terminated string.
  EXPECT_EQ(f.Read(buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "world");
  f.SetLength(5);
  EXPECT_EQ(f.GetLength(), 5u);
  EXPECT_EQ(f.GetFileName(), u"a.bin");
  EXPECT_EQ(f.GetFilePath(), path("a.bin"));
  try {
    // Errors after a successful open are thrown as heap CFileException pointers, and the catcher
    // must call Delete().
    f.Seek(-1, CFile::begin);
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::badSeek);
    e->Delete();
  }
  f.Close();
  EXPECT_EQ(readBytes("a.bin"), "hello");

  // modeCreate truncates, modeCreate | modeNoTruncate keeps the content.
  ASSERT_TRUE(
      f.Open(path("a.bin").c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
  EXPECT_EQ(f.GetLength(), 5u);
  f.Close();
  ASSERT_TRUE(f.Open(path("a.bin").c_str(), CFile::modeCreate | CFile::modeWrite));
  EXPECT_EQ(f.GetLength(), 0u);
  f.Close();
  struct stat st;
  ASSERT_EQ(stat(native("a.bin").c_str(), &st), 0);
  // umask can only be read by setting it, so it is set to 0 and put back at once; with a mask of
  // 022 the expected mode is 0644.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST_F(CFileTest, WriteToReadOnlyHandleRaises) {
  writeBytes("r.txt", "x");
  CFile f;
  ASSERT_TRUE(f.Open(path("r.txt").c_str(), CFile::modeRead | CFile::shareDenyNone));
  try {
    f.Write("y", 1);
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::accessDenied);
    EXPECT_EQ(e->m_strFileName, path("r.txt"));
    e->Delete();
  }
}

// Which second open succeeds while a first handle is open: the framework's share rules.
TEST_F(CFileTest, ShareModesBetweenHandlesOfOneProcess) {
  using F = CFile;
  // first is opened and kept; second is tried while first is still open. For example, first
  // read-write with shareDenyNone makes a second open with shareDenyWrite fail, because a writer
  // already holds the file, while first shareDenyRead still lets a write-only second open in.
  struct Row {
    unsigned first, second;
    bool secondOpens;
  } rows[] = {
      {F::modeRead | F::shareDenyNone, F::modeReadWrite | F::shareDenyNone, true},
      {F::modeRead | F::shareDenyNone, F::modeRead | F::shareDenyWrite, true},
      {F::modeReadWrite | F::shareDenyNone, F::modeRead | F::shareDenyWrite, false},
      {F::modeRead | F::shareDenyWrite, F::modeRead | F::shareDenyWrite, true},
      {F::modeRead | F::shareDenyWrite, F::modeWrite | F::shareDenyNone, false},
      {F::modeRead | F::shareDenyRead, F::modeRead | F::shareDenyNone, false},
      {F::modeRead | F::shareDenyRead, F::modeWrite | F::shareDenyNone, true},
      {F::modeWrite | F::shareExclusive, F::modeRead | F::shareDenyNone, false},
      {F::modeRead | F::shareDenyNone, F::modeRead | F::shareExclusive, false},
      {F::modeWrite | F::shareDenyNone, F::modeWrite | F::shareDenyNone, true},
      {F::modeRead | F::shareCompat, F::modeRead | F::shareDenyNone, false},
  };
  writeBytes("s.bin", "data");
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << row.first << " then " << row.second);
    // Both handles live inside the loop, so they close before the next row opens the file again.
    CFile first, second;
    ASSERT_TRUE(first.Open(path("s.bin").c_str(), row.first));
    CFileException err;
    EXPECT_EQ(second.Open(path("s.bin").c_str(), row.second, &err), row.secondOpens);
    if (!row.secondOpens) {
      EXPECT_EQ(err.m_cause, CFileException::sharingViolation);
    }
  }
  // Closing the holder frees the file; a failed create never truncated the held file.
  CFile holder, other;
  ASSERT_TRUE(holder.Open(path("s.bin").c_str(), F::modeRead | F::shareExclusive));
  // The refused create must leave the held file's bytes alone, which the read below checks.
  EXPECT_FALSE(other.Open(path("s.bin").c_str(), F::modeCreate | F::modeWrite));
  EXPECT_EQ(readBytes("s.bin"), "data");
  holder.Close();
  EXPECT_TRUE(other.Open(path("s.bin").c_str(), F::modeRead | F::shareExclusive));
}

TEST_F(CFileTest, ExclusiveHandleHoldsBackAnotherProcess) {
  writeBytes("p.bin", "data");
  CFile holder;
  ASSERT_TRUE(holder.Open(path("p.bin").c_str(), CFile::modeWrite | CFile::shareExclusive));
  // The child reports through its exit status: 0 when the open worked, otherwise the
  // CFileException cause. This only works while causes are non-zero and below 256.
  auto childOpens = [&](unsigned flags) {
    pid_t pid = fork();
    if (pid == 0) {
      CFile f;
      CFileException err;
      bool ok = f.Open(path("p.bin").c_str(), flags, &err);
      // _exit leaves the child without running the destructors or exit handlers it copied from the
      // parent.
      _exit(ok ? 0 : err.m_cause);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(childOpens(CFile::modeRead | CFile::shareDenyNone), CFileException::sharingViolation);
  holder.Close();
  EXPECT_EQ(childOpens(CFile::modeRead | CFile::shareDenyNone), 0);
}

TEST(CMemFileTest, GrowsInStepsAndDetaches) {
  // Grows in steps of 16: 10 bytes fit in 16, and 20 bytes need 32.
  CMemFile mem(16);
  mem.Write("0123456789", 10);
  EXPECT_EQ(mem.GetLength(), 10u);
  EXPECT_EQ(mem.GetBufferSize(), 16u);
  mem.Write("0123456789", 10);
  EXPECT_EQ(mem.GetBufferSize(), 32u);
  // Writing at 25 when the length is 20 makes the length 26, with bytes 20 to 24 zero. Reading 8
  // from 19 then returns 26 - 19 = 7 bytes: '9', five zeros, 'z'.
  mem.Seek(25, CFile::begin);  // a gap reads as zeros
  mem.Write("z", 1);
  EXPECT_EQ(mem.GetLength(), 26u);
  char buf[8];
  mem.Seek(19, CFile::begin);
  ASSERT_EQ(mem.Read(buf, 8), 7u);
  EXPECT_EQ(std::string(buf, 7), std::string("9\0\0\0\0\0z", 7));
  // Detach hands over the buffer, which the caller frees with std::free, and leaves the memory
  // file empty.
  unsigned char* bytes = mem.Detach();
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::memcmp(bytes, "0123456789", 10), 0);
  std::free(bytes);
  EXPECT_EQ(mem.GetLength(), 0u);
}

TEST(CMemFileTest, FixedCallerBufferRaisesPastItsEnd) {
  unsigned char buffer[4] = {'a', 'b', 'c', 'd'};
  // Wraps the caller's 4 bytes without copying them; the length starts at 4 and the position at 0,
  // so writes land straight in buffer.
  CMemFile mem(buffer, sizeof buffer);
  EXPECT_EQ(mem.GetLength(), 4u);
  mem.Write("xy", 2);
  EXPECT_EQ(buffer[1], 'y');
  try {
    // At position 2, 3 more bytes would need 5 bytes in a buffer that cannot grow, so this raises
    // CMemoryException.
    mem.Write("123", 3);
    ADD_FAILURE() << "no exception";
  } catch (CMemoryException* e) {
    e->Delete();
  }
  EXPECT_EQ(mem.Detach(), buffer);  // the caller's buffer comes back, never freed
}

TEST_F(CFileTest, TextStreamReadsCrLfAsLfAndWritesLf) {
  writeBytes("w.txt", "one\r\ntwo\rthree\nlast");
  CStdioFile f;
  ASSERT_TRUE(f.Open(path("w.txt").c_str(), CFile::modeRead | CFile::typeText));
  char16_t line[64];
  const char16_t* expected[] = {u"one\n", u"two\rthree\n", u"last"};
  for (const char16_t* e : expected) {
    // ReadString returns the caller's buffer on success and nullptr at the end. CRLF becomes LF, a
    // lone CR stays inside the line, and a last line without a newline comes back as it is.
    ASSERT_EQ(f.ReadString(line, 64), line);
    EXPECT_EQ(std::u16string(line), e);
  }
  EXPECT_EQ(f.ReadString(line, 64), nullptr);
  f.Close();

  ASSERT_TRUE(f.Open(path("out.txt").c_str(), CFile::modeCreate | CFile::modeWrite));
  f.WriteString(u"a\nb\n");
  // The narrow overload writes its bytes unconverted, so 0xff reaches the file unchanged.
  f.WriteString("raw\xff\n");
  f.Close();
  EXPECT_EQ(readBytes("out.txt"), "a\nb\nraw\xff\n");
}

TEST_F(CFileTest, TextStreamConvertsInTheLocaleAndSplitsLongLines) {
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  // Copied, because the string setlocale returns may be overwritten by the next setlocale call.
  std::string saved = old ? old : "C";
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  {
    CStdioFile f;
    ASSERT_TRUE(f.Open(path("u.txt").c_str(), CFile::modeCreate | CFile::modeWrite));
    f.WriteString(u"caf\u00e9 \U0001F600\n");
    f.Close();
    EXPECT_EQ(readBytes("u.txt"), "caf\xc3\xa9 \xf0\x9f\x98\x80\n");

    // At most max - 1 units per call; a surrogate pair is never split.
    ASSERT_TRUE(f.Open(path("u.txt").c_str(), CFile::modeRead));
    char16_t buf[6];
    std::u16string pieces;
    // With 6 units, "café " fills the 5 usable units, and the next call returns the emoji's
    // surrogate pair with the newline.
    while (f.ReadString(buf, 6)) {
      EXPECT_LE(std::char_traits<char16_t>::length(buf), 5u);
      pieces += buf;
      pieces += u'|';
    }
    EXPECT_EQ(pieces, u"caf\u00e9 |\U0001F600\n|");
  }
  std::setlocale(LC_CTYPE, "C");
  {
    CStdioFile f;
    ASSERT_TRUE(f.Open(path("c.txt").c_str(), CFile::modeCreate | CFile::modeWrite));
    // In the C locale é has no multibyte form, so the conversion fails with EILSEQ and the write
    // throws.
    try {
      f.WriteString(u"\u00e9");
      ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
      EXPECT_EQ(e->m_lOsError, EILSEQ);
      e->Delete();
    }
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace

// Compound documents through libgsf: writing, reading back, rewriting, sharing, damaged input,
// and a check of a written document by the independent gsf tool.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ScratchDir.h"
#include "zrutil/core/AFileException.h"
#include "zrutil/platform/win/IStorage.h"

// Declared here so posix_spawn can hand the test's own environment to the child program.
extern char** environ;

namespace {

// Widens each byte to one UTF-16 unit, which matches only for ASCII input; the scratch paths and
// element names passed here are all ASCII.
std::u16string u16(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

// Runs a program with an argument vector (no shell) and returns its standard output.
bool runTool(std::vector<std::string> args, std::string& out, int& status) {
  // fds[0] is the read end kept by the parent, and fds[1] is the write end that becomes the
  // child's standard output.
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  // The child gets the write end as descriptor 1 and closes its copy of the read end, so only the
  // parent holds a reader.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  // argv points into the strings' own buffers, which is why args is taken by value and non-const:
  // data() then yields char*, and the strings outlive the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  // posix_spawn does no PATH search, so argv[0] must already be a full path such as /usr/bin/gsf.
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end before reading, or read would never see end-of-file while
  // the parent itself still held a writer.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  char buf[4096];
  ssize_t n;
  out.clear();
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  // status is the raw wait status, so it equals 0 only for a normal exit with code 0.
  waitpid(pid, &status, 0);
  return true;
}

// Each block of 256 bytes differs from the previous one; e.g. i=1 gives 7, and i=257 gives
// (1799+1)&0xFF = 8.
std::vector<unsigned char> pattern(size_t n) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>((i * 7 + i / 256) & 0xFF);
  return v;
}

// Sizes the buffer from Stat's cbSize and reads it in one call, so it relies on the stream being
// at its start; EXPECT rather than ASSERT lets a failure still return the vector.
std::vector<unsigned char> readAll(IStream* s) {
  STATSTG st;
  EXPECT_EQ(s->Stat(&st), S_OK);
  std::vector<unsigned char> v(st.cbSize);
  unsigned long got = 0;
  EXPECT_EQ(s->Read(v.data(), static_cast<unsigned long>(v.size()), &got), S_OK);
  EXPECT_EQ(got, v.size());
  return v;
}

class StorageTest : public ::testing::Test {
 protected:
  static constexpr unsigned long kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
  // kNew adds STGM_CREATE, so an element or file of the same name is replaced rather than refused,
  // as the overwrite of Contents later relies on.
  static constexpr unsigned long kNew = STGM_CREATE | kRW;

  void writeStream(IStorage* stg, const char16_t* name, const void* data, size_t n) {
    IStream* s = nullptr;
    // An ASSERT failing inside this void helper returns only from the helper, and the test itself
    // goes on.
    ASSERT_EQ(stg->CreateStream(name, kNew, &s), S_OK);
    unsigned long written = 0;
    EXPECT_EQ(s->Write(data, static_cast<unsigned long>(n), &written), S_OK);
    EXPECT_EQ(written, n);
    s->Release();
  }

  // Contents (text), Big (10000 bytes), Empty, and Sub/Inner.
  void makeDocument() {
    IStorage* doc = nullptr;
    ASSERT_EQ(StgCreateDocfile(u16(file_).c_str(), kNew, &doc), S_OK);
    writeStream(doc, u"Contents", "hello", 5);
    std::vector<unsigned char> big = pattern(10000);
    writeStream(doc, u"Big", big.data(), big.size());
    writeStream(doc, u"Empty", "", 0);
    IStorage* sub = nullptr;
    ASSERT_EQ(doc->CreateStorage(u"Sub", kNew, &sub), S_OK);
    writeStream(sub, u"Inner", "nested", 6);
    sub->Release();
    doc->Release();  // the last reference writes the document
  }

  // Members initialise in declaration order, so scratch_ must come first for dir_ and file_ to
  // read from it.
  ScratchDir scratch_;
  const std::string& dir_ = scratch_.path();
  const std::string file_ = scratch_.at("doc.ole");
};

TEST_F(StorageTest, WrittenDocumentReadsBack) {
  makeDocument();
  IStorage* doc = nullptr;
  ASSERT_EQ(StgOpenStorage(u16(file_).c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, &doc), S_OK);
  std::vector<STATSTG> elements;
  doc->EnumElements(elements);
  // Only the four top-level elements count; Inner sits inside Sub.
  ASSERT_EQ(elements.size(), 4u);
  std::vector<std::u16string> names = doc->names();
  // The names come back in alphabetical order, not in the creation order Contents, Big, Empty,
  // Sub.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Big", u"Contents", u"Empty", u"Sub"}));

  IStream* s = nullptr;
  ASSERT_EQ(doc->OpenStream(u"big", STGM_READ | STGM_SHARE_EXCLUSIVE, &s), S_OK);  // any case
  EXPECT_EQ(readAll(s), pattern(10000));
  uint64_t pos = 0;
  // 4 before the end of 10000 bytes is position 9996.
  EXPECT_EQ(s->Seek(-4, STREAM_SEEK_END, &pos), S_OK);
  EXPECT_EQ(pos, 9996u);
  // A negative absolute position is refused, not clamped to 0.
  EXPECT_EQ(s->Seek(-1, STREAM_SEEK_SET, &pos), STG_E_INVALIDFUNCTION);
  // The stream was opened with STGM_READ, so writing is refused.
  EXPECT_EQ(s->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
  s->Release();

  IStorage* sub = nullptr;
  ASSERT_EQ(doc->OpenStorage(u"Sub", STGM_READ | STGM_SHARE_EXCLUSIVE, &sub), S_OK);
  ASSERT_EQ(sub->OpenStream(u"Inner", STGM_READ | STGM_SHARE_EXCLUSIVE, &s), S_OK);
  std::vector<unsigned char> inner = readAll(s);
  EXPECT_EQ(std::string(inner.begin(), inner.end()), "nested");
  s->Release();
  sub->Release();

  ASSERT_EQ(doc->OpenStream(u"Empty", STGM_READ | STGM_SHARE_EXCLUSIVE, &s), S_OK);
  EXPECT_TRUE(readAll(s).empty());
  s->Release();

  struct Row {
    const char16_t* name;
    HRESULT hr;
  } rows[] = {{u"Missing", STG_E_FILENOTFOUND},
              {u"Sub", STG_E_FILENOTFOUND},  // a storage is not a stream
              {u"", STG_E_INVALIDNAME},
              {u"a/b", STG_E_INVALIDNAME},
              {u"0123456789012345678901234567890123", STG_E_INVALIDNAME}};
  for (const Row& row : rows) {
    // The first row already requires OpenStream to null s on failure, since s still holds the
    // pointer released just above.
    EXPECT_EQ(doc->OpenStream(row.name, STGM_READ | STGM_SHARE_EXCLUSIVE, &s), row.hr);
    EXPECT_EQ(s, nullptr);
  }
  // The document is open read-only, so it cannot gain an element.
  EXPECT_EQ(doc->CreateStream(u"New", kNew, &s), STG_E_ACCESSDENIED);
  doc->Release();
}

TEST_F(StorageTest, ReadWriteDocumentIsRewrittenOnCommit) {
  makeDocument();
  IStorage* doc = nullptr;
  ASSERT_EQ(StgOpenStorage(u16(file_).c_str(), kRW, &doc), S_OK);
  // Opened for writing, the file is held exclusively against other handles.
  IStorage* other = nullptr;
  HRESULT hr = StgOpenStorage(u16(file_).c_str(), STGM_READ | STGM_SHARE_DENY_NONE, &other);
  EXPECT_EQ(hr, STG_E_SHAREVIOLATION);
  try {
    // The HRESULT is mapped to a CFileException cause; it is thrown as a pointer, so it is caught
    // as one and freed with Delete.
    AfxThrowOleFileException(hr);
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::sharingViolation);
    e->Delete();
  }
  IStream* s = nullptr;
  // Without STGM_CREATE, an existing name is refused; the writeStream below uses kNew and replaces
  // it.
  EXPECT_EQ(doc->CreateStream(u"Contents", kRW, &s), STG_E_FILEALREADYEXISTS);
  writeStream(doc, u"Contents", "changed", 7);
  writeStream(doc, u"Added", "new", 3);
  EXPECT_EQ(doc->DestroyElement(u"Empty"), S_OK);
  // Only after Commit does the reopened file show the changed Contents, the new Added and no
  // Empty.
  EXPECT_EQ(doc->Commit(), S_OK);
  doc->Release();

  ASSERT_EQ(StgOpenStorage(u16(file_).c_str(), STGM_READ, &doc), S_OK);
  EXPECT_EQ(doc->names(), (std::vector<std::u16string>{u"Added", u"Big", u"Contents", u"Sub"}));
  ASSERT_EQ(doc->OpenStream(u"Contents", STGM_READ | STGM_SHARE_EXCLUSIVE, &s), S_OK);
  std::vector<unsigned char> text = readAll(s);
  EXPECT_EQ(std::string(text.begin(), text.end()), "changed");
  s->Release();
  ASSERT_EQ(doc->OpenStream(u"Big", STGM_READ | STGM_SHARE_EXCLUSIVE, &s), S_OK);
  // Big was never touched, so an intact Big shows that the rewrite carried unchanged streams over
  // byte for byte.
  EXPECT_EQ(readAll(s), pattern(10000));
  s->Release();
  doc->Release();
}

TEST_F(StorageTest, OpenAndCreateFailures) {
  IStorage* doc = nullptr;
  EXPECT_EQ(StgOpenStorage(u16(dir_ + "/missing").c_str(), STGM_READ, &doc), STG_E_FILENOTFOUND);
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // opened.
  std::ofstream(dir_ + "/plain.txt") << "not a compound document, but long enough to try it";
  EXPECT_EQ(StgOpenStorage(u16(dir_ + "/plain.txt").c_str(), kRW, &doc), STG_E_INVALIDHEADER);
  EXPECT_EQ(doc, nullptr);
  std::ifstream plain(dir_ + "/plain.txt");  // a failed read-write open leaves the file alone
  std::string line;
  std::getline(plain, line);
  EXPECT_EQ(line, "not a compound document, but long enough to try it");
  // Without STGM_CREATE, an existing file is not replaced, even one that is not a compound
  // document.
  EXPECT_EQ(StgCreateDocfile(u16(dir_ + "/plain.txt").c_str(), kRW, &doc), STG_E_FILEALREADYEXISTS);
  // STGM_CREATE combined with read-only access is an invalid flag combination.
  EXPECT_EQ(StgCreateDocfile(u16(dir_ + "/x.ole").c_str(), STGM_READ | STGM_CREATE, &doc),
            STG_E_INVALIDFLAG);
  EXPECT_EQ(StgOpenStorage(u16(dir_ + "/nodir/x").c_str(), STGM_READ, &doc), STG_E_FILENOTFOUND);
}

TEST_F(StorageTest, DamagedDocumentsNeverCrash) {
  makeDocument();
  std::ifstream in(file_, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string good = ss.str();
  ASSERT_GT(good.size(), 1024u);
  const std::string damaged = dir_ + "/damaged.ole";
  unsigned opened = 0;
  // Every third variant is truncated; the others have four bytes altered.
  for (unsigned i = 0; i < 300; ++i) {
    std::string bytes = good;
    if (i % 3 == 0) {
      // The length cycles through the file: i=0 leaves 0 bytes, i=3 leaves 111, i=6 leaves 222.
      bytes.resize((i * 37) % good.size());
    } else {
      for (unsigned k = 0; k < 4; ++k) {
        // The position is derived from i and k modulo the size, so every index stays within the
        // file.
        size_t at = (i * 2654435761u + k * 40503u) % bytes.size();
        bytes[at] = static_cast<char>(bytes[at] ^ (0x5A + i + k));
      }
    }
    // The file is truncated and rewritten for each variant, so no earlier variant leaks into this
    // one.
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes;
    IStorage* doc = nullptr;
    if (StgOpenStorage(u16(damaged).c_str(), STGM_READ, &doc) == S_OK) {
      ++opened;
      std::vector<STATSTG> elements;
      // Enumerating makes the reader walk the directory of a document it accepted.
      doc->EnumElements(elements);
      doc->Release();
    } else {
      EXPECT_EQ(doc, nullptr);
    }
  }
  EXPECT_GT(opened, 0u);  // flips in stream data still leave a readable document
}

TEST_F(StorageTest, IndependentToolReadsTheDocument) {
  if (access("/usr/bin/gsf", X_OK) != 0) GTEST_SKIP() << "/usr/bin/gsf is not installed";
  makeDocument();
  std::string out;
  int status = 0;
  ASSERT_TRUE(runTool({"/usr/bin/gsf", "list", file_}, out, status));
  EXPECT_EQ(status, 0);
  for (const char* name : {"Contents", "Big", "Empty", "Sub"}) {
    // A substring search is used, since the listing's exact layout is the tool's own.
    EXPECT_NE(out.find(name), std::string::npos) << name << " missing in:\n" << out;
  }
  ASSERT_TRUE(runTool({"/usr/bin/gsf", "cat", file_, "Big"}, out, status));
  EXPECT_EQ(status, 0);
  std::vector<unsigned char> big = pattern(10000);
  // The tool's output is raw stream bytes, compared byte for byte with the written pattern.
  EXPECT_EQ(out, std::string(big.begin(), big.end()));
  // The tool addresses a nested stream with a slash path.
  ASSERT_TRUE(runTool({"/usr/bin/gsf", "cat", file_, "Sub/Inner"}, out, status));
  EXPECT_EQ(out, "nested");
}

}  // namespace

// A failing disk under the platform layer's writers: the seam itself, then CFile, the file copy,
// the replacement of a finished file, compound documents and the registry's database, each
// with every open, write, sync and rename it makes failing in turn. A failure must reach the
// caller, and a file that is being replaced must stay whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/FaultSteps.h"
#include "support/ScratchDir.h"
#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/os/PosixFile.h"
#include "zrutil/platform/win/CFile.h"
#include "zrutil/platform/win/IStorage.h"
#include "zrutil/platform/win/Registry.h"

namespace fs = std::filesystem;
using zr::platform::FileSystem;
using zr::platform::PosixFile;

namespace {

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string bigText(char seed, size_t n) {
  std::string s(n, seed);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + (i * 31 + i / 97) % 26);
  return s;
}

std::set<std::string> namesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

std::u16string u16(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

class FaultInjectionTest : public ::testing::Test {
 protected:
  void TearDown() override { FaultInjection::disarm(); }
  ScratchDir scratch;
};

TEST_F(FaultInjectionTest, OnlyTheArmedCallFailsUnlessSticky) {
  const std::string path = scratch.at("f");
  int fd = -1;
  ASSERT_EQ(PosixFile::open(path, 2, true, fd), 0);
  size_t done = 0;
  FaultInjection::arm(FaultOperation::write, 2, EIO);
  EXPECT_EQ(PosixFile::writeFully(fd, "abcd", 4, done), 0);
  EXPECT_EQ(PosixFile::writeFully(fd, "efgh", 4, done), EIO);
  EXPECT_EQ(done, 2u);  // half went out before the disk failed
  EXPECT_EQ(PosixFile::writeFully(fd, "ijkl", 4, done), 0);
  EXPECT_EQ(PosixFile::syncData(fd), 0);  // other operations are not touched
  EXPECT_EQ(FaultInjection::calls(FaultOperation::write), 3);

  FaultInjection::arm(FaultOperation::write, 1, ENOSPC, true);
  EXPECT_EQ(PosixFile::writeFully(fd, "m", 1, done), ENOSPC);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(PosixFile::writeFully(fd, "n", 1, done), ENOSPC);
  FaultInjection::disarm();
  EXPECT_EQ(PosixFile::writeFully(fd, "o", 1, done), 0);
  EXPECT_EQ(PosixFile::close(fd), 0);
  EXPECT_EQ(readAll(path), "abcdefijklo");

  FaultInjection::count();
  EXPECT_EQ(PosixFile::open(path, 0, false, fd), 0);
  EXPECT_EQ(PosixFile::close(fd), 0);
  EXPECT_EQ(FaultInjection::calls(FaultOperation::open), 1);
}

// Each failing call of CFile raises (or, for Open, reports) the injected error for its file.
TEST_F(FaultInjectionTest, CFileReportsEachFailure) {
  const std::string path = scratch.at("data.bin");
  const std::u16string wide = u16(path);
  for (int error : {ENOSPC, EIO, EACCES}) {
    CFile file;
    CFileException record;
    FaultInjection::arm(FaultOperation::open, 1, error);
    EXPECT_FALSE(file.Open(wide.c_str(), CFile::modeCreate | CFile::modeReadWrite, &record));
    EXPECT_EQ(record.m_lOsError, error);
    EXPECT_EQ(record.m_cause, CFileException::ErrnoToException(error));
    FaultInjection::disarm();

    ASSERT_TRUE(file.Open(wide.c_str(), CFile::modeCreate | CFile::modeReadWrite));
    for (FaultOperation op : {FaultOperation::write, FaultOperation::sync}) {
      FaultInjection::arm(op, 1, error);
      try {
        if (op == FaultOperation::write) {
          file.Write("payload", 7);
        } else {
          file.Flush();
        }
        ADD_FAILURE() << "no exception for " << Fault{op, 1, error};
      } catch (CFileException* e) {
        EXPECT_EQ(e->m_lOsError, error);
        EXPECT_EQ(e->m_strFileName, wide);
        e->Delete();
      }
      FaultInjection::disarm();
    }
  }
}

// copyFile fails with the injected error at every step, leaves the old target as it was and
// leaves no temporary file behind; the fsync before the rename is one of those steps.
TEST_F(FaultInjectionTest, FailedCopyKeepsTheOldTarget) {
  const std::string from = scratch.at("new.dat");
  const std::string to = scratch.at("old.dat");
  const std::string fresh = bigText('a', 300000);
  const std::string old = bigText('k', 1000);
  writeFile(from, fresh);
  writeFile(to, old);
  const auto steps = faultSteps(
      [&] { ASSERT_EQ(FileSystem::copyFile(from, to, true), 0); },
      {FaultOperation::open, FaultOperation::write, FaultOperation::sync, FaultOperation::rename});
  bool sawSync = false;
  for (const Fault& f : steps) {
    writeFile(to, old);
    {
      ArmedFault armed(f);
      EXPECT_EQ(FileSystem::copyFile(from, to, true), f.error) << f;
    }
    sawSync = sawSync || f.op == FaultOperation::sync;
    EXPECT_EQ(readAll(to), old) << f;
    EXPECT_EQ(namesIn(scratch.path()), (std::set<std::string>{"new.dat", "old.dat"})) << f;
  }
  EXPECT_TRUE(sawSync);
}

// A file written through beginReplacement is synced and renamed by finishReplacement; a
// failure of either reaches the caller, keeps the old target and removes the new file.
TEST_F(FaultInjectionTest, FailedReplacementKeepsTheOldTarget) {
  const std::string target = scratch.at("report.txt");
  writeFile(target, "old report");
  const auto prepare = [&] {
    std::string temp;
    EXPECT_EQ(FileSystem::beginReplacement(target, temp), 0);
    writeFile(temp, "new report");
    return temp;
  };
  std::string temp = prepare();
  const auto steps =
      faultSteps([&] { ASSERT_EQ(FileSystem::finishReplacement(target, temp, true), 0); },
                 {FaultOperation::open, FaultOperation::sync, FaultOperation::rename});
  ASSERT_EQ(steps.size(), 9u);  // one each
  for (const Fault& f : steps) {
    writeFile(target, "old report");
    temp = prepare();
    {
      ArmedFault armed(f);
      EXPECT_EQ(FileSystem::finishReplacement(target, temp, true), f.error) << f;
    }
    EXPECT_EQ(readAll(target), "old report") << f;
    EXPECT_FALSE(fs::exists(temp)) << f;
  }
}

// Commit of a compound document: a failure leaves the document on disk as it was (a copy of
// the file still opens with the old stream), a success leaves the new one, and only an open
// may be worked around (a folder that refuses new files is written in place).
TEST_F(FaultInjectionTest, FailedCommitKeepsTheOldDocument) {
  const std::string path = scratch.at("job.ole");
  const std::u16string wide = u16(path);
  constexpr unsigned long kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
  const std::string oldText = bigText('a', 5000);
  const std::string newText = bigText('n', 90000);
  const auto writeStream = [&](IStorage* doc, const std::string& text) {
    IStream* s = nullptr;
    ASSERT_EQ(doc->CreateStream(u"Contents", STGM_CREATE | kRW, &s), S_OK);
    unsigned long written = 0;
    EXPECT_EQ(s->Write(text.data(), static_cast<unsigned long>(text.size()), &written), S_OK);
    s->Release();
  };
  // The stream of the document in a copy of `path` ("" when it does not open).
  const auto contentsOnDisk = [&] {
    const std::string copy = scratch.at("copy.ole");
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
    IStorage* doc = nullptr;
    std::string text;
    if (StgOpenStorage(u16(copy).c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, &doc) != S_OK)
      return text;
    IStream* s = nullptr;
    if (doc->OpenStream(u"Contents", STGM_READ | STGM_SHARE_EXCLUSIVE, &s) == S_OK) {
      STATSTG st;
      s->Stat(&st);
      text.resize(st.cbSize);
      unsigned long got = 0;
      s->Read(text.data(), static_cast<unsigned long>(text.size()), &got);
      s->Release();
    }
    doc->Release();
    fs::remove(copy);
    return text;
  };
  // The old document on disk, opened for writing with the new stream pending.
  const auto prepare = [&] {
    IStorage* doc = nullptr;
    EXPECT_EQ(StgCreateDocfile(wide.c_str(), STGM_CREATE | kRW, &doc), S_OK);
    writeStream(doc, oldText);
    doc->Release();
    EXPECT_EQ(StgOpenStorage(wide.c_str(), kRW, &doc), S_OK);
    writeStream(doc, newText);
    return doc;
  };

  IStorage* doc = prepare();
  const auto steps = faultSteps(
      [&] { EXPECT_EQ(doc->Commit(), S_OK); },
      {FaultOperation::open, FaultOperation::write, FaultOperation::sync, FaultOperation::rename});
  doc->Release();
  ASSERT_EQ(contentsOnDisk(), newText);
  for (const Fault& f : steps) {
    doc = prepare();
    HRESULT hr;
    {
      ArmedFault armed(f);
      hr = doc->Commit();
    }
    const std::string onDisk = contentsOnDisk();
    if (hr == S_OK) {
      EXPECT_EQ(f.op, FaultOperation::open) << f;
      EXPECT_TRUE(onDisk == newText) << f;
    } else {
      EXPECT_EQ(hr, f.error == ENOSPC ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT) << f;
      EXPECT_TRUE(onDisk == oldText) << f;
    }
    doc->Release();  // the last release writes the pending change, now on a sound disk
    EXPECT_TRUE(contentsOnDisk() == newText) << f;
    EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"job.ole"}) << f;
  }
}

// The registry's database files go through the seam too: a failing open, write or sync
// fails the call with a status, and the value stored before stays readable as it was.
TEST_F(FaultInjectionTest, RegistryWritesReportFailuresAndKeepOldValues) {
  int round = 0;
  const auto setValue = [](const char16_t* text) {
    HKEY key = nullptr;
    LSTATUS s = RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Acme", 0, nullptr, 0,
                               KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    if (s != ERROR_SUCCESS) return s;
    s = RegSetValueEx(key, u"Title", 0, REG_SZ, reinterpret_cast<const unsigned char*>(text),
                      static_cast<unsigned>((std::char_traits<char16_t>::length(text) + 1) * 2));
    RegCloseKey(key);
    return s;
  };
  const auto title = [] {
    HKEY key = nullptr;
    std::u16string out(64, u'\0');
    unsigned size = static_cast<unsigned>(out.size() * 2);
    if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Acme", 0, KEY_READ, &key) != ERROR_SUCCESS)
      return std::u16string(u"(no key)");
    if (RegQueryValueEx(key, u"Title", nullptr, nullptr, reinterpret_cast<unsigned char*>(&out[0]),
                        &size) != ERROR_SUCCESS)
      out = u"(no value)";
    RegCloseKey(key);
    return std::u16string(out.c_str());
  };

  // The old value in a database of its own. Opening another database drops the store of the
  // one open before, which folds its log into its file: the spare one is made first, so that
  // dropping it later writes nothing.
  const std::string other = scratch.at("other.sqlite");
  const auto closeCurrent = [&] {
    ScopedEnv env("ZRUTIL_USER_REGISTRY", other.c_str());
    title();
  };
  closeCurrent();
  const std::string seed = scratch.at("seed.sqlite");
  {
    ScopedEnv env("ZRUTIL_USER_REGISTRY", seed.c_str());
    ASSERT_EQ(setValue(u"old"), ERROR_SUCCESS);
  }
  closeCurrent();
  ASSERT_FALSE(fs::exists(seed + "-wal"));
  // Each case on a copy that the store has not opened yet, so that the opens of its files are
  // among the steps; the previous case's database is closed first, so that its closing writes
  // are not.
  std::unique_ptr<ScopedEnv> env;
  const auto useCopy = [&] {
    env.reset();
    closeCurrent();
    const std::string db = scratch.at("case" + std::to_string(++round) + ".sqlite");
    fs::copy_file(seed, db);
    env = std::make_unique<ScopedEnv>("ZRUTIL_USER_REGISTRY", db.c_str());
  };
  useCopy();
  const auto steps =
      faultSteps([&] { ASSERT_EQ(setValue(u"new"), ERROR_SUCCESS); },
                 {FaultOperation::open, FaultOperation::write, FaultOperation::sync});
  ASSERT_FALSE(steps.empty());
  for (const Fault& f : steps) {
    useCopy();
    LSTATUS status;
    {
      ArmedFault armed(f);
      status = setValue(u"new");
    }
    EXPECT_NE(status, ERROR_SUCCESS) << f;
    EXPECT_EQ(title(), u"old") << f;
    EXPECT_EQ(setValue(u"newer"), ERROR_SUCCESS) << f;  // the next call works again
    EXPECT_EQ(title(), u"newer") << f;
  }
  env.reset();
}

}  // namespace

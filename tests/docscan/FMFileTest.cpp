// Tests of the FM file functions: opening with and without creation and the message box of a
// failed creation, exact reads and writes, 64-bit seeks, closing, exclusive temporary files,
// deleting and renaming, and the path records (never read past their end).
#include "zrutil/docscan/FMFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "support/FaultSteps.h"
#include "support/ScratchDir.h"
#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/seams/ScriptedMessageBoxPresenter.h"

using zr::platform::FileSystem;
using zr::platform::MessageBoxPresenter;
using zr::platform::ScriptedMessageBoxPresenter;

namespace {

// Builds a path record from a UTF-8 path: the record is reset, the path is turned into UTF-16 by
// FileSystem::fromNative, and its units are copied into spec.path with a closing zero, so FM
// functions see the same path the test wrote with std::ofstream.
FM_FILESPEC specOf(const std::string& utf8) {
  FM_FILESPEC spec;
  FM_ResetSpec(spec);
  std::u16string wide = FileSystem::fromNative(utf8);
  std::copy(wide.begin(), wide.end(), spec.path);
  spec.path[wide.size()] = u'\0';
  return spec;
}

// Reads spec.path up to its first zero and turns it back into a native UTF-8 string, so the test
// can compare what an FM function left in a record with ordinary paths.
std::string pathOf(const FM_FILESPEC& spec) {
  return FileSystem::toNative(std::u16string(spec.path));
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A scratch folder and a scripted presenter that records message boxes.
class FMFile : public ::testing::Test {
 protected:
  // Every message box an FM function raises during a test goes to boxes_ and is recorded there;
  // TearDown puts back whatever presenter install returned, so later tests do not keep talking to
  // this fixture's recorder.
  void SetUp() override { previous_ = MessageBoxPresenter::install(boxes_); }
  void TearDown() override { MessageBoxPresenter::install(previous_); }

  ScratchDir scratch_;
  // Made by the member initializer, before SetUp installs it; tests that count boxes per row call
  // reset first, so each count covers only that row.
  std::shared_ptr<ScriptedMessageBoxPresenter> boxes_ =
      std::make_shared<ScriptedMessageBoxPresenter>();
  std::shared_ptr<MessageBoxPresenter> previous_;
};

// A missing file opened with any write access is created, while a read-only open of it fails; none
// of the three rows raises a message box.
TEST_F(FMFile, OpenFallsBackToCreateExceptForReading) {
  const struct {
    char mode;
    short expected;
    bool created;
  } rows[] = {{FM_MODE_READ, FM_ERROR, false},
              {FM_MODE_WRITE, FM_OK, true},
              {FM_MODE_READWRITE, FM_OK, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.mode));
    std::string path = scratch_.at("missing" + std::to_string(r.mode));
    FM_FILESPEC spec = specOf(path);
    // 12345 would pass FM_HandleValid, so the zero expected for the read row shows that FM_Open
    // overwrote the handle when it failed.
    int handle = 12345;
    EXPECT_EQ(FM_Open(&spec, r.mode, &handle), r.expected);
    EXPECT_EQ(FM_HandleValid(handle), r.created ? 1 : 0);
    EXPECT_EQ(FileSystem::exists(path), r.created);
    // For the read row this closes a handle that names no file, which FM_Close answers with FM_OK.
    EXPECT_EQ(FM_Close(handle), FM_OK);
  }
  EXPECT_TRUE(boxes_->calls().empty());
}

// Neither FM_Open nor FM_Create truncates an existing file: each writes "ab" at position 0, so
// after both rounds the ten bytes read "ab23456789", and each FM_Close resets the handle to -1.
TEST_F(FMFile, OpenAndCreateKeepContents) {
  std::string path = scratch_.at("kept.dat");
  writeFile(path, "0123456789");
  FM_FILESPEC spec = specOf(path);
  for (auto open : {FM_Open, FM_Create}) {
    int handle = -1;
    ASSERT_EQ(open(&spec, FM_MODE_READWRITE, &handle), FM_OK);
    EXPECT_EQ(FM_Write(handle, "ab", 2), FM_OK);
    EXPECT_EQ(FM_Close(handle), FM_OK);
    EXPECT_EQ(handle, -1);
  }
  EXPECT_EQ(readAll(path), "ab23456789");
  int handle = -1;
  ASSERT_EQ(FM_Open(&spec, FM_MODE_READ, &handle), FM_OK);
  // The failed write must not move the position: the read that follows still gets all ten bytes
  // from position 0.
  EXPECT_EQ(FM_Write(handle, "x", 1), FM_ERROR);  // read-only descriptor
  char buf[10];
  EXPECT_EQ(FM_Read(handle, buf, 10), FM_OK);
  EXPECT_EQ(std::string(buf, 10), "ab23456789");
  EXPECT_EQ(FM_Close(handle), FM_OK);
}

// Each failed creation, whether through FM_Create or through FM_Open's fallback to creation, shows
// exactly one box whose text is strerror of the system's errno and whose low four style bits are
// zero.
TEST_F(FMFile, FailedCreationTellsTheUserTheSystemsReason) {
  std::string missingDir = scratch_.at("no/such/file.dat");
  FM_FILESPEC inMissingDir = specOf(missingDir);
  FM_FILESPEC folder = specOf(scratch_.path());
  // An empty path fails creation with ENOENT, like a path in a folder that does not exist.
  FM_FILESPEC empty = specOf("");
  const struct {
    const FM_FILESPEC* spec;
    char mode;
    bool viaOpen;
    int err;
  } rows[] = {
      {&inMissingDir, FM_MODE_READWRITE, false, ENOENT},
      {&inMissingDir, FM_MODE_WRITE, true, ENOENT},
      {&folder, FM_MODE_READWRITE, true, EISDIR},
      {&empty, FM_MODE_READWRITE, false, ENOENT},
      {&inMissingDir, 3, true, EINVAL},  // no such access mode
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(pathOf(*r.spec) + " mode " + std::to_string(r.mode));
    // Cleared per row, so the count of exactly one belongs to this row alone.
    boxes_->reset();
    int handle = 0;
    // Rows with viaOpen go through FM_Open, showing that its fallback to creation reports the
    // failure in the same way FM_Create does.
    short result =
        r.viaOpen ? FM_Open(r.spec, r.mode, &handle) : FM_Create(r.spec, r.mode, &handle);
    EXPECT_EQ(result, FM_ERROR);
    EXPECT_EQ(handle, -1);
    auto calls = boxes_->calls();
    ASSERT_EQ(calls.size(), 1u);
    // The presenter receives UTF-16 text, so the expected strerror message is converted before the
    // comparison.
    EXPECT_EQ(calls[0].text, FileSystem::fromNative(std::strerror(r.err)));
    EXPECT_EQ(calls[0].style & 0xF, 0u);  // OK button only
  }
  // Reading a folder is refused without a box: only creation tells the user.
  boxes_->reset();
  // Starts at 0, itself not a valid handle, yet the failed open is expected to leave -1 there.
  int handle = 0;
  EXPECT_EQ(FM_Open(&folder, FM_MODE_READ, &handle), FM_ERROR);
  EXPECT_EQ(handle, -1);
  EXPECT_TRUE(boxes_->calls().empty());
}

// Covers the byte counts and offsets of the read, write and seek functions, including offsets past
// 4 GiB; as these calls show, origin 0 counts from the start, 1 from the current position and 2
// from the end.
TEST_F(FMFile, ReadsAndWritesAreExactAndPositionsAre64Bit) {
  FM_FILESPEC spec = specOf(scratch_.at("data.bin"));
  int fd = -1;
  ASSERT_EQ(FM_Create(&spec, FM_MODE_READWRITE, &fd), FM_OK);
  ASSERT_EQ(FM_Write(fd, "abcdefghijklmnopqrst", 20), FM_OK);
  int64_t pos = 0;
  char buf[16] = {};
  EXPECT_EQ(FM_Tell(fd, &pos), FM_OK);
  EXPECT_EQ(pos, 20);

  // Ten bytes from four before the end: only four are there.
  EXPECT_EQ(FM_SeekAndRead(fd, -4, 2, buf, 10), FM_ERROR);
  // The four bytes that exist are still copied into buf even though the call answers FM_ERROR.
  EXPECT_EQ(std::string(buf, 4), "qrst");
  // Offset -4 from the end of 20 bytes is 16; the short read of four bytes leaves the position at
  // 20.
  EXPECT_EQ(FM_Tell(fd, &pos), FM_OK);
  EXPECT_EQ(pos, 20);

  // From the start: offset 2 reads "cde" and leaves the position at 5.
  EXPECT_EQ(FM_SeekAndRead(fd, 2, 0, buf, 3), FM_OK);
  EXPECT_EQ(std::string(buf, 3), "cde");
  // FM_Seek takes the origin before the offset, unlike FM_SeekAndRead and FM_SeekAndWrite: origin
  // 1 plus 2 moves from 5 to 7, and byte 7 is 'h'.
  EXPECT_EQ(FM_Seek(fd, 1, 2), FM_OK);  // from the current position
  EXPECT_EQ(FM_Read(fd, buf, 1), FM_OK);
  EXPECT_EQ(buf[0], 'h');
  // Overwrites "ab" with "AB", checked once the file is cut back to 20 bytes; the zero-length read
  // that follows succeeds.
  EXPECT_EQ(FM_SeekAndWrite(fd, 0, 0, "AB", 2), FM_OK);
  EXPECT_EQ(FM_Read(fd, buf, 0), FM_OK);

  // Refused: before the start, unknown origin, negative lengths, missing buffers.
  EXPECT_EQ(FM_Seek(fd, 0, -1), FM_ERROR);
  // Origin 3 is outside 0 to 2; the line above asks for -1 from the start, which lies before it.
  EXPECT_EQ(FM_Seek(fd, 3, 0), FM_ERROR);
  // From the current position 2, offset -100 would land at -98, before the start.
  EXPECT_EQ(FM_SeekAndWrite(fd, -100, 1, "x", 1), FM_ERROR);
  EXPECT_EQ(FM_Read(fd, buf, -1), FM_ERROR);
  EXPECT_EQ(FM_Write(fd, buf, -1), FM_ERROR);
  EXPECT_EQ(FM_Read(fd, nullptr, 1), FM_ERROR);
  EXPECT_EQ(FM_Write(fd, nullptr, 1), FM_ERROR);
  EXPECT_EQ(FM_Tell(fd, nullptr), FM_ERROR);

  // Past 4 GiB: a sparse byte at 5 GiB.
  const int64_t far = int64_t{5} << 30;
  // Writing one byte at 5 GiB from the start needs 64-bit offsets throughout; the gap stays a hole
  // in the file.
  EXPECT_EQ(FM_SeekAndWrite(fd, far, 0, "Z", 1), FM_OK);
  EXPECT_EQ(FM_Tell(fd, &pos), FM_OK);
  // The position after the one-byte write is 5 GiB plus 1.
  EXPECT_EQ(pos, far + 1);
  // One byte before the end is the 'Z' just written.
  EXPECT_EQ(FM_SeekAndRead(fd, -1, 2, buf, 1), FM_OK);
  EXPECT_EQ(buf[0], 'Z');
  EXPECT_EQ(FM_Close(fd), FM_OK);
  // Cuts the file back to its first 20 bytes so that readAll does not read the 5 GiB hole.
  std::filesystem::resize_file(pathOf(spec), 20);
  EXPECT_EQ(readAll(pathOf(spec)), "ABcdefghijklmnopqrst");

  // A handle that is no open descriptor.
  pos = 7;
  // After the close, fd names no open descriptor, and FM_Tell is expected to write -1 over the 7
  // as well as answer FM_ERROR.
  EXPECT_EQ(FM_Tell(fd, &pos), FM_ERROR);
  EXPECT_EQ(pos, -1);
  EXPECT_EQ(FM_Read(fd, buf, 1), FM_ERROR);
  EXPECT_EQ(FM_Write(fd, buf, 1), FM_ERROR);
  EXPECT_EQ(FM_Seek(fd, 0, 0), FM_ERROR);
}

// FM_Close answers FM_OK without touching handles that name no file, resets a handle it closes to
// -1, and leaves a handle it fails to close unchanged.
TEST_F(FMFile, CloseIgnoresNoFileAndKeepsAHandleItCouldNotClose) {
  FM_FILESPEC spec = specOf(scratch_.at("c.dat"));
  // -1, 0 and any negative number count as no file.
  const int rows[] = {-1, 0, -50};
  for (int h : rows) {
    int handle = h;
    EXPECT_EQ(FM_Close(handle), FM_OK);
    EXPECT_EQ(handle, h);
  }
  int handle = -1;
  ASSERT_EQ(FM_Create(&spec, FM_MODE_WRITE, &handle), FM_OK);
  int closed = handle;
  EXPECT_EQ(FM_Close(handle), FM_OK);
  EXPECT_EQ(handle, -1);
  handle = closed;  // no longer an open descriptor
  // The number was closed just above and nothing has been opened since, so closing it again fails
  // and the caller's variable keeps the number.
  EXPECT_EQ(FM_Close(handle), FM_ERROR);
  EXPECT_EQ(handle, closed);
}

// Temporary files go into the folder named by TMP, get a fresh name beginning with the prefix,
// start empty, are created with mode 0600 and are opened for reading and writing.
TEST_F(FMFile, TempFilesAreNewEmptyAndPrivate) {
  // Points TMP at the scratch folder, so that parent_path can be compared with it.
  ScopedEnv tmp("TMP", scratch_.path().c_str());
  const struct {
    const char* prefix;
    std::string expected;
  } rows[] = {{nullptr, "TORV"}, {"job", "job"}, {"", ""}};
  std::string previous;
  for (const auto& r : rows) {
    // The record starts with a different path, to show that the call writes the new name over it.
    FM_FILESPEC spec = specOf("stale");
    int handle = -1;
    ASSERT_EQ(FM_OpenTempFile(&spec, &handle, r.prefix), FM_OK);
    std::string path = pathOf(spec);
    std::string name = std::filesystem::path(path).filename().string();
    EXPECT_EQ(std::filesystem::path(path).parent_path().string(), scratch_.path());
    EXPECT_EQ(name.substr(0, r.expected.size()), r.expected);
    EXPECT_GT(name.size(), r.expected.size());
    // Each call must make a name different from the one made before it.
    EXPECT_NE(path, previous);
    previous = path;
    struct stat st;
    ASSERT_EQ(::fstat(handle, &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(FM_Write(handle, "t", 1), FM_OK);
    // Reading back the byte just written through the same handle shows it was opened for reading
    // as well as writing; name serves as a one-byte buffer.
    EXPECT_EQ(FM_SeekAndRead(handle, 0, 0, &name[0], 1), FM_OK);  // opened read and write
    EXPECT_EQ(FM_Close(handle), FM_OK);
  }
  EXPECT_TRUE(boxes_->calls().empty());
}

// When TMP names a folder that does not exist, is empty, or is given as null, the file goes to
// /tmp; prefixes that would reach into another folder or are too long, and null arguments, are
// refused without leaving any file.
TEST_F(FMFile, TempFilesFallBackToTmpAndRefuseFolderPrefixes) {
  for (const char* value : {"/no/such/dir", "", static_cast<const char*>(nullptr)}) {
    ScopedEnv tmp("TMP", value);
    FM_FILESPEC spec = specOf("");
    int handle = -1;
    ASSERT_EQ(FM_OpenTempFile(&spec, &handle, "zrfm"), FM_OK);
    std::string path = pathOf(spec);
    // Nine characters: "/tmp/" followed by the four-character prefix.
    EXPECT_EQ(path.substr(0, 9), "/tmp/zrfm");
    EXPECT_EQ(FM_Close(handle), FM_OK);
    // Deleted here, because /tmp is not cleaned up with the scratch folder.
    EXPECT_EQ(FM_Delete(&spec), FM_OK);
  }
  ScopedEnv tmp("TMP", scratch_.path().c_str());
  FM_FILESPEC spec = specOf("kept");
  int handle = 99;
  EXPECT_EQ(FM_OpenTempFile(&spec, &handle, "../x"), FM_ERROR);
  EXPECT_EQ(FM_OpenTempFile(&spec, &handle, std::string(300, 'p').c_str()), FM_ERROR);
  EXPECT_EQ(FM_OpenTempFile(nullptr, &handle, nullptr), FM_ERROR);
  EXPECT_EQ(FM_OpenTempFile(&spec, nullptr, nullptr), FM_ERROR);
  // Each refusal sets the handle to -1, so the 99 is gone after the first failed call.
  EXPECT_EQ(handle, -1);
  // A refused call leaves the record's path as it was.
  EXPECT_EQ(pathOf(spec), "kept");
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.path()));
}

TEST_F(FMFile, TempFileThatCannotBeMadeTellsTheUserAsCreateDoes) {
  ScopedEnv tmp("TMP", scratch_.path().c_str());
  FM_FILESPEC spec = specOf("kept");
  int handle = 99;
  // A name longer than the file system takes: the creation fails and the box says why.
  EXPECT_EQ(FM_OpenTempFile(&spec, &handle, std::string(300, 'p').c_str()), FM_ERROR);
  EXPECT_EQ(handle, -1);
  auto calls = boxes_->calls();
  ASSERT_EQ(calls.size(), 1u);
  // The box text is the system's message for ENAMETOOLONG, the errno of a name too long for the
  // file system.
  EXPECT_EQ(calls[0].text, FileSystem::fromNative(std::strerror(ENAMETOOLONG)));
  EXPECT_EQ(calls[0].style & 0xF, 0u);  // OK button only
  // A prefix naming a folder makes no name at all: refused without a box.
  boxes_->reset();
  EXPECT_EQ(FM_OpenTempFile(&spec, &handle, "../x"), FM_ERROR);
  EXPECT_TRUE(boxes_->calls().empty());
  EXPECT_EQ(pathOf(spec), "kept");
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.path()));
}

// FM_Rename fails rather than replace an existing target; FM_Delete removes only an existing file,
// never a folder, and refuses null.
TEST_F(FMFile, DeleteAndRenameNeverReplace) {
  std::string a = scratch_.at("a.dat"), b = scratch_.at("b.dat"), c = scratch_.at("c.dat");
  writeFile(a, "A");
  writeFile(b, "B");
  FM_FILESPEC sa = specOf(a), sb = specOf(b), sc = specOf(c), dir = specOf(scratch_.path());
  // Both files keep their contents after the refused rename.
  EXPECT_EQ(FM_Rename(&sa, &sb), FM_ERROR);  // the target exists
  EXPECT_EQ(readAll(a), "A");
  EXPECT_EQ(readAll(b), "B");
  EXPECT_EQ(FM_Rename(&sa, &sc), FM_OK);
  EXPECT_FALSE(FileSystem::exists(a));
  EXPECT_EQ(readAll(c), "A");
  // The source was moved to c.dat by the call above, so a second rename finds nothing to move.
  EXPECT_EQ(FM_Rename(&sa, &sc), FM_ERROR);  // the source is gone
  EXPECT_EQ(FM_Rename(nullptr, &sc), FM_ERROR);
  EXPECT_EQ(FM_Delete(&sc), FM_OK);
  EXPECT_EQ(FM_Delete(&sc), FM_ERROR);
  // The folder still exists after this refusal, as the last line checks.
  EXPECT_EQ(FM_Delete(&dir), FM_ERROR);
  EXPECT_EQ(FM_Delete(nullptr), FM_ERROR);
  EXPECT_TRUE(FileSystem::isDirectory(scratch_.path()));
}

// The UTF-16 path, including a code point above U+FFFF that takes two units, must reach the file
// system as the UTF-8 bytes of the same name, spelled out byte by byte in the check below.
TEST_F(FMFile, WidePathsReachTheFileSystemAsUtf8) {
  FM_FILESPEC spec;
  const std::u16string name = u"/Gr\u00F6\u00DFe \u041C\u0438\u0440 \U0001F600.dat";
  std::u16string full = FileSystem::fromNative(scratch_.path()) + name;
  std::copy(full.begin(), full.end(), spec.path);
  spec.path[full.size()] = u'\0';
  int handle = -1;
  ASSERT_EQ(FM_Create(&spec, FM_MODE_WRITE, &handle), FM_OK);
  EXPECT_EQ(FM_Close(handle), FM_OK);
  EXPECT_TRUE(FileSystem::exists(scratch_.path() +
                                 "/Gr\xC3\xB6\xC3\x9F"
                                 "e \xD0\x9C\xD0\xB8\xD1\x80 \xF0\x9F\x98\x80.dat"));
}

// Covers copying and resetting path records, which handle numbers count as valid, and the refusal
// of null records and of records that have no closing zero.
TEST_F(FMFile, PathRecords) {
  FM_FILESPEC a = specOf("/x/y"), b = specOf("longer/than/the/source");
  EXPECT_EQ(FM_SpecValid(a), 1);
  // The longer path in b is replaced entirely, with nothing of it left after the copied
  // terminator.
  FM_CopyFileSpec(&a, &b);
  EXPECT_EQ(pathOf(b), "/x/y");
  // A null source or destination is ignored; b still holds "/x/y" afterwards.
  FM_CopyFileSpec(nullptr, &b);
  FM_CopyFileSpec(&a, nullptr);
  // b is an independent copy, so resetting a does not change it.
  FM_ResetSpec(a);
  EXPECT_EQ(FM_SpecValid(a), 0);
  EXPECT_EQ(pathOf(b), "/x/y");

  const struct {
    int handle;
    int valid;
  } handles[] = {{-1, 0}, {0, 0}, {1, 1}, {100, 1}, {-50, 0}};
  for (const auto& h : handles) EXPECT_EQ(FM_HandleValid(h.handle), h.valid) << h.handle;
  int handle = 42;
  FM_ResetHandle(handle);
  EXPECT_EQ(handle, -1);

  // A record without a terminator is read, copied and used only up to its end.
  auto full = std::make_unique<FM_FILESPEC>();
  // Every unit of the path is filled with no zero anywhere, so any function that scans for a
  // terminator must stop at FM_PATH_CAPACITY.
  std::fill(full->path, full->path + FM_PATH_CAPACITY, u'a');
  auto copy = std::make_unique<FM_FILESPEC>();
  // The whole capacity is copied unit for unit, as the std::equal check over the full range shows.
  FM_CopyFileSpec(full.get(), copy.get());
  EXPECT_TRUE(std::equal(full->path, full->path + FM_PATH_CAPACITY, copy->path));
  EXPECT_EQ(FM_SpecValid(*full), 1);
  int fd = 0;
  // A path with no terminator still counts as a valid record, but opening or deleting it fails.
  EXPECT_EQ(FM_Open(full.get(), FM_MODE_READ, &fd), FM_ERROR);
  EXPECT_EQ(FM_Delete(full.get()), FM_ERROR);
  EXPECT_EQ(FM_Open(nullptr, FM_MODE_READ, &fd), FM_ERROR);
  EXPECT_EQ(FM_Open(&a, FM_MODE_READ, nullptr), FM_ERROR);
  EXPECT_EQ(FM_Create(nullptr, FM_MODE_READ, &fd), FM_ERROR);
}

// Descriptor 0 counts as no file, so a free standard input must never be handed out.
TEST_F(FMFile, StandardInputNumberIsNeverAHandle) {
  FM_FILESPEC spec = specOf(scratch_.at("in.dat"));
  // Keeps standard input on a close-on-exec duplicate numbered 3 or above, then closes descriptor
  // 0 so that it is the lowest free number, the one an open would normally hand out.
  int savedStdin = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  ASSERT_GE(savedStdin, 0);
  ::close(0);
  int handle = -1, temp = -1;
  short created = FM_Create(&spec, FM_MODE_READWRITE, &handle);
  ScopedEnv tmp("TMP", scratch_.path().c_str());
  FM_FILESPEC tempSpec;
  short tempCreated = FM_OpenTempFile(&tempSpec, &temp, nullptr);
  // Still unused after both creations, which shows that neither kept descriptor 0.
  bool zeroFree = ::fcntl(0, F_GETFD) < 0;
  ::dup2(savedStdin, 0);
  ::close(savedStdin);
  EXPECT_EQ(created, FM_OK);
  EXPECT_GT(handle, 0);
  EXPECT_EQ(tempCreated, FM_OK);
  EXPECT_GT(temp, 0);
  EXPECT_TRUE(zeroFree);
  EXPECT_EQ(FM_Close(handle), FM_OK);
  EXPECT_EQ(FM_Close(temp), FM_OK);
}

// A FIFO without a writer does not block the open.
TEST_F(FMFile, OpeningAFifoDoesNotBlock) {
  // A FIFO with no writer: if FM_Open waited for a writer, this test would never finish.
  std::string path = scratch_.at("pipe");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  FM_FILESPEC spec = specOf(path);
  int handle = -1;
  EXPECT_EQ(FM_Open(&spec, FM_MODE_READ, &handle), FM_OK);
  EXPECT_EQ(FM_Close(handle), FM_OK);
}

// Each FM function that creates, writes or renames answers FM_ERROR when the disk fails it;
// a failed creation also tells the user, a failed rename leaves both names as they were.
TEST_F(FMFile, DiskFailuresGiveErrorStatus) {
  // Each of three errno values is injected in turn into an open, a write and a rename, and the
  // affected FM call is expected to fail.
  const std::string path = scratch_.at("data.bin");
  const std::string moved = scratch_.at("moved.bin");
  const FM_FILESPEC spec = specOf(path);
  const FM_FILESPEC target = specOf(moved);
  for (int error : {ENOSPC, EIO, EACCES}) {
    SCOPED_TRACE(error);
    // Removed so that FM_Create has to create the file and reaches the failing open.
    std::filesystem::remove(path);
    boxes_->reset();
    int handle = 12345;
    {
      // The armed object lives only inside these braces, so the fault can affect only the call
      // made there.
      ArmedFault armed(Fault{FaultOperation::open, 1, error});
      EXPECT_EQ(FM_Create(&spec, FM_MODE_READWRITE, &handle), FM_ERROR);
    }
    EXPECT_EQ(handle, -1);
    // A failed creation raises one box; the failed temporary file below raises a second.
    EXPECT_EQ(boxes_->calls().size(), 1u);
    // A copy, because FM_OpenTempFile writes into its record while spec stays const.
    FM_FILESPEC temp = spec;
    {
      ArmedFault armed(Fault{FaultOperation::open, 1, error});
      EXPECT_EQ(FM_OpenTempFile(&temp, &handle, "TMP"), FM_ERROR);
    }
    EXPECT_EQ(boxes_->calls().size(), 2u);

    // Made outside any armed block, so this creation is expected to succeed.
    ASSERT_EQ(FM_Create(&spec, FM_MODE_READWRITE, &handle), FM_OK);
    char bytes[64] = {};
    {
      ArmedFault armed(Fault{FaultOperation::write, 1, error});
      EXPECT_EQ(FM_Write(handle, bytes, sizeof bytes), FM_ERROR);
    }
    {
      ArmedFault armed(Fault{FaultOperation::write, 1, error});
      EXPECT_EQ(FM_SeekAndWrite(handle, 0, 0, bytes, sizeof bytes), FM_ERROR);
    }
    // Once the fault's block has ended, the same write succeeds.
    EXPECT_EQ(FM_Write(handle, bytes, sizeof bytes), FM_OK);
    EXPECT_EQ(FM_Close(handle), FM_OK);
    {
      ArmedFault armed(Fault{FaultOperation::rename, 1, error});
      EXPECT_EQ(FM_Rename(&spec, &target), FM_ERROR);
    }
    // The failed rename leaves the file under its old name and creates nothing under the new one.
    EXPECT_TRUE(FileSystem::exists(path));
    EXPECT_FALSE(FileSystem::exists(moved));
  }
}

}  // namespace

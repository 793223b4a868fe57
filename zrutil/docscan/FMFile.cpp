// FM file functions: status codes over the platform's descriptor calls. Paths are taken from
// the fixed records without reading past them, and converted from UTF-16 to UTF-8.
#include "zrutil/docscan/FMFile.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "zrutil/core/ZRMessageBox.h"
#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/os/PosixFile.h"
#include "zrutil/platform/os/UniqueFd.h"

using zr::platform::FileSystem;
using zr::platform::PosixFile;
using zr::platform::UniqueFd;

namespace {

constexpr const char* kTempPrefix = "TORV";
constexpr const char* kTempFallbackDir = "/tmp";
constexpr unsigned kMessageBoxOk = 0;

// The record's path: up to its terminator, or the whole record when it has none.
std::u16string_view pathOf(const FM_FILESPEC& spec) {
  // find stops at the array's end when no terminator is present, so the view never reaches past
  // the record.
  const char16_t* end = std::find(spec.path, spec.path + FM_PATH_CAPACITY, u'\0');
  return std::u16string_view(spec.path, static_cast<size_t>(end - spec.path));
}

std::string nativePath(const FM_FILESPEC& spec) {
  return FileSystem::toNative(pathOf(spec));
}

short status(int err) {
  return err == 0 ? FM_OK : FM_ERROR;
}

// A file that could not be created: the user is told the system's text for `err` (OK button).
short createFailed(int err) {
  ZRMessageBox(PosixFile::errorText(err).c_str(), kMessageBoxOk);
  errno = err;  // the box may have changed it; callers that read errno see the cause
  return FM_ERROR;
}

}  // namespace

short FM_Open(const FM_FILESPEC* spec, char mode, int* handle) {
  if (!spec || !handle) return FM_ERROR;
  int fd = -1;
  // Opening without create first means an existing file is opened without ever reaching the
  // message box of the create path.
  if (PosixFile::open(nativePath(*spec), mode, false, fd) == 0) {
    *handle = fd;
    return FM_OK;
  }
  *handle = -1;
  // Read mode never creates a file; the write modes fall through to FM_Create, which may show a
  // message box.
  if (mode == FM_MODE_READ) return FM_ERROR;
  return FM_Create(spec, mode, handle);
}

short FM_Create(const FM_FILESPEC* spec, char mode, int* handle) {
  if (!spec || !handle) return FM_ERROR;
  int fd = -1;
  int err = PosixFile::open(nativePath(*spec), mode, true, fd);
  *handle = fd;
  if (err == 0) return FM_OK;
  return createFailed(err);
}

short FM_OpenTempFile(FM_FILESPEC* spec, int* handle, const char* prefix) {
  if (!spec || !handle) return FM_ERROR;
  *handle = -1;
  std::string name = prefix ? prefix : kTempPrefix;
  // A '/' would let the name reach into another folder, so the file could land outside `dir`.
  if (name.find('/') != std::string::npos) return FM_ERROR;
  std::string dir = FileSystem::environment("TMP");
  // An unset or empty $TMP, or one that names something other than a folder, falls back to /tmp.
  if (dir.empty() || !FileSystem::isDirectory(dir)) dir = kTempFallbackDir;

  std::string path;
  int fd = -1;
  int err = FileSystem::createUniqueFile(dir, name, "", path, fd);
  if (err != 0) return createFailed(err);
  std::u16string wide = FileSystem::fromNative(path);
  // The path needs one more unit for its terminator: 4096 units would fill the array, and an
  // embedded NUL would cut the path short when pathOf reads it back.
  if (wide.size() >= static_cast<size_t>(FM_PATH_CAPACITY) ||
      wide.find(u'\0') != std::u16string::npos) {
    err = ENAMETOOLONG;
  } else {
    err = PosixFile::avoidStandardInput(fd);
  }
  // The guard owns the descriptor from here, so it is closed on every path unless released to the
  // caller at the end.
  UniqueFd created(fd);
  if (err != 0) {
    // The descriptor is closed before the file is removed.
    created.reset();
    (void)FileSystem::removeFile(path);  // the first error is the one to report
    return createFailed(err);
  }
  std::copy(wide.begin(), wide.end(), spec->path);
  spec->path[wide.size()] = u'\0';
  *handle = created.release();
  return FM_OK;
}

short FM_Close(int& handle) {
  // 0 and negative handles count as no file, so descriptor 0 is never closed here; -1, for
  // example, gives FM_OK.
  if (handle < 1) return FM_OK;
  int err = PosixFile::close(handle);
  // EBADF means no descriptor was open under that number, so the handle is kept; after any other
  // result the descriptor is gone and the handle is cleared.
  if (err != EBADF) handle = -1;
  return status(err);
}

short FM_Read(int handle, void* buf, int len) {
  // These are rejected before the cast to size_t, where -1 would become a huge length.
  if (len < 0 || (!buf && len > 0)) return FM_ERROR;
  size_t done = 0;
  int err = PosixFile::readFully(handle, buf, static_cast<size_t>(len), done);
  // A short count fails even when no error was reported.
  return err == 0 && done == static_cast<size_t>(len) ? FM_OK : FM_ERROR;
}

short FM_Write(int handle, const void* buf, int len) {
  if (len < 0 || (!buf && len > 0)) return FM_ERROR;
  size_t done = 0;
  int err = PosixFile::writeFully(handle, buf, static_cast<size_t>(len), done);
  return err == 0 && done == static_cast<size_t>(len) ? FM_OK : FM_ERROR;
}

short FM_Seek(int handle, int origin, int64_t offset) {
  int64_t pos;
  return status(PosixFile::seek(handle, offset, origin, pos));
}

short FM_SeekAndRead(int handle, int64_t offset, int origin, void* buf, int len) {
  // The transfer runs only after a successful seek, so a failed seek never reads or writes at the
  // old position.
  if (FM_Seek(handle, origin, offset) != FM_OK) return FM_ERROR;
  return FM_Read(handle, buf, len);
}

short FM_SeekAndWrite(int handle, int64_t offset, int origin, const void* buf, int len) {
  if (FM_Seek(handle, origin, offset) != FM_OK) return FM_ERROR;
  return FM_Write(handle, buf, len);
}

short FM_Tell(int handle, int64_t* pos) {
  if (!pos) return FM_ERROR;
  // Origin 1 with offset 0 yields the current position without moving it.
  return PosixFile::seek(handle, 0, 1, *pos) == 0 ? FM_OK : FM_ERROR;
}

short FM_Delete(const FM_FILESPEC* spec) {
  if (!spec) return FM_ERROR;
  return status(FileSystem::removeFile(nativePath(*spec)));
}

short FM_Rename(const FM_FILESPEC* from, const FM_FILESPEC* to) {
  if (!from || !to) return FM_ERROR;
  return status(FileSystem::renamePath(nativePath(*from), nativePath(*to), false));
}

int FM_HandleValid(int handle) {
  return handle > 0 ? 1 : 0;
}

int FM_SpecValid(FM_FILESPEC spec) {
  return spec.path[0] != u'\0' ? 1 : 0;
}

void FM_ResetHandle(int& handle) {
  handle = -1;
}

void FM_ResetSpec(FM_FILESPEC& spec) {
  spec.path[0] = u'\0';
}

void FM_CopyFileSpec(const FM_FILESPEC* from, FM_FILESPEC* to) {
  if (!from || !to || from == to) return;
  size_t n = pathOf(*from).size();
  // A 10-unit path copies 11 units including its terminator; an unterminated path (n = 4096)
  // copies exactly 4096, never beyond `to`'s array.
  size_t units = n < static_cast<size_t>(FM_PATH_CAPACITY) ? n + 1 : n;
  std::copy(from->path, from->path + units, to->path);
}

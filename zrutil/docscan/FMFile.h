// FM file functions: a plain, stateless file layer over descriptors with wide (UTF-16) paths,
// 64-bit positions and the status codes FM_OK (10) and FM_ERROR (-50).
//
//   FM_FILESPEC spec{};  std::u16string_view name = u"/srv/job.dat";
//   std::copy(name.begin(), name.end(), spec.path);
//   int fd;  if (FM_Open(&spec, FM_MODE_READWRITE, &fd) == FM_OK) FM_Close(fd);
#pragma once
/// \file
/// \ingroup layer_docscan

#include <cstdint>

#include "zrutil/platform/base/ZRExport.h"

/// Success and failure codes of the FM_ functions.
constexpr short FM_OK = 10;
/// The failure code of the FM_ functions; the system's error is not kept.
constexpr short FM_ERROR = -50;

/// Open modes: the access of the descriptor.
constexpr char FM_MODE_READ = 0;
/// Open mode: writing only.
constexpr char FM_MODE_WRITE = 1;
/// Open mode: reading and writing.
constexpr char FM_MODE_READWRITE = 2;

/// Code units in an FM_FILESPEC path, terminator included: room for any path the system takes.
constexpr int FM_PATH_CAPACITY = 4096;

/// One file path in UTF-16, NUL-terminated; empty (invalid) when its first unit is 0. Paths are
/// read up to the terminator or the record's end, whichever comes first, and converted to the
/// file system's UTF-8.
/// \ingroup layer_docscan
struct FM_FILESPEC {
  /// The path's UTF-16 code units, NUL-terminated unless it fills the whole array.
  char16_t path[FM_PATH_CAPACITY];
};

/// Opens the file with `mode` (0 read, 1 write, 2 read and write). A file that cannot be opened
/// gives FM_ERROR for mode 0; for other modes the result of FM_Create with the same mode
/// (which creates a missing file and tells the user when it fails). `*handle` is the
/// descriptor, -1 on failure. Null arguments give FM_ERROR.
ZR_API short FM_Open(const FM_FILESPEC* spec, char mode, int* handle);
/// Opens the file with `mode`, creating it (mode 0666 less the umask) when missing; an existing
/// file keeps its contents. On failure a message box (OK button) shows the system's text for
/// the error, `*handle` is -1 and the result FM_ERROR.
ZR_API short FM_Create(const FM_FILESPEC* spec, char mode, int* handle);
/// Creates and opens (read and write) a new empty file named `prefix` ("TORV" when null)
/// followed by a unique number, in $TMP when it names a folder, else /tmp. The name is made and
/// the file created exclusively (mode 0600) in one step, so no other user can take the name
/// in between. The full name goes to `spec`. FM_ERROR when the prefix holds a '/' (no name is
/// made), or when no file could be made or the name does not fit in `spec` (no file is left
/// behind): these tell the user as FM_Create does, in a message box (OK button) with the
/// system's text for the error.
ZR_API short FM_OpenTempFile(FM_FILESPEC* spec, int* handle, const char* prefix);
/// A handle below 1: FM_OK and nothing else. Otherwise closes it and sets it to -1; FM_ERROR
/// with the handle unchanged when it was not an open descriptor. A close that reports a late
/// write error gives FM_ERROR too, but the descriptor is released all the same, so the handle
/// becomes -1 (closing its number again could close another file).
ZR_API short FM_Close(int& handle);
/// FM_OK only when exactly `len` bytes were read (a read that meets the end of the file gives
/// FM_ERROR, the bytes read stay in `buf` and the position moves past them).
ZR_API short FM_Read(int handle, void* buf, int len);
/// FM_OK only when exactly `len` bytes were written.
ZR_API short FM_Write(int handle, const void* buf, int len);
/// Moves to `offset` from `origin` (0 start, 1 current position, 2 end).
ZR_API short FM_Seek(int handle, int origin, int64_t offset);
/// FM_Seek, then FM_Read.
ZR_API short FM_SeekAndRead(int handle, int64_t offset, int origin, void* buf, int len);
/// FM_Seek, then FM_Write.
ZR_API short FM_SeekAndWrite(int handle, int64_t offset, int origin, const void* buf, int len);
/// Stores the position from the start in `*pos` (-1 on failure).
ZR_API short FM_Tell(int handle, int64_t* pos);
/// Deletes the file (not a folder).
ZR_API short FM_Delete(const FM_FILESPEC* spec);
/// Renames or moves the file (or folder) `from` to `to`; an existing `to` is not replaced.
ZR_API short FM_Rename(const FM_FILESPEC* from, const FM_FILESPEC* to);
/// 1 when `handle` is greater than 0, else 0.
ZR_API int FM_HandleValid(int handle);
/// 1 when the path is not empty, else 0.
ZR_API int FM_SpecValid(FM_FILESPEC spec);
/// Sets the handle to -1 (no file).
ZR_API void FM_ResetHandle(int& handle);
/// Empties the path.
ZR_API void FM_ResetSpec(FM_FILESPEC& spec);
/// Copies the path of `from` into `to`, up to and including its terminator (an unterminated
/// path fills the whole record). Nothing happens when either is null.
ZR_API void FM_CopyFileSpec(const FM_FILESPEC* from, FM_FILESPEC* to);

// CFile: the framework's file object over a POSIX descriptor, with the framework's open flags,
// share modes among the processes that use this library, and status queries.
//
//   CFile f;
//   CFileException err;
//   if (!f.Open(u"/tmp/a.bin", CFile::modeCreate | CFile::modeWrite, &err)) report(err);
//   f.Write("abc", 3);   // raises CFileException* on failure
#pragma once
/// \file
/// \ingroup layer_platform

#include <cstdint>

#include "zrutil/platform/win/CFileException.h"
#include "zrutil/platform/win/CFileStatus.h"
#include "zrutil/platform/win/CObject.h"
#include "zrutil/platform/win/CString.h"

/// A file opened by path over a POSIX descriptor, with the framework's open flags and share
/// modes, unbuffered reads and writes, and status queries. Open reports failure through its
/// result (and an optional CFileException); every other operation raises CFileException* (a
/// handle that is not open gives invalidFile). One object is not for use by several threads at
/// once.
///
/// Share modes are kept with open-file-description locks (fcntl F_OFD_*) on bytes near offset
/// 2^62, far beyond any real data: each handle holds shared locks that say what it does (reads,
/// writes) and what it denies (reading, writing); an opener tests the bytes it conflicts with
/// and takes its own while holding an exclusive flock() "gate", so the test and the taking are
/// one step. These locks are advisory: they hold back only the handles of this library (in this
/// and other processes); other programs can read and write the file regardless. A handle opened
/// for writing alone uses a read-write descriptor so that it can hold its locks; when the file
/// may be written but not read, it opens write-only and cannot announce itself to others. On a
/// file system without these locks the share modes are not enforced.
/// \ingroup layer_platform
class ZR_API CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  /// The flags of Open, combined with `|`: one access mode, one share mode and any options.
  enum OpenFlags : unsigned {
    modeRead = 0x0000,        ///< read only (the default access)
    modeWrite = 0x0001,       ///< write only: Read raises accessDenied
    modeReadWrite = 0x0002,   ///< read and write
    shareCompat = 0x0000,     ///< no share mode given: treated as shareExclusive
    shareExclusive = 0x0010,  ///< deny other handles both reading and writing
    shareDenyWrite = 0x0020,  ///< deny other handles writing
    shareDenyRead = 0x0030,   ///< deny other handles reading
    shareDenyNone = 0x0040,   ///< deny nothing
    modeNoInherit = 0x0080,   ///< not inherited by child processes (every handle is close-on-exec)
    modeCreate = 0x1000,      ///< create the file when missing, else truncate it to 0 bytes
    modeNoTruncate = 0x2000,  ///< with modeCreate: keep an existing file's contents
    typeText = 0x4000,        ///< text mode (CStdioFile; the default there); no effect on CFile
    typeBinary = 0x8000,      ///< binary mode (CStdioFile); no effect on CFile
  };
  /// Origins of Seek.
  enum SeekPosition : unsigned {
    begin = 0,    ///< from the start of the file
    current = 1,  ///< from the current position
    end = 2       ///< from the end of the file
  };
  /// The value of m_hFile while no file is open.
  static constexpr int hFileNull = -1;

  /// A handle with no file open.
  CFile();
  /// Closes the file, if open, ignoring errors (call Close() to learn them).
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  /// Opens `path` with the framework's flags. On failure returns false, fills `error` when given
  /// (cause, errno, file name) and never throws. Share values other than the four named ones
  /// (compat 0 included) deny both reading and writing. A conflict with another handle's share
  /// mode fails with CFileException::sharingViolation (OS error EBUSY). Truncation (modeCreate
  /// without modeNoTruncate) happens only after the share test passed. Directories are refused
  /// (accessDenied). A file already open in this object is closed first, ignoring errors; the
  /// path is made absolute (GetFilePath).
  virtual bool Open(const char16_t* path, unsigned flags, CFileException* error = nullptr);

  /// Reads up to `count` bytes into `buffer` at the position and returns how many were read;
  /// fewer only at the end of the file (0 there). A handle opened modeWrite raises
  /// accessDenied; a read error raises with its errno.
  virtual unsigned Read(void* buffer, unsigned count);
  /// Writes all `count` bytes at the position, or raises: accessDenied on a handle opened
  /// modeRead, diskFull when space runs out, else the error's cause.
  virtual void Write(const void* buffer, unsigned count);
  /// Moves to `offset` bytes from `from` (a SeekPosition) and returns the new position in bytes
  /// from the start. A position past the end is allowed (a later write fills the gap with
  /// zeros); a negative one raises badSeek, an unknown origin genericException (EINVAL).
  virtual uint64_t Seek(int64_t offset, unsigned from);
  /// Moves to the end of the file and returns the file's length.
  uint64_t SeekToEnd() { return Seek(0, end); }
  /// Moves to the start of the file.
  void SeekToBegin() { Seek(0, begin); }
  /// The file's size in bytes.
  virtual uint64_t GetLength() const;
  /// The position in bytes from the start of the file.
  virtual uint64_t GetPosition() const;
  /// Cuts or extends (with zeros) the file to `length` bytes; the position does not move.
  virtual void SetLength(uint64_t length);
  /// Forces written data to the storage device (fdatasync). Nothing when no file is open; a
  /// file that cannot be synchronised (a pipe, a device) is not an error.
  virtual void Flush();
  /// Closes the handle (releasing its share locks); raises when the system reports a failure,
  /// after which the handle is closed all the same. Nothing when no file is open.
  virtual void Close();
  /// Closes the handle, ignoring any failure.
  virtual void Abort();

  /// The name of the file last opened (the last path component); empty before any Open.
  virtual CString GetFileName() const;
  /// The absolute path the file was last opened with; empty before any Open.
  virtual CString GetFilePath() const;

  /// True while a file is open.
  bool IsOpen() const { return m_hFile != hFileNull; }

  /// Times, size, attributes and absolute path of `path` (relative to the working directory);
  /// a symbolic link is followed. False when the path cannot be made absolute within 260
  /// characters or does not exist; never raises.
  static bool GetStatus(const char16_t* path, CFileStatus& status);
  /// Applies the modification and access times (where not 0) and the read-only attribute (set:
  /// every write permission is removed; cleared: the owner may write again). A file whose
  /// attributes cannot be read or changed raises CFileException*; when the times cannot be set
  /// the call ends quietly, possibly before the attribute was applied.
  static void SetStatus(const char16_t* path, const CFileStatus& status);

  /// The POSIX descriptor, owned by this object; hFileNull while no file is open.
  int m_hFile;

 protected:
  /// Raises the file exception for `error` (an errno value) naming this file.
  [[noreturn]] void throwErrno(int error) const;

  /// The flags the open file was opened with (the OpenFlags values).
  unsigned m_openFlags = 0;
  CString m_strFileName;  ///< absolute path
};

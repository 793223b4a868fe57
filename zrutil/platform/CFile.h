// CFile: the framework's file object over a POSIX descriptor, with the framework's open flags,
// share modes among the processes that use this library, and status queries.
//
//   CFile f;
//   CFileException err;
//   if (!f.Open(u"/tmp/a.bin", CFile::modeCreate | CFile::modeWrite, &err)) report(err);
//   f.Write("abc", 3);   // raises CFileException* on failure
#pragma once

#include <cstdint>

#include "zrutil/platform/CFileException.h"
#include "zrutil/platform/CFileStatus.h"
#include "zrutil/platform/CObject.h"
#include "zrutil/platform/CString.h"

// Share modes are kept with open-file-description locks (fcntl F_OFD_*) on bytes near offset
// 2^62, far beyond any real data: each handle holds shared locks that say what it does (reads,
// writes) and what it denies (reading, writing); an opener tests the bytes it conflicts with
// and takes its own while holding an exclusive flock() "gate", so the test and the taking are
// one step. These locks are advisory: they hold back only the handles of this library (in this
// and other processes); other programs can read and write the file regardless. A handle opened
// for writing alone uses a read-write descriptor so that it can hold its locks; when the file
// may be written but not read, it opens write-only and cannot announce itself to others.
class ZR_API CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags : unsigned {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition : unsigned { begin = 0, current = 1, end = 2 };
  static constexpr int hFileNull = -1;

  CFile();
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  /// Opens `path` with the framework's flags. On failure returns false, fills `error` when given
  /// (cause, errno, file name) and never throws. Share values other than the four named ones
  /// (compat 0 included) deny both reading and writing. A conflict with another handle's share
  /// mode fails with CFileException::sharingViolation. Truncation (modeCreate without
  /// modeNoTruncate) happens only after the share test passed. Directories are refused.
  virtual bool Open(const char16_t* path, unsigned flags, CFileException* error = nullptr);

  /// Reads up to `count` bytes; fewer only at the end of the file.
  virtual unsigned Read(void* buffer, unsigned count);
  /// Writes all `count` bytes.
  virtual void Write(const void* buffer, unsigned count);
  /// Moves to `offset` from begin, current or end; returns the new position.
  virtual uint64_t Seek(int64_t offset, unsigned from);
  uint64_t SeekToEnd() { return Seek(0, end); }
  void SeekToBegin() { Seek(0, begin); }
  virtual uint64_t GetLength() const;
  virtual uint64_t GetPosition() const;
  virtual void SetLength(uint64_t length);
  /// Forces written data to the storage device.
  virtual void Flush();
  /// Closes the handle (releasing its share locks); raises when the system reports a failure.
  virtual void Close();
  /// Closes the handle, ignoring any failure.
  virtual void Abort();

  /// The name of the open file (the last path component).
  virtual CString GetFileName() const;
  /// The absolute path the file was opened with.
  virtual CString GetFilePath() const;

  bool IsOpen() const { return m_hFile != hFileNull; }

  /// Times, size, attributes and absolute path of `path`. False when the path cannot be made
  /// absolute within 260 characters or does not exist.
  static bool GetStatus(const char16_t* path, CFileStatus& status);
  /// Applies the modification and access times (where not 0) and the read-only attribute. A
  /// file whose attributes cannot be read raises CFileException*.
  static void SetStatus(const char16_t* path, const CFileStatus& status);

  int m_hFile;

 protected:
  /// Raises the file exception for `error` (an errno value) naming this file.
  [[noreturn]] void throwErrno(int error) const;

  unsigned m_openFlags = 0;
  CString m_strFileName;  ///< absolute path
};

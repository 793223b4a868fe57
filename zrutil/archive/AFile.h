// AFile: the library's file handle: an owned platform file object (CFile) with the library's
// own open flags, the absolute path recorded at open time, writes that report failure as 0, and
// static helpers that delete, unprotect and inspect files on disk.
//
//   AFile f;
//   AFileException err;
//   if (f.Open(u"/tmp/job.dat", AFile::fileCreate | AFile::fileWrite, &err)) f.Write("abc", 3);
//   AFile::RecursiveDelete(tree);   // never walks into a symbolic link
#pragma once
/// \file
/// \ingroup layer_archive

#include <cstdint>

#include "zrutil/archive/AFilePath.h"
#include "zrutil/core/AFileException.h"
#include "zrutil/core/AString.h"
#include "zrutil/platform/win/CFile.h"
#include "zrutil/platform/win/CFileStatus.h"
#include "zrutil/platform/win/CObject.h"

/// The library's file handle: owns a platform file object (CFile) opened with the library's own
/// flags and records the absolute path at open time. Open and Write report failure through their
/// result (Open also in an optional AFileException); Read and the other platform calls throw
/// CFileException*. The destructor closes an open file, ignoring errors. Not synchronised.
/// \ingroup layer_archive
class ZR_API AFile : public CObject {
  DECLARE_DYNAMIC(AFile)
 public:
  /// Open flags (bits combine). fileCreate and fileAppend imply fileWrite.
  enum OpenFlags : unsigned {
    fileRead = 0x0001,
    fileWrite = 0x0002,
    fileReadWrite = 0x0003,
    fileCreate = 0x0100,  ///< create the file, or truncate an existing one
    fileAppend = 0x0200,  ///< open an existing file without truncating, positioned at its end
    fileShareExclusive = 0x0400,
    fileShareDenyWrite = 0x0800,
    fileShareDenyRead = 0x1000,
    fileShareDenyNone = 0x2000,
  };
  /// What a file holds; informational only (AStdioFile::Open accepts it and changes nothing).
  enum EFileKind { eFileKindUnknown = 0, eFileKindBinary = 1, eFileKindText = 2 };

  /// A closed file; the platform object is made by the first Open.
  AFile();
  /// Opens with Open(path, flags); a failure throws a new AFileException* with cause
  /// genericException, OS error -1 and no file name.
  AFile(const char16_t* path, unsigned flags);
  ~AFile() override;
  AFile(const AFile&) = delete;
  AFile& operator=(const AFile&) = delete;

  /// The platform mode (CFile flags) for the library's open flags. Access: read and write give
  /// modeReadWrite, write alone modeWrite, else modeRead; fileCreate adds modeCreate;
  /// modeNoTruncate comes with fileAppend or when not writing. Share flags given are combined by
  /// what they deny (exclusive, or deny-read with deny-write, gives shareExclusive); with none,
  /// writing is exclusive, plain fileRead shares with everybody, anything else denies writing.
  static unsigned TranslateOpenFlags(unsigned flags);

  /// Opens `path` (closing an open file first). Returns 0 and fills `error` (when given) on
  /// failure; never throws. fileAppend positions at the end. On success the absolute path is
  /// recorded.
  virtual int Open(const char16_t* path, unsigned flags, AFileException* error = nullptr);
  /// Open(path's characters, flags, error).
  int Open(const AString& path, unsigned flags, AFileException* error = nullptr);
  /// Opens the path's full form.
  int Open(const AFilePath& path, unsigned flags, AFileException* error = nullptr);
  /// Non-zero when open and a platform object exists.
  int IsOpen() const { return m_bOpen && m_pFile; }

  /// Bytes read; platform failures raise CFileException*.
  virtual unsigned Read(void* buffer, unsigned count);
  /// `count` on success, 0 when the platform write raised (the exception is consumed).
  virtual unsigned Write(const void* buffer, unsigned count);
  /// Writes the UTF-8 form of the whole 0-terminated `text`; `count` does not limit it.
  /// Returns what Write(const void*, ...) returns for those bytes.
  unsigned Write(const char16_t* text, unsigned count);
  /// `from`: 0 begin, 1 current, 2 end; returns the new position. Any other `from` returns 0
  /// and does not move.
  virtual uint64_t Seek(int64_t offset, unsigned from);
  /// Seek(0, 0). Virtual, as each of these is: a derived file's override is called through an
  /// AFile pointer or reference too.
  virtual uint64_t SeekToBegin() { return Seek(0, 0); }
  /// Seek(0, 2); returns the length.
  virtual uint64_t SeekToEnd() { return Seek(0, 2); }
  /// 0 when not open or without a platform object.
  virtual uint64_t GetLength() const;
  /// The current position in bytes; CFileException* (invalidFile) without a platform object.
  virtual uint64_t GetPosition() const;
  /// Cuts or extends the file to `length` bytes; platform failures raise CFileException*.
  virtual void SetLength(uint64_t length);
  /// Writes buffered data to the file; platform failures raise CFileException*.
  virtual void Flush();
  /// The platform close when open (it may raise); the file counts as closed either way.
  virtual void Close();
  /// Closes ignoring errors.
  virtual void Abort();

  /// The platform file name (last component).
  virtual AString GetName() const;
  /// The platform's full path; the recorded path's full form when there is no platform object,
  /// it knows no path (never opened) or its query raises.
  virtual AString GetPath() const;
  /// GetPath() as a path.
  AFilePath GetFilePath() const { return AFilePath(GetPath()); }
  /// The platform object, still owned by this file; null while there is none (a plain AFile
  /// makes it in its first Open).
  operator CFile*() const { return m_pFile; }

  /// Deletes a file (or a symbolic link, never its target). With `makeAccessible`, the
  /// read-only attribute of a file that is not a link is cleared first. Non-zero on success.
  static int DeleteFileW(const AFilePath& path, int makeAccessible);
  /// Clears the read-only attribute (gives the owner write permission). 0 when the path does
  /// not exist, else 1.
  static int MakeFileAccessable(const AFilePath& path);
  /// Deletes a file, or a directory with everything in it. Symbolic links are deleted as
  /// links: a link to a directory is never walked into, also when a folder of the tree is
  /// swapped for one while the delete runs. Directories the owner may not write are made
  /// writable first. Returns the result of removing `path` itself (0 when missing).
  static int RecursiveDelete(AFilePath& path);
  /// 0 for a null path or one of 260 or more characters; else CFile::GetStatus.
  static int GetStatus(const char16_t* path, CFileStatus& status);
  /// CFile::SetStatus: times (where not 0) and the read-only attribute; raises CFileException*
  /// when the file's attributes cannot be read.
  static void SetStatus(const char16_t* path, const CFileStatus& status);

 protected:
  /// The platform object or a raised CFileException* (invalidFile) when there is none.
  CFile& platform() const;
  /// Open's first step: closes an open file, ignoring errors, and clears the open flag.
  void closeForReopen();
  /// Opens the existing platform object with `mode`; with fileAppend in `flags`, positions at
  /// the end. False (the error record filled) when the platform open fails.
  bool openPlatform(const char16_t* path, unsigned mode, unsigned flags, AFileException* error);

  /// The platform object, owned (deleted with this file); null while there is none.
  CFile* m_pFile = nullptr;
  /// Non-zero while the file is open.
  int m_bOpen = 0;
  /// The absolute path recorded by the last successful Open.
  AFilePath m_path;
};

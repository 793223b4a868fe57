// COleStreamFile: the framework's file object over a stream of a compound document (IStream),
// so that AStreamFile and archives read and write streams like files.
//
//   COleStreamFile f;
//   CFileException err;
//   if (f.OpenStream(storage, u"Contents", CFile::modeRead | CFile::shareExclusive, &err)) ...
#pragma once
/// \file
/// \ingroup layer_platform

#include "zrutil/platform/win/CFile.h"
#include "zrutil/platform/win/IStorage.h"
#include "zrutil/platform/win/IStream.h"

/// A CFile over one stream of a compound document (IStream), holding one reference to it.
/// The stream comes from CreateStream/OpenStream on a storage or from Attach. Those two report
/// failure through their result; the file operations raise CFileException* for a failing
/// status (the cause as CauseOf gives it; as OS error the Windows error the status carries,
/// else the status itself; no file name) and invalidFile when no stream is attached. One
/// object is not for use by several threads at once.
/// \ingroup layer_platform
class ZR_API COleStreamFile : public CFile {
  DECLARE_DYNAMIC(COleStreamFile)
 public:
  /// Takes over the caller's reference to `stream` (may be null).
  explicit COleStreamFile(IStream* stream = nullptr);
  /// Releases the attached stream's reference.
  ~COleStreamFile() override;

  /// Creates / opens the named stream in `storage` with CFile flags (access, share and
  /// modeCreate have the same values as the storage mode flags). On failure returns false and
  /// fills `error` (cause from the status value, OS error = the status value, file name = the
  /// stream name). An attached stream is released first.
  bool CreateStream(IStorage* storage, const char16_t* name, unsigned flags,
                    CFileException* error = nullptr);
  /// Opens the existing stream `name` of `storage` with the access and share bits of `flags`;
  /// otherwise as CreateStream (a missing stream fails with fileNotFound).
  bool OpenStream(IStorage* storage, const char16_t* name, unsigned flags,
                  CFileException* error = nullptr);
  /// Takes over the caller's reference; an attached stream is released first.
  void Attach(IStream* stream);
  /// Hands the stream and its reference back to the caller.
  IStream* Detach();
  /// The attached stream (null when none); no reference is added for the caller.
  IStream* GetStream() const { return m_lpStream; }

  /// Streams have no path: refused (false; `error`, when given, says genericException).
  bool Open(const char16_t* path, unsigned flags, CFileException* error = nullptr) override;
  /// Reads up to `count` bytes at the stream's position and returns how many; fewer only at
  /// the end of the stream. A stream opened for writing only raises accessDenied.
  unsigned Read(void* buffer, unsigned count) override;
  /// Writes `count` bytes at the stream's position, growing it; accessDenied on a stream
  /// opened for reading, diskFull past the stream size limit (4 GiB - 1 bytes).
  void Write(const void* buffer, unsigned count) override;
  /// Moves to `offset` bytes from `from` (CFile's origins) and returns the new position; a
  /// position before the start raises genericException.
  uint64_t Seek(int64_t offset, unsigned from) override;
  /// The stream's size in bytes.
  uint64_t GetLength() const override;
  /// The stream's position in bytes from its start.
  uint64_t GetPosition() const override;
  /// Cuts or extends (with zeros) the stream to `length` bytes.
  void SetLength(uint64_t length) override;
  /// Commits the stream into its document; nothing when no stream is attached. The document
  /// reaches the disk only when its storage is committed or released.
  void Flush() override;
  /// Releases the stream; never raises.
  void Close() override;
  /// The same as Close().
  void Abort() override { Close(); }
  /// Empty: a stream file has no name.
  CString GetFileName() const override { return CString(); }
  /// Empty: a stream file has no path.
  CString GetFilePath() const override { return CString(); }

  /// The file-exception cause for a storage status value (as AfxThrowOleFileException maps it).
  static int CauseOf(HRESULT hr);

 private:
  IStream& stream() const;
  IStream* m_lpStream;
};

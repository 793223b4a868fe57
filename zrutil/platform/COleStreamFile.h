// COleStreamFile: the framework's file object over a stream of a compound document (IStream),
// so that AStreamFile and archives read and write streams like files.
//
//   COleStreamFile f;
//   CFileException err;
//   if (f.OpenStream(storage, u"Contents", CFile::modeRead | CFile::shareExclusive, &err)) ...
#pragma once

#include "zrutil/platform/CFile.h"
#include "zrutil/platform/IStorage.h"
#include "zrutil/platform/IStream.h"

class ZR_API COleStreamFile : public CFile {
  DECLARE_DYNAMIC(COleStreamFile)
 public:
  /// Takes over the caller's reference to `stream` (may be null).
  explicit COleStreamFile(IStream* stream = nullptr);
  ~COleStreamFile() override;

  /// Creates / opens the named stream in `storage` with CFile flags (access, share and
  /// modeCreate have the same values as the storage mode flags). On failure returns false and
  /// fills `error` (cause from the status value, OS error = the status value, file name = the
  /// stream name). An attached stream is released first.
  bool CreateStream(IStorage* storage, const char16_t* name, unsigned flags,
                    CFileException* error = nullptr);
  bool OpenStream(IStorage* storage, const char16_t* name, unsigned flags,
                  CFileException* error = nullptr);
  /// Takes over the caller's reference; an attached stream is released first.
  void Attach(IStream* stream);
  /// Hands the stream and its reference back to the caller.
  IStream* Detach();
  IStream* GetStream() const { return m_lpStream; }

  /// Streams have no path: refused.
  bool Open(const char16_t* path, unsigned flags, CFileException* error = nullptr) override;
  /// The stream operations; a failing status raises CFileException* (AfxThrowOleFileException).
  unsigned Read(void* buffer, unsigned count) override;
  void Write(const void* buffer, unsigned count) override;
  uint64_t Seek(int64_t offset, unsigned from) override;
  uint64_t GetLength() const override;
  uint64_t GetPosition() const override;
  void SetLength(uint64_t length) override;
  void Flush() override;
  /// Releases the stream.
  void Close() override;
  void Abort() override { Close(); }
  CString GetFileName() const override { return CString(); }
  CString GetFilePath() const override { return CString(); }

  /// The file-exception cause for a storage status value (as AfxThrowOleFileException maps it).
  static int CauseOf(HRESULT hr);

 private:
  IStream& stream() const;
  IStream* m_lpStream;
};

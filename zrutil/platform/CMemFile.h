// CMemFile: the framework's file in memory: a buffer that grows in whole steps of its grow size
// (by at least half its size each time), or a caller's buffer of fixed size (grow size 0),
// behind the CFile interface.
//
//   CMemFile mem;                 // grows in steps of 1024 bytes
//   mem.Write("abc", 3);
//   size_t n = mem.GetLength();   // 3
//   unsigned char* bytes = mem.Detach();   // the caller frees it with free()
#pragma once

#include <cstddef>

#include "zrutil/platform/CFile.h"

class ZR_API CMemFile : public CFile {
  DECLARE_DYNAMIC(CMemFile)
 public:
  /// An empty memory file whose buffer grows in steps of `growBytes`.
  explicit CMemFile(unsigned growBytes = 1024);
  /// A memory file over `buffer` of `size` bytes. With `growBytes` 0 its length is `size` and
  /// writing past the buffer raises CMemoryException*; otherwise it starts empty and the
  /// buffer is replaced by a larger malloc'd one when it grows (the caller's stays the caller's).
  CMemFile(unsigned char* buffer, size_t size, unsigned growBytes = 0);
  ~CMemFile() override;

  /// Replaces the content by `buffer` as the constructor above does; the old buffer is freed.
  void Attach(unsigned char* buffer, size_t size, unsigned growBytes = 0);
  /// Returns the buffer (null when empty) and leaves the file empty. A buffer the file
  /// allocated itself comes from malloc and now belongs to the caller (free() it).
  unsigned char* Detach();

  /// Memory files always count as open; Open is refused (the file has no path).
  bool Open(const char16_t* path, unsigned flags, CFileException* error = nullptr) override;
  unsigned Read(void* buffer, unsigned count) override;
  /// Writes at the position, growing the buffer; a gap before the position reads as zeros.
  void Write(const void* buffer, unsigned count) override;
  /// A position before the start raises CFileException* (badSeek); past the end is allowed.
  uint64_t Seek(int64_t offset, unsigned from) override;
  uint64_t GetLength() const override { return m_nFileSize; }
  uint64_t GetPosition() const override { return m_nPosition; }
  void SetLength(uint64_t length) override;
  void Flush() override {}
  /// Frees a buffer the file allocated and empties the file.
  void Close() override;
  void Abort() override { Close(); }
  CString GetFileName() const override { return CString(); }
  CString GetFilePath() const override { return CString(); }

  unsigned GetGrowBytes() const { return m_nGrowBytes; }
  /// The buffer's size in bytes (at least the length).
  size_t GetBufferSize() const { return m_nBufferSize; }

 private:
  void growTo(size_t newSize);
  void freeBuffer();

  unsigned m_nGrowBytes;
  size_t m_nPosition = 0;
  size_t m_nFileSize = 0;
  size_t m_nBufferSize = 0;
  unsigned char* m_lpBuffer = nullptr;
  bool m_bOwnsBuffer = true;
};

// CMemFile: the framework's file in memory: a buffer that grows in whole steps of its grow size
// (by at least half its size each time), or a caller's buffer of fixed size (grow size 0),
// behind the CFile interface.
//
//   CMemFile mem;                 // grows in steps of 1024 bytes
//   mem.Write("abc", 3);
//   size_t n = mem.GetLength();   // 3
//   unsigned char* bytes = mem.Detach();   // the caller frees it with free()
#pragma once
/// \file
/// \ingroup layer_platform

#include <cstddef>

#include "zrutil/platform/win/CFile.h"

/// A file held in a memory buffer, behind the CFile interface, usable as soon as it is made.
/// The buffer either belongs to the file (malloc'd, grown in whole steps of the grow size and
/// by at least half its size each time) or is a caller's buffer of fixed size (grow size 0).
/// Running out of memory, or out of a fixed buffer, raises CMemoryException*; a bad seek raises
/// CFileException*. One object is not for use by several threads at once.
/// \ingroup layer_platform
class ZR_API CMemFile : public CFile {
  DECLARE_DYNAMIC(CMemFile)
 public:
  /// An empty memory file whose buffer grows in steps of `growBytes` (0: it cannot grow, so
  /// any write raises CMemoryException*).
  explicit CMemFile(unsigned growBytes = 1024);
  /// A memory file over `buffer` of `size` bytes. With `growBytes` 0 its length is `size` and
  /// writing past the buffer raises CMemoryException*; otherwise it starts empty and the
  /// buffer is replaced by a larger malloc'd one when it grows (the caller's stays the caller's).
  CMemFile(unsigned char* buffer, size_t size, unsigned growBytes = 0);
  ~CMemFile() override;

  /// Replaces the content by `buffer` as the constructor above does, at position 0; the old
  /// buffer is freed when the file allocated it.
  void Attach(unsigned char* buffer, size_t size, unsigned growBytes = 0);
  /// Returns the buffer (null when empty) and leaves the file empty; ask GetLength() first, as
  /// the length is not kept. A buffer the file allocated itself comes from malloc and now
  /// belongs to the caller (free() it); an attached buffer is the caller's anyway.
  unsigned char* Detach();

  /// Memory files need no Open (though IsOpen() reports false: there is no descriptor). Open is
  /// refused, as the file has no path: false, with `error` (when given) set to
  /// genericException, EINVAL and `path`.
  bool Open(const char16_t* path, unsigned flags, CFileException* error = nullptr) override;
  /// Copies up to `count` bytes from the position into `buffer` and returns how many; 0 at or
  /// past the end. Never raises.
  unsigned Read(void* buffer, unsigned count) override;
  /// Writes at the position, growing the buffer; a gap before the position reads as zeros.
  /// A buffer that cannot grow (fixed, or memory exhausted) raises CMemoryException* and
  /// nothing is written.
  void Write(const void* buffer, unsigned count) override;
  /// A position before the start or an unknown origin raises CFileException* (badSeek); past
  /// the end is allowed. Returns the new position.
  uint64_t Seek(int64_t offset, unsigned from) override;
  /// The length of the content in bytes (not the buffer's size).
  uint64_t GetLength() const override { return m_nFileSize; }
  /// The position in bytes from the start.
  uint64_t GetPosition() const override { return m_nPosition; }
  /// Cuts the content or extends it with zeros; a position past the new end moves back to it.
  /// Growing beyond a buffer that cannot grow raises CMemoryException*.
  void SetLength(uint64_t length) override;
  /// Nothing to do: the data are in memory.
  void Flush() override {}
  /// Frees a buffer the file allocated and empties the file.
  void Close() override;
  /// The same as Close().
  void Abort() override { Close(); }
  /// Empty: a memory file has no name.
  CString GetFileName() const override { return CString(); }
  /// Empty: a memory file has no path.
  CString GetFilePath() const override { return CString(); }

  /// The grow step in bytes; 0 for a buffer of fixed size.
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

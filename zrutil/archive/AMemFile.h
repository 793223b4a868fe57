// AMemFile: the library's file in memory (an AFile over CMemFile), open from construction; the
// preference store and archives in memory write through it.
//
//   AMemFile mem;                       // grows in steps of 1024 bytes
//   mem.Write("abc", 3);
//   unsigned n;
//   unsigned char* bytes = mem.Detach(n);   // n == 3; the caller free()s the bytes
#pragma once
/// \file
/// \ingroup layer_archive

#include "zrutil/archive/AFile.h"
#include "zrutil/platform/win/CMemFile.h"

/// The library's file in memory: an AFile over a growable buffer or the caller's buffer, open
/// from construction and never by path. It frees a buffer it allocated itself (unless Detach
/// handed it out); the caller's buffer stays the caller's.
/// \ingroup layer_archive
class ZR_API AMemFile : public AFile {
  DECLARE_DYNAMIC(AMemFile)
 public:
  /// An empty memory file, open at once, growing in steps of `growBytes`.
  explicit AMemFile(unsigned growBytes = 1024);
  /// A memory file over the caller's buffer, open at once (see CMemFile: with `growBytes` 0
  /// its length is `size` and writing past it raises CMemoryException*).
  AMemFile(unsigned char* buffer, unsigned size, unsigned growBytes);

  /// AFile's other Open forms, which end in the override below.
  using AFile::Open;
  /// A memory file has no path: opening one is refused (returns 0, `error` filled with
  /// genericException and EINVAL) and leaves the content.
  int Open(const char16_t* path, unsigned flags, AFileException* error = nullptr) override;

  /// Replaces the content by the caller's buffer of fixed size (grow step 0).
  void Attach(unsigned char* buffer, unsigned size);
  /// Sets `length` to the current length and returns the buffer, which passes to the caller
  /// (free() it when the memory file allocated it). The memory file is left empty. Null when
  /// there is no platform object or nothing was ever written.
  unsigned char* Detach(unsigned& length);

  /// Empty: a memory file has no name or path.
  AString GetName() const override { return AString(); }
  /// Empty: a memory file has no path.
  AString GetPath() const override { return AString(); }

 private:
  CMemFile* mem() const { return static_cast<CMemFile*>(m_pFile); }
};

// CArchive: the framework's binary archive over a platform file: a buffer in front of the file,
// the load/store mode, raw block reads and writes, the count encoding and, on storing, the map
// that numbers the objects written. Data are little-endian on every platform. The archive owns
// its buffer and its position: formats built on it ask for the position, patch a length written
// earlier, learn the bytes left and peek into the buffer through the members below, the way a
// data stream sits on a device.
//
//   CArchive ar(&file, CArchive::store);
//   ar.WriteCount(3);          // 03 00
//   ar.Write("abc", 3);
//   ar.Flush();
#pragma once
/// \file
/// \ingroup layer_platform

#include <cstdint>
#include <memory>

#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/win/CArchiveException.h"
#include "zrutil/platform/win/CString.h"

class CFile;
class CObject;
/// A host application's document class. The library declares the name only, so that archives
/// can carry a typed pointer to the host's document; hosts define the class.
class AOSDocument;

/// A binary archive over a CFile: a buffer in front of the file, in one direction (storing or
/// loading), with raw block reads and writes, the count encoding, direct access to the buffer
/// for the formats built on it, and the numbering of objects written. The archive does not own
/// the file, which must stay open while the archive uses it. Misuse and damaged data raise
/// CArchiveException* (naming the file, unless said otherwise); the file's own failures raise
/// CFileException*. One archive is not for use by several threads at once.
/// \ingroup layer_platform
class ZR_API CArchive {
 public:
  /// Mode bits; store is the absence of load.
  enum Mode : unsigned {
    store = 0,             ///< the archive writes
    load = 1,              ///< the archive reads
    bNoFlushOnDelete = 2,  ///< the destructor does not flush what is still buffered
    bNoByteSwap = 4        ///< accepted and ignored: the archive never swaps bytes
  };

  /// An archive over `file` with a buffer of `bufSize` bytes (at least 64; 4,096 when not
  /// positive), the caller's `buf` when it is not null (it must hold that many bytes and
  /// outlive the archive; with `bufSize` from 1 to 63 it is not used). The logical position
  /// starts at the file's position (0 when the file cannot tell yet) and m_strFileName at its
  /// path. A buffer that cannot be allocated raises CMemoryException*.
  CArchive(CFile* file, unsigned mode, int bufSize = 4096, void* buf = nullptr);
  /// Flushes a storing archive unless bNoFlushOnDelete is set; errors of that flush are lost,
  /// so owners that care call Flush() themselves first.
  virtual ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  /// True for an archive that reads.
  bool IsLoading() const { return (m_nMode & load) != 0; }
  /// True for an archive that writes.
  bool IsStoring() const { return (m_nMode & load) == 0; }
  /// Always false: the stored form is little-endian, as the host is.
  bool IsByteSwapping() const { return false; }
  /// True when a loading archive has no unread bytes in its buffer.
  bool IsBufferEmpty() const { return m_lpBufCur == m_lpBufMax; }
  /// The file (not owned); null after Close or Abort.
  CFile* GetFile() const { return m_pFile; }

  /// Storing: writes the buffered bytes to the file. Loading: gives back the unread buffered
  /// bytes by moving the file position back to the logical position, and empties the buffer.
  /// Nothing without a file; the file's failures raise CFileException* (a storing buffer is
  /// emptied all the same, so its bytes are not written twice).
  void Flush();
  /// Flushes (storing) and detaches from the file, which stays open; the archive can no longer
  /// be used.
  void Close();
  /// Detaches from the file without writing anything: stored bytes still buffered are lost.
  void Abort();

  /// Makes at least `count` more bytes available in the buffer (`count` at most the buffer
  /// size, else genericException); raises endOfFile when the file has fewer, writeOnly on a
  /// storing archive and genericException without a file.
  void FillBuffer(unsigned count);
  /// Reads up to `count` bytes into `buf` and returns how many; fewer only at the end of the
  /// file (no exception there). Large reads bypass the buffer. writeOnly on a storing archive.
  unsigned Read(void* buf, unsigned count);
  /// Writes `count` bytes from `buf`; large writes bypass the buffer. readOnly on a loading
  /// archive, genericException without a file.
  void Write(const void* buf, unsigned count);

  /// Count encoding: below 0xFFFF two bytes; else 0xFFFF and four bytes when below
  /// 0xFFFFFFFF; else 0xFFFF, 0xFFFFFFFF and eight bytes. readOnly on a loading archive.
  void WriteCount(unsigned long long count);
  /// Reads a count in WriteCount's encoding. writeOnly on a storing archive, endOfFile when
  /// the data end inside it.
  unsigned long long ReadCount();
  /// The count encoding over any source of stored bytes: `next(T{})` returns the next
  /// little-endian T (uint16_t, uint32_t, uint64_t).
  template <class Next>
  static unsigned long long DecodeCount(Next&& next) {
    const uint16_t c16 = next(uint16_t{});
    if (c16 != 0xFFFFu) return c16;
    const uint32_t c32 = next(uint32_t{});
    if (c32 != 0xFFFFFFFFu) return c32;
    return next(uint64_t{});
  }

  // Position and buffer. ------------------------------------------------------------------

  /// The logical position: the file position corrected by what is still in the buffer.
  unsigned long long GetPosition() const {
    return m_nBufBase + static_cast<unsigned long long>(m_lpBufCur - m_lpBufStart);
  }
  /// Loading: moves the logical position to `pos`, within the buffer when it holds `pos`, else
  /// in the file. A position beyond the file's end raises endOfFile (without a file name):
  /// positions come from stored lengths, so such a one means damaged data.
  void SetPosition(unsigned long long pos);
  /// Loading: the bytes between the logical position and the end of the file; 0 past the end
  /// or without a file.
  unsigned long long GetBytesLeft() const;
  /// Loading: the unread bytes in the buffer (the file is not read).
  unsigned GetBufferedBytes() const { return static_cast<unsigned>(m_lpBufMax - m_lpBufCur); }
  /// Loading: the next `count` bytes when the buffer already holds them, else null; nothing is
  /// read from the file and the position does not move.
  const unsigned char* Peek(unsigned count) const {
    return GetBufferedBytes() >= count ? m_lpBufCur : nullptr;
  }
  /// Loading: passes over `count` bytes that Peek returned.
  void Consume(unsigned count) { m_lpBufCur += count; }
  /// Storing: room for the next `count` bytes in the buffer when they fit without a flush, else
  /// null. Commit(count) after filling them.
  unsigned char* Reserve(unsigned count) {
    return static_cast<unsigned>(m_lpBufMax - m_lpBufCur) >= count ? m_lpBufCur : nullptr;
  }
  /// Storing: takes the `count` bytes filled after Reserve.
  void Commit(unsigned count) { m_lpBufCur += count; }
  /// Storing: overwrites `size` bytes written before at logical position `pos` (a length
  /// patched once what it measures is written): in the buffer while they are still there,
  /// else in the file, which then returns to the current position.
  void PatchAt(unsigned long long pos, const void* data, unsigned size);
  /// The file's data were replaced under the archive (a stream attached, created or opened):
  /// gives back the buffer as Flush does and takes the file's position, or 0 when `fromFile` is
  /// false (the file has no data now).
  void SyncPosition(bool fromFile = true);

  /// Storing: gives `object` the next number (on first use null becomes 0 and the count 1); an
  /// object numbered before keeps its number. A full map raises badIndex (without a file name).
  void MapObject(const CObject* object);
  /// Raises badIndex (without a file name) when the object count has reached 0x3FFFFFFE.
  void CheckCount();

  /// The schema of the object being read; 0xFFFFFFFF when none.
  unsigned int GetObjectSchema() const { return m_nObjectSchema; }
  /// Sets what GetObjectSchema reports, for the object about to be read (0xFFFFFFFF: none).
  void SetObjectSchema(unsigned int schema) { m_nObjectSchema = schema; }

  /// The host's document: the library only points to it and never looks inside; null unless
  /// the host sets it.
  AOSDocument* m_pDocument = nullptr;
  /// The file name used in error reports.
  CString m_strFileName;

 protected:
  /// Numbers of the objects written so far; shared between archives that continue each
  /// other's numbering. Its contents are the archive's own (mapObjectNumber, setObjectNumber).
  struct StoreMap;

  /// Raises a CArchiveException with `cause` naming this archive's file.
  [[noreturn]] void throwCause(int cause) const;
  /// Raises a CArchiveException with `cause` and no file name.
  [[noreturn]] static void throwBare(int cause);

  /// The store map, created on first use.
  StoreMap& storeMap();
  /// The number of `object` in the store map; a new object gets the next number (badIndex when
  /// the map is full) and true is returned, an object numbered before false.
  bool mapObjectNumber(const CObject* object, uint32_t& number);
  /// Gives `object` the number `number` in the store map, replacing any it had; the next new
  /// object's number is unchanged.
  void setObjectNumber(const CObject* object, uint32_t number);

  /// Storing: copies `count` (<= 8) bytes into the buffer, flushing first when they do not fit.
  void putBytes(const void* data, unsigned count) {
    if (static_cast<unsigned>(m_lpBufMax - m_lpBufCur) < count) Flush();
    __builtin_memcpy(m_lpBufCur, data, count);
    m_lpBufCur += count;
  }
  /// Loading: copies `count` (<= 8) bytes out of the buffer, filling it first when needed.
  void getBytes(void* data, unsigned count) {
    if (static_cast<unsigned>(m_lpBufMax - m_lpBufCur) < count) FillBuffer(count);
    __builtin_memcpy(data, m_lpBufCur, count);
    m_lpBufCur += count;
  }

  /// The store map; null until first used (storeMap() makes it).
  std::shared_ptr<StoreMap> m_pStoreMap;

 private:
  unsigned m_nMode;
  CFile* m_pFile;
  unsigned char* m_lpBufStart = nullptr;
  unsigned char* m_lpBufCur = nullptr;
  unsigned char* m_lpBufMax = nullptr;
  int m_nBufSize;
  bool m_bUserBuf;
  unsigned int m_nObjectSchema = 0xFFFFFFFFu;
  /// File offset of the buffer's first byte. Storing: the file position; loading: the file
  /// position less the bytes buffered.
  unsigned long long m_nBufBase = 0;
};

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

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "zrutil/platform/CArchiveException.h"
#include "zrutil/platform/CString.h"
#include "zrutil/platform/ZRExport.h"

class CFile;
class CObject;
/// A host application's document class. The library declares the name only, so that archives
/// can carry a typed pointer to the host's document; hosts define the class.
class AOSDocument;

class ZR_API CArchive {
 public:
  /// Mode bits; store is the absence of load.
  enum Mode : unsigned { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  /// An archive over `file` with a buffer of `bufSize` bytes (at least 64; 4,096 when not
  /// positive), the caller's `buf` when it is not null (it must hold `bufSize` bytes and
  /// outlive the archive).
  CArchive(CFile* file, unsigned mode, int bufSize = 4096, void* buf = nullptr);
  /// Flushes a storing archive unless bNoFlushOnDelete is set; errors of that flush are lost,
  /// so owners that care call Flush() themselves first.
  virtual ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsLoading() const { return (m_nMode & load) != 0; }
  bool IsStoring() const { return (m_nMode & load) == 0; }
  bool IsByteSwapping() const { return false; }
  /// True when a loading archive has no unread bytes in its buffer.
  bool IsBufferEmpty() const { return m_lpBufCur == m_lpBufMax; }
  CFile* GetFile() const { return m_pFile; }

  /// Storing: writes the buffered bytes to the file. Loading: gives back the unread buffered
  /// bytes by moving the file position back to the logical position, and empties the buffer.
  void Flush();
  /// Flushes (storing) and detaches from the file; the archive can no longer be used.
  void Close();
  /// Detaches from the file without writing anything.
  void Abort();

  /// Makes at least `count` more bytes available in the buffer (`count` at most the buffer
  /// size); raises endOfFile when the file has fewer.
  void FillBuffer(unsigned count);
  /// Reads up to `count` bytes; fewer only at the end of the file. Large reads bypass the
  /// buffer.
  unsigned Read(void* buf, unsigned count);
  /// Writes `count` bytes; large writes bypass the buffer.
  void Write(const void* buf, unsigned count);

  /// Count encoding: below 0xFFFF two bytes; else 0xFFFF and four bytes when below
  /// 0xFFFFFFFF; else 0xFFFF, 0xFFFFFFFF and eight bytes.
  void WriteCount(unsigned long long count);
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

  /// Storing: gives `object` the next number (on first use null becomes 0 and the count 1).
  void MapObject(const CObject* object);
  /// Raises badIndex when the object count has reached 0x3FFFFFFE.
  void CheckCount();

  /// The schema of the object being read; 0xFFFFFFFF when none.
  unsigned int GetObjectSchema() const { return m_nObjectSchema; }
  void SetObjectSchema(unsigned int schema) { m_nObjectSchema = schema; }

  /// The host's document: the library only points to it and never looks inside; null unless
  /// the host sets it.
  AOSDocument* m_pDocument = nullptr;
  /// The file name used in error reports.
  CString m_strFileName;

 protected:
  /// Numbers of the objects written so far; shared between archives that continue each
  /// other's numbering.
  struct StoreMap {
    std::unordered_map<const CObject*, uint32_t> numbers;
    uint32_t count = 0;
  };

  /// Raises a CArchiveException with `cause` naming this archive's file.
  [[noreturn]] void throwCause(int cause) const;
  /// Raises a CArchiveException with `cause` and no file name.
  [[noreturn]] static void throwBare(int cause);

  /// The store map, created on first use.
  StoreMap& storeMap();
  /// The number of `object` in the store map; a new object gets the next number (badIndex when
  /// the map is full) and true is returned.
  bool mapObjectNumber(const CObject* object, uint32_t& number);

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

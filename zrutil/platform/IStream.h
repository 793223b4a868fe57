// IStream: a stream inside a structured-storage compound document (OLE2), with the status codes
// and mode flags the storage interfaces share. Reference-counted: AddRef / Release.
//
//   IStream* s = nullptr;
//   if (storage->OpenStream(u"Contents", STGM_READ | STGM_SHARE_EXCLUSIVE, &s) == S_OK) {
//     unsigned long got = 0;
//     s->Read(buf, sizeof buf, &got);
//     s->Release();
//   }
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "zrutil/platform/ZRExport.h"

/// 32-bit status value: 0 success, negative failure.
using HRESULT = int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
inline constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002u);
inline constexpr HRESULT STG_E_PATHNOTFOUND = static_cast<HRESULT>(0x80030003u);
inline constexpr HRESULT STG_E_TOOMANYOPENFILES = static_cast<HRESULT>(0x80030004u);
inline constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005u);
inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = static_cast<HRESULT>(0x80030008u);
inline constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);
inline constexpr HRESULT STG_E_WRITEFAULT = static_cast<HRESULT>(0x8003001Du);
inline constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001Eu);
inline constexpr HRESULT STG_E_SHAREVIOLATION = static_cast<HRESULT>(0x80030020u);
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = static_cast<HRESULT>(0x80030050u);
inline constexpr HRESULT STG_E_INVALIDPARAMETER = static_cast<HRESULT>(0x80030057u);
inline constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);
inline constexpr HRESULT STG_E_INVALIDHEADER = static_cast<HRESULT>(0x800300FBu);
inline constexpr HRESULT STG_E_INVALIDNAME = static_cast<HRESULT>(0x800300FCu);
inline constexpr HRESULT STG_E_UNKNOWN = static_cast<HRESULT>(0x800300FDu);
inline constexpr HRESULT STG_E_INVALIDFLAG = static_cast<HRESULT>(0x800300FFu);
inline constexpr HRESULT STG_E_REVERTED = static_cast<HRESULT>(0x80030102u);
inline constexpr HRESULT STG_E_DOCFILECORRUPT = static_cast<HRESULT>(0x80030109u);

/// Mode flags; access, share and create have the same values as CFile's open flags.
enum : unsigned long {
  STGM_READ = 0x0000,
  STGM_WRITE = 0x0001,
  STGM_READWRITE = 0x0002,
  STGM_SHARE_EXCLUSIVE = 0x0010,
  STGM_SHARE_DENY_WRITE = 0x0020,
  STGM_SHARE_DENY_READ = 0x0030,
  STGM_SHARE_DENY_NONE = 0x0040,
  STGM_CREATE = 0x1000,
  STGM_FAILIFTHERE = 0x0000,
  STGM_DIRECT = 0x0000,
  STGM_TRANSACTED = 0x00010000,
};

/// Seek origins of IStream::Seek.
enum : unsigned long { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };
/// Element kinds of STATSTG::type.
enum : unsigned long { STGTY_STORAGE = 1, STGTY_STREAM = 2 };

/// What Stat and IStorage::EnumElements report of an element.
struct STATSTG {
  std::u16string name;
  unsigned long type = 0;
  uint64_t cbSize = 0;  ///< stream size in bytes; 0 for storages
};

class ZR_API IStream {
 public:
  unsigned long AddRef();
  /// Drops a reference; the last one frees the stream (the document stays while any of its
  /// storages or streams is referenced).
  unsigned long Release();

  /// Reads up to `cb` bytes from the position; `*read` (optional) gets the count. S_OK.
  virtual HRESULT Read(void* buffer, unsigned long cb, unsigned long* read) = 0;
  /// Writes at the position, growing the stream (to at most 4 GiB - 1 bytes). STG_E_ACCESSDENIED
  /// on a stream opened for reading, STG_E_MEDIUMFULL past the limit.
  virtual HRESULT Write(const void* buffer, unsigned long cb, unsigned long* written) = 0;
  /// Moves the position; a position before the start is STG_E_INVALIDFUNCTION.
  virtual HRESULT Seek(int64_t move, unsigned long origin, uint64_t* newPosition) = 0;
  virtual HRESULT SetSize(uint64_t size) = 0;
  virtual HRESULT Stat(STATSTG* stat, unsigned long flags = 0) = 0;
  /// Streams write through to their document; the document reaches the disk when its storage
  /// is committed or released.
  virtual HRESULT Commit(unsigned long flags = 0) = 0;

 protected:
  IStream() = default;
  virtual ~IStream();
  IStream(const IStream&) = delete;
  IStream& operator=(const IStream&) = delete;

 private:
  std::atomic<unsigned long> m_refs{1};
};

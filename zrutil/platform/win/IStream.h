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
/// \file
/// \ingroup layer_platform

#include <atomic>
#include <cstdint>
#include <string>

#include "zrutil/platform/base/ZRExport.h"

/// 32-bit status value: 0 success, negative failure.
using HRESULT = int32_t;

/// \name Status values
/// The results of the storage and stream functions. The failures of the storage facility
/// carry a Windows error number in their low 16 bits (CFileException::OleErrorToException
/// translates them).
///@{

/// Success.
inline constexpr HRESULT S_OK = 0;
/// Success with a "no" answer; not returned by this library, defined for callers that test it.
inline constexpr HRESULT S_FALSE = 1;
/// The operation is not possible here: a seek before the start or with an unknown origin, or
/// Open on a stream file.
inline constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
/// No file, stream or storage of that name.
inline constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002u);
/// The path to the file is bad (a missing or non-folder level, too long, a loop).
inline constexpr HRESULT STG_E_PATHNOTFOUND = static_cast<HRESULT>(0x80030003u);
/// The process or system has no file descriptor left.
inline constexpr HRESULT STG_E_TOOMANYOPENFILES = static_cast<HRESULT>(0x80030004u);
/// No permission, or a write to a document or stream opened for reading.
inline constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005u);
/// Memory ran out.
inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = static_cast<HRESULT>(0x80030008u);
/// A required pointer argument is null.
inline constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);
/// Writing the document to its file failed.
inline constexpr HRESULT STG_E_WRITEFAULT = static_cast<HRESULT>(0x8003001Du);
/// Reading the document's file failed.
inline constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001Eu);
/// Another handle's share mode forbids the access.
inline constexpr HRESULT STG_E_SHAREVIOLATION = static_cast<HRESULT>(0x80030020u);
/// The file or element exists and STGM_CREATE was not given.
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = static_cast<HRESULT>(0x80030050u);
/// An invalid argument; not returned by this library, defined for callers that test it.
inline constexpr HRESULT STG_E_INVALIDPARAMETER = static_cast<HRESULT>(0x80030057u);
/// No space left on the device, or a stream past its size limit (4 GiB - 1 bytes).
inline constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);
/// The file is not a compound document.
inline constexpr HRESULT STG_E_INVALIDHEADER = static_cast<HRESULT>(0x800300FBu);
/// An element name that is empty, longer than 31 units or holds / \\ : or !; an empty path.
inline constexpr HRESULT STG_E_INVALIDNAME = static_cast<HRESULT>(0x800300FCu);
/// Any other failure, such as a compound-document library that cannot be loaded.
inline constexpr HRESULT STG_E_UNKNOWN = static_cast<HRESULT>(0x800300FDu);
/// Invalid mode flags: access bits 3, or StgCreateDocfile without write access.
inline constexpr HRESULT STG_E_INVALIDFLAG = static_cast<HRESULT>(0x800300FFu);
/// The element was reverted; not returned by this library, defined for callers that test it.
inline constexpr HRESULT STG_E_REVERTED = static_cast<HRESULT>(0x80030102u);
/// The document is damaged, holds over 1 GiB of content or nests storages deeper than 64.
inline constexpr HRESULT STG_E_DOCFILECORRUPT = static_cast<HRESULT>(0x80030109u);
///@}

/// Mode flags; access, share and create have the same values as CFile's open flags.
enum : unsigned long {
  STGM_READ = 0x0000,              ///< read only (the default access)
  STGM_WRITE = 0x0001,             ///< write only
  STGM_READWRITE = 0x0002,         ///< read and write
  STGM_SHARE_EXCLUSIVE = 0x0010,   ///< deny other handles of the file reading and writing
  STGM_SHARE_DENY_WRITE = 0x0020,  ///< deny other handles writing
  STGM_SHARE_DENY_READ = 0x0030,   ///< deny other handles reading
  STGM_SHARE_DENY_NONE = 0x0040,   ///< deny nothing
  STGM_CREATE = 0x1000,            ///< replace an existing file or element of the name
  STGM_FAILIFTHERE = 0x0000,       ///< fail when the file or element exists (the default)
  STGM_DIRECT = 0x0000,            ///< no flag; accepted for callers that spell it
  STGM_TRANSACTED = 0x00010000,    ///< ignored: every document is held in memory until Commit
};

/// Seek origins of IStream::Seek.
enum : unsigned long {
  STREAM_SEEK_SET = 0,  ///< from the start of the stream
  STREAM_SEEK_CUR = 1,  ///< from the current position
  STREAM_SEEK_END = 2   ///< from the end of the stream
};
/// Element kinds of STATSTG::type.
enum : unsigned long {
  STGTY_STORAGE = 1,  ///< a storage (a folder of elements)
  STGTY_STREAM = 2    ///< a stream (bytes)
};

/// What Stat and IStorage::EnumElements report of an element.
/// \ingroup layer_platform
struct STATSTG {
  std::u16string name;     ///< the element's name as stored
  unsigned long type = 0;  ///< STGTY_STORAGE or STGTY_STREAM
  uint64_t cbSize = 0;     ///< stream size in bytes; 0 for storages
};

/// A stream (a named run of bytes) inside a compound document, held in memory with its
/// document, with a position of its own. Reference-counted: whoever gets a stream from
/// IStorage::CreateStream/OpenStream holds one reference and ends with Release(); there is no
/// public delete. The reference count is thread-safe; the stream's other operations are not
/// synchronised, so one thread at a time uses the streams and storages of a document.
/// Failures are reported as status values, never thrown.
/// \ingroup layer_platform
class ZR_API IStream {
 public:
  /// Adds a reference; returns the new count.
  unsigned long AddRef();
  /// Drops a reference and returns the count left; the last one frees the stream (the document
  /// stays while any of its storages or streams is referenced).
  unsigned long Release();

  /// Reads up to `cb` bytes from the position; `*read` (optional) gets the count, 0 at the end.
  /// S_OK; STG_E_ACCESSDENIED on a stream opened for writing only.
  virtual HRESULT Read(void* buffer, unsigned long cb, unsigned long* read) = 0;
  /// Writes at the position, growing the stream (to at most 4 GiB - 1 bytes); `*written`
  /// (optional) gets the count. STG_E_ACCESSDENIED on a stream opened for reading,
  /// STG_E_MEDIUMFULL past the limit.
  virtual HRESULT Write(const void* buffer, unsigned long cb, unsigned long* written) = 0;
  /// Moves the position by `move` bytes from `origin` (STREAM_SEEK_...); `*newPosition`
  /// (optional) gets it. A position before the start or an unknown origin is
  /// STG_E_INVALIDFUNCTION; past the end is allowed.
  virtual HRESULT Seek(int64_t move, unsigned long origin, uint64_t* newPosition) = 0;
  /// Cuts or extends (with zeros) the stream to `size` bytes; the position does not move.
  /// STG_E_ACCESSDENIED on a stream opened for reading, STG_E_MEDIUMFULL above 4 GiB - 1.
  virtual HRESULT SetSize(uint64_t size) = 0;
  /// Fills `*stat` with the stream's name, type and size; `flags` is ignored.
  /// STG_E_INVALIDPOINTER for a null `stat`.
  virtual HRESULT Stat(STATSTG* stat, unsigned long flags = 0) = 0;
  /// Streams write through to their document; the document reaches the disk when its storage
  /// is committed or released. Returns S_OK; `flags` is ignored.
  virtual HRESULT Commit(unsigned long flags = 0) = 0;

 protected:
  /// For the implementations; a new stream starts with one reference.
  IStream() = default;
  /// Reached only through Release().
  virtual ~IStream();
  IStream(const IStream&) = delete;
  IStream& operator=(const IStream&) = delete;

 private:
  std::atomic<unsigned long> m_refs{1};
};

// IStorage: a storage (folder) of a structured-storage compound document (OLE2), backed by
// libgsf, and the functions that create and open documents on disk.
//
//   IStorage* doc = nullptr;
//   if (StgCreateDocfile(u"/tmp/job.ole", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
//                        &doc) == S_OK) {
//     IStream* s = nullptr;
//     doc->CreateStream(u"Contents", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &s);
//     s->Write("abc", 3, nullptr);
//     s->Release();
//     doc->Release();   // the last reference writes the document
//   }
#pragma once
/// \file
/// \ingroup layer_platform

#include <atomic>
#include <memory>
#include <vector>

#include "zrutil/platform/win/IStream.h"

namespace zr::platform {
struct StorageDocument;
struct StorageNode;
}  // namespace zr::platform

/// A storage (a folder of streams and storages) of a compound document; the root storage is
/// the document itself. Reference-counted like IStream: whoever gets a storage from
/// StgCreateDocfile, StgOpenStorage, CreateStorage or OpenStorage holds one reference and ends
/// with Release(). Failures are reported as status values, never thrown. The reference count is
/// thread-safe; nothing else is synchronised, so one thread at a time uses the storages and
/// streams of a document.
///
/// libgsf reads existing documents and writes new ones but does not change one in place. So a
/// document is held in memory: opening reads it completely; a document opened for writing is
/// written anew, as a whole, by Commit and when its last storage or stream is released (the
/// result of that final write cannot be reported: call Commit to learn it). The file stays open
/// meanwhile with CFile's share modes, so other handles of this library respect it. A write goes
/// to a new file beside the old one that replaces it only once complete, so a failing disk
/// leaves the old document whole; the handle then moves to the new file.
///
/// Element names are compared without regard to ASCII case. The `mode` of the element
/// functions is checked for its access bits only (3 is STG_E_INVALIDFLAG; write access in a
/// document opened for reading STG_E_ACCESSDENIED); share bits apply to the file alone. A null
/// result pointer is STG_E_INVALIDPOINTER; on failure the result is set to null.
/// \ingroup layer_platform
class ZR_API IStorage {
 public:
  /// Adds a reference; returns the new count.
  unsigned long AddRef();
  /// Drops a reference and returns the count left; the last one frees the storage. The
  /// document stays while any of its storages or streams is referenced; when the last goes, a
  /// document opened for writing and changed since its last write is written (see above).
  unsigned long Release();

  /// Creates a stream. An existing element of that name is replaced with STGM_CREATE, else it
  /// is STG_E_FILEALREADYEXISTS. Names are 1 to 31 characters without / \ : or !
  /// (STG_E_INVALIDNAME). STG_E_ACCESSDENIED in a document opened for reading.
  HRESULT CreateStream(const char16_t* name, unsigned long mode, IStream** stream);
  /// Opens an existing stream: STG_E_FILENOTFOUND when there is none of that name (a storage
  /// of that name does not count). The stream starts at position 0; its access is `mode`'s.
  HRESULT OpenStream(const char16_t* name, unsigned long mode, IStream** stream);
  /// Creates an empty storage below this one, with the rules of CreateStream.
  HRESULT CreateStorage(const char16_t* name, unsigned long mode, IStorage** storage);
  /// Opens an existing storage below this one: STG_E_FILENOTFOUND when there is none of that
  /// name (a stream of that name does not count).
  HRESULT OpenStorage(const char16_t* name, unsigned long mode, IStorage** storage);
  /// Removes an element (a storage with everything in it). STG_E_INVALIDNAME,
  /// STG_E_ACCESSDENIED in a document opened for reading, STG_E_FILENOTFOUND. Streams and
  /// storages already open on it stay usable but are no longer part of the document.
  HRESULT DestroyElement(const char16_t* name);
  /// Writes the whole document to its file (S_OK for a document opened for reading); `flags`
  /// is ignored. STG_E_WRITEFAULT or STG_E_MEDIUMFULL when the write fails (the old file stays
  /// whole unless it had to be overwritten in place), STG_E_UNKNOWN when libgsf is missing.
  HRESULT Commit(unsigned long flags = 0);
  /// The elements of this storage, in name order, replacing the contents of `elements`. S_OK.
  HRESULT EnumElements(std::vector<STATSTG>& elements) const;
  /// The names of this storage's elements, in name order.
  std::vector<std::u16string> names() const;

  /// What the last Release() does; call Release() rather than deleting a storage.
  ~IStorage();

 private:
  friend HRESULT StgCreateDocfile(const char16_t*, unsigned long, IStorage**);
  friend HRESULT StgOpenStorage(const char16_t*, unsigned long, IStorage**);
  IStorage(std::shared_ptr<zr::platform::StorageDocument> doc,
           std::shared_ptr<zr::platform::StorageNode> node);
  IStorage(const IStorage&) = delete;
  IStorage& operator=(const IStorage&) = delete;
  HRESULT checkWritable(unsigned long mode) const;
  HRESULT newChild(const char16_t* name, unsigned long mode, bool isStorage,
                   std::shared_ptr<zr::platform::StorageNode>& node);
  HRESULT existingChild(const char16_t* name, unsigned long mode, bool isStorage,
                        std::shared_ptr<zr::platform::StorageNode>& node,
                        std::u16string& storedName);

  std::shared_ptr<zr::platform::StorageDocument> m_doc;
  std::shared_ptr<zr::platform::StorageNode> m_node;
  std::atomic<unsigned long> m_refs{1};
};

/// Creates a new compound document at `path` (mode must allow writing, else STG_E_INVALIDFLAG)
/// and sets `*storage` to its root storage, with one reference (null on failure). With
/// STGM_CREATE an existing file is replaced, without it an existing file is
/// STG_E_FILEALREADYEXISTS. The share bits of `mode` apply to the file (exclusive when none is
/// given). The empty document is written at once; a file that cannot be opened or written
/// gives STG_E_FILENOTFOUND, STG_E_PATHNOTFOUND, STG_E_ACCESSDENIED, STG_E_SHAREVIOLATION,
/// STG_E_MEDIUMFULL, STG_E_WRITEFAULT, ... An empty path is STG_E_INVALIDNAME.
ZR_API HRESULT StgCreateDocfile(const char16_t* path, unsigned long mode, IStorage** storage);
/// Opens an existing compound document, reading it whole, and sets `*storage` to its root
/// storage, with one reference (null on failure): read-only with STGM_READ, else for rewriting
/// on Commit. Without share bits the file is opened shareDenyWrite for reading, exclusive for
/// writing. STG_E_FILENOTFOUND, STG_E_ACCESSDENIED, STG_E_SHAREVIOLATION, STG_E_READFAULT,
/// STG_E_INVALIDHEADER (not a compound document), STG_E_DOCFILECORRUPT (damaged or over 1 GiB
/// of content, or storages nested deeper than 64), STG_E_UNKNOWN (libgsf missing).
ZR_API HRESULT StgOpenStorage(const char16_t* path, unsigned long mode, IStorage** storage);

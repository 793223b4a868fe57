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

#include <atomic>
#include <memory>
#include <vector>

#include "zrutil/platform/IStream.h"

namespace zr::platform {
struct StorageDocument;
struct StorageNode;
}  // namespace zr::platform

// libgsf reads existing documents and writes new ones but does not change one in place. So a
// document is held in memory: opening reads it completely; a document opened for writing is
// written anew, as a whole, by Commit and when its last storage or stream is released (the
// result of that final write cannot be reported: call Commit to learn it). The file stays open
// meanwhile with CFile's share modes, so other handles of this library respect it. A write goes
// to a new file beside the old one that replaces it only once complete, so a failing disk
// leaves the old document whole; the handle then moves to the new file.
class ZR_API IStorage {
 public:
  unsigned long AddRef();
  unsigned long Release();

  /// Creates a stream. An existing element of that name is replaced with STGM_CREATE, else it
  /// is STG_E_FILEALREADYEXISTS. Names are 1 to 31 characters without / \ : or !
  /// (STG_E_INVALIDNAME). STG_E_ACCESSDENIED in a document opened for reading.
  HRESULT CreateStream(const char16_t* name, unsigned long mode, IStream** stream);
  /// Opens an existing stream: STG_E_FILENOTFOUND when there is none of that name.
  HRESULT OpenStream(const char16_t* name, unsigned long mode, IStream** stream);
  HRESULT CreateStorage(const char16_t* name, unsigned long mode, IStorage** storage);
  HRESULT OpenStorage(const char16_t* name, unsigned long mode, IStorage** storage);
  /// Removes an element (a storage with everything in it).
  HRESULT DestroyElement(const char16_t* name);
  /// Writes the whole document to its file (S_OK for a document opened for reading).
  HRESULT Commit(unsigned long flags = 0);
  /// The elements of this storage, in name order.
  HRESULT EnumElements(std::vector<STATSTG>& elements) const;
  /// The names of this storage's elements.
  std::vector<std::u16string> names() const;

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

/// Creates a new compound document at `path` (mode must allow writing). With STGM_CREATE an
/// existing file is replaced, without it an existing file is STG_E_FILEALREADYEXISTS. The share
/// bits of `mode` apply to the file (exclusive when none is given).
ZR_API HRESULT StgCreateDocfile(const char16_t* path, unsigned long mode, IStorage** storage);
/// Opens an existing compound document: read-only with STGM_READ, else for rewriting on
/// Commit. STG_E_FILENOTFOUND, STG_E_ACCESSDENIED, STG_E_SHAREVIOLATION, STG_E_INVALIDHEADER
/// (not a compound document), STG_E_DOCFILECORRUPT (damaged or over 1 GiB of content, or
/// storages nested deeper than 64).
ZR_API HRESULT StgOpenStorage(const char16_t* path, unsigned long mode, IStorage** storage);

// Compound documents held in memory: read completely with libgsf's OLE2 reader, written anew as
// a whole with its OLE2 writer; the file stays open through CFile with its share modes. libgsf
// (with glib, gio and libxml2 behind it) is loaded on the first open or create, not with the
// library: most processes never touch a compound document.
#include "zrutil/platform/win/IStorage.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <new>

#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/os/PosixFile.h"
#include "zrutil/platform/os/UniqueFd.h"
#include "zrutil/platform/os/internal/LazyLibrary.h"
#include "zrutil/platform/text/CodePage.h"
#include "zrutil/platform/win/CFile.h"

namespace zr::platform {

// One element of the document tree: `isStorage` decides whether `data` or `children` is the part
// in use. Nodes are held by shared_ptr, so a stream or storage opened on a node keeps it alive
// after DestroyElement or a replacing create removes it from its parent. `children` is ordered by
// exact UTF-16 units, so a case-insensitive lookup has to go through findChild.
struct StorageNode {
  bool isStorage = false;
  std::vector<unsigned char> data;                                  // a stream's bytes
  std::map<std::u16string, std::shared_ptr<StorageNode>> children;  // a storage's elements
};

// State shared by every IStorage and StreamImpl of one document through shared_ptr. When the last
// of them is freed, the destructor below runs.
struct StorageDocument {
  CFile file;
  unsigned share = 0;  // the CFile share mode the file was opened with
  bool writable = false;
  // Set by Write, SetSize, newChild, DestroyElement and StgCreateDocfile. Cleared only when
  // write() has stored the bytes.
  bool dirty = false;
  std::shared_ptr<StorageNode> root = std::make_shared<StorageNode>();

  // Serialises the whole tree with libgsf into memory, then hands the bytes to store().
  HRESULT write();
  /// Puts `size` bytes in the file's place: see write().
  HRESULT store(const unsigned char* bytes, uint64_t size);
  /// Overwrites the open file with `size` bytes.
  HRESULT storeInPlace(const unsigned char* bytes, uint64_t size);
  // The result of this write is dropped. A failed write leaves `dirty` set, but nothing can report
  // it here.
  ~StorageDocument() {
    if (writable && dirty) write();
  }
};

}  // namespace zr::platform

using zr::platform::CodePage;
using zr::platform::FileSystem;
using zr::platform::PosixFile;
using zr::platform::StorageDocument;
using zr::platform::StorageNode;
using zr::platform::UniqueFd;

namespace {

// Limits for reading: documents are held in memory, so a damaged or hostile one must not make
// them unbounded.
constexpr uint64_t kMaxContent = uint64_t(1) << 30;
// The root is read at depth 1 and a storage at depth 64 may not hold a storage. So storages nest
// at most 63 levels below the root.
constexpr int kMaxDepth = 64;
// The largest stream the version-3 format can hold.
constexpr uint64_t kMaxStream = 0xFFFFFFFFu;

// The libgsf and glib functions used here, looked up in the loaded libgsf (glib's come with it).
#define ZR_GSF_FUNCTIONS(X)      \
  X(gsf_init)                    \
  X(g_log_set_handler)           \
  X(g_object_unref)              \
  X(g_error_free)                \
  X(g_type_check_instance_is_a)  \
  X(gsf_infile_get_type)         \
  X(gsf_infile_num_children)     \
  X(gsf_infile_name_by_index)    \
  X(gsf_infile_child_by_index)   \
  X(gsf_infile_msole_new)        \
  X(gsf_input_memory_new)        \
  X(gsf_input_size)              \
  X(gsf_input_read)              \
  X(gsf_outfile_new_child)       \
  X(gsf_outfile_msole_new)       \
  X(gsf_output_memory_new)       \
  X(gsf_output_memory_get_bytes) \
  X(gsf_output_write)            \
  X(gsf_output_close)            \
  X(gsf_output_is_closed)        \
  X(gsf_output_size)

// GsfApi gets one member per name in the list above; the code below calls through them, as in
// g.gsf_input_read.
ZR_LAZY_API(GsfApi, ZR_GSF_FUNCTIONS);

// libgsf, loaded and initialised once; null when it cannot be loaded.
const GsfApi* gsf() {
  // A function-local static is initialised once, even with concurrent callers. A failed load
  // caches null, so later calls do not retry.
  static const GsfApi* const api = []() -> const GsfApi* {
    // Static as well, so the loaded library outlives the cached function pointers.
    static const zr::detail::LazyLibrary<GsfApi> library(ZRUTIL_GSF_SONAME);
    const GsfApi* loaded = library.api();
    if (!loaded) return nullptr;
    // gsf_init runs before any other libgsf call.
    loaded->gsf_init();
    // A damaged document is reported by the status value; libgsf's complaints about it (its
    // checks of block numbers come as criticals) would only clutter the host's standard error.
    loaded->g_log_set_handler(
        "libgsf:msole",
        static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING |
                                    G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    return loaded;
  }();
  return api;
}

// Maps the cause of a failed CFile open to a status. Causes not listed become STG_E_UNKNOWN.
HRESULT fromCause(int cause) {
  switch (cause) {
    case CFileException::fileNotFound:
      return STG_E_FILENOTFOUND;
    case CFileException::badPath:
      return STG_E_PATHNOTFOUND;
    case CFileException::tooManyOpenFiles:
      return STG_E_TOOMANYOPENFILES;
    case CFileException::accessDenied:
      return STG_E_ACCESSDENIED;
    case CFileException::sharingViolation:
      return STG_E_SHAREVIOLATION;
    case CFileException::diskFull:
      return STG_E_MEDIUMFULL;
    default:
      return STG_E_UNKNOWN;
  }
}

// Element names: 1 to 31 UTF-16 units, none of / \ : !
bool validName(const char16_t* name) {
  if (!name) return false;
  size_t n = std::char_traits<char16_t>::length(name);
  // The length is counted in UTF-16 units. For example, u"Contents" (8) passes, and 32 units fail.
  if (n == 0 || n > 31) return false;
  return std::u16string_view(name).find_first_of(u"/\\:!") == std::u16string_view::npos;
}

// Only a to z are folded. Other letters must match exactly, so u'é' and u'É' differ.
char16_t fold(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Element names compare without regard to (ASCII) case, as the format does.
std::map<std::u16string, std::shared_ptr<StorageNode>>::iterator findChild(StorageNode& node,
                                                                           const char16_t* name) {
  // This is a linear scan, because the map's order is case-sensitive. For example, u"contents"
  // finds the key u"Contents".
  std::u16string_view want(name);
  return std::find_if(node.children.begin(), node.children.end(), [&](const auto& entry) {
    const std::u16string& have = entry.first;
    return have.size() == want.size() &&
           std::equal(have.begin(), have.end(), want.begin(),
                      [](char16_t a, char16_t b) { return fold(a) == fold(b); });
  });
}

// A view of one node's bytes, with a position of its own. Reads and writes go straight into the
// node, so streams open on the same node see each other's writes at once. Holding `m_doc` keeps
// the document alive and lets writes mark it dirty.
class StreamImpl : public IStream {
 public:
  StreamImpl(std::shared_ptr<StorageDocument> doc, std::shared_ptr<StorageNode> node,
             std::u16string name, unsigned long mode)
      : m_doc(std::move(doc)),
        m_node(std::move(node)),
        m_name(std::move(name)),
        m_readable((mode & 3u) != STGM_WRITE),
        m_writable((mode & 3u) != STGM_READ) {}

  HRESULT Read(void* buffer, unsigned long cb, unsigned long* read) override {
    if (read) *read = 0;
    if (!m_readable) return STG_E_ACCESSDENIED;
    if (cb && !buffer) return STG_E_INVALIDPOINTER;
    const std::vector<unsigned char>& data = m_node->data;
    // After a Seek past the end, this returns S_OK with 0 bytes read.
    if (m_pos >= data.size()) return S_OK;
    // `n` is at most `cb`, so the cast to unsigned long below cannot truncate.
    const size_t n = std::min<uint64_t>(cb, data.size() - m_pos);
    std::memcpy(buffer, data.data() + m_pos, n);
    m_pos += n;
    if (read) *read = static_cast<unsigned long>(n);
    return S_OK;
  }

  HRESULT Write(const void* buffer, unsigned long cb, unsigned long* written) override {
    if (written) *written = 0;
    if (!m_writable) return STG_E_ACCESSDENIED;
    if (cb == 0) return S_OK;
    if (!buffer) return STG_E_INVALIDPOINTER;
    // This check runs before any addition, so `m_pos + cb` cannot overflow and stays within
    // kMaxStream. For example, m_pos 0xFFFFFFF0 and cb 0x20 give 0x20 > 0xF, which is
    // STG_E_MEDIUMFULL.
    if (m_pos > kMaxStream || cb > kMaxStream - m_pos) return STG_E_MEDIUMFULL;
    std::vector<unsigned char>& data = m_node->data;
    try {
      // Writing past the end after a seek fills the gap with zeros from resize. If the allocation
      // throws, the data is left unchanged.
      if (m_pos + cb > data.size()) data.resize(m_pos + cb);
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    std::memcpy(data.data() + m_pos, buffer, cb);
    m_pos += cb;
    // The document is marked dirty only after the bytes are in place.
    m_doc->dirty = true;
    if (written) *written = cb;
    return S_OK;
  }

  HRESULT Seek(int64_t move, unsigned long origin, uint64_t* newPosition) override {
    int64_t base;
    if (origin == STREAM_SEEK_SET) {
      base = 0;
    } else if (origin == STREAM_SEEK_CUR) {
      base = static_cast<int64_t>(m_pos);
    } else if (origin == STREAM_SEEK_END) {
      base = static_cast<int64_t>(m_node->data.size());
    } else {
      return STG_E_INVALIDFUNCTION;
    }
    // A target before 0, or above INT64_MAX, is refused. For example, base 10 with move -11 gives
    // -1. With base >= 0 a negative move cannot overflow, so only a positive move needs the limit
    // test.
    if ((move < 0 && base + move < 0) || (move > 0 && move > INT64_MAX - base)) {
      return STG_E_INVALIDFUNCTION;
    }
    m_pos = static_cast<uint64_t>(base + move);
    if (newPosition) *newPosition = m_pos;
    return S_OK;
  }

  // The position is not clamped. After a cut, a Read beyond the new size returns 0 bytes.
  HRESULT SetSize(uint64_t size) override {
    if (!m_writable) return STG_E_ACCESSDENIED;
    if (size > kMaxStream) return STG_E_MEDIUMFULL;
    try {
      m_node->data.resize(size);
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    m_doc->dirty = true;
    return S_OK;
  }

  HRESULT Stat(STATSTG* stat, unsigned long) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    // This is the stored spelling for OpenStream, and the caller's spelling for CreateStream.
    stat->name = m_name;
    stat->type = STGTY_STREAM;
    stat->cbSize = m_node->data.size();
    return S_OK;
  }

  // There is nothing to flush, because Write already changed the node.
  HRESULT Commit(unsigned long) override { return S_OK; }

 private:
  std::shared_ptr<StorageDocument> m_doc;
  std::shared_ptr<StorageNode> m_node;
  std::u16string m_name;
  bool m_readable, m_writable;
  uint64_t m_pos = 0;
};

// ---- Reading and writing the OLE2 form with libgsf ----

// libgsf's classes start with their parent's instance, so an up-cast is a pointer cast.
template <class To, class From>
To* as(From* p) {
  // There is no runtime check here. readNode tests the type with g_type_check_instance_is_a before
  // casting a child to GsfInfile.
  return reinterpret_cast<To*>(p);
}

// Copies every child of `in` into `node`, recursing into storages. One `budget` spans the whole
// document and caps the total stream bytes. On the first failure it returns with `node` partly
// filled. StgOpenStorage then drops the document, and since `dirty` is still false, nothing is
// written.
HRESULT readNode(const GsfApi& g, GsfInfile* in, StorageNode& node, int depth, uint64_t& budget) {
  const int count = g.gsf_infile_num_children(in);
  for (int i = 0; i < count; ++i) {
    const char* rawName = g.gsf_infile_name_by_index(in, i);
    GsfInput* child = g.gsf_infile_child_by_index(in, i);
    // The reference from gsf_infile_child_by_index is released on every path: here, and after the
    // element is read.
    if (!rawName || !child) {
      if (child) g.g_object_unref(child);
      return STG_E_DOCFILECORRUPT;
    }
    auto element = std::make_shared<StorageNode>();
    HRESULT hr = S_OK;
    const bool isInfile =
        g.g_type_check_instance_is_a(as<GTypeInstance>(child), g.gsf_infile_get_type());
    // A child counts as a storage only if it is a GsfInfile that reports a non-negative child
    // count. Anything else is read as a stream.
    if (isInfile && g.gsf_infile_num_children(as<GsfInfile>(child)) >= 0) {
      element->isStorage = true;
      hr = depth >= kMaxDepth ? STG_E_DOCFILECORRUPT
                              : readNode(g, as<GsfInfile>(child), *element, depth + 1, budget);
    } else {
      const gsf_off_t size = g.gsf_input_size(child);
      // Worked example: with kMaxContent of 1 GiB, a first stream of 600 MiB leaves 424 MiB, so a
      // second stream of 600 MiB fails.
      if (size < 0 || static_cast<uint64_t>(size) > budget) {
        hr = STG_E_DOCFILECORRUPT;
      } else {
        budget -= static_cast<uint64_t>(size);
        // The size has already passed the budget, so it is at most 1 GiB and fits in size_t.
        element->data.resize(static_cast<size_t>(size));
        if (size > 0 && !g.gsf_input_read(child, static_cast<size_t>(size), element->data.data())) {
          hr = STG_E_DOCFILECORRUPT;
        }
      }
    }
    g.g_object_unref(child);
    if (hr != S_OK) return hr;
    // libgsf gives UTF-8 names. Keys are exact UTF-16 strings, so a later child with the very same
    // name overwrites an earlier one.
    node.children[CodePage::utf8ToUtf16(rawName, std::strlen(rawName))] = std::move(element);
  }
  return S_OK;
}

// Creates the children in the map's name order and writes each stream's bytes. `ok` accumulates
// failures, so a child whose write failed is still closed and unreferenced before false is
// returned. A child that cannot be created stops the walk at once.
bool writeNode(const GsfApi& g, GsfOutfile* out, const StorageNode& node) {
  bool ok = true;
  for (const auto& [name, element] : node.children) {
    const std::string utf8 = CodePage::utf16ToUtf8(name.data(), name.size());
    // The last argument asks libgsf for a storage (a directory) rather than a stream.
    GsfOutput* child = g.gsf_outfile_new_child(out, utf8.c_str(), element->isStorage);
    if (!child) return false;
    if (element->isStorage) {
      ok = writeNode(g, as<GsfOutfile>(child), *element) && ok;
    } else if (!element->data.empty()) {
      ok = g.gsf_output_write(child, element->data.size(), element->data.data()) && ok;
    }
    ok = g.gsf_output_close(child) && ok;
    g.g_object_unref(child);
    if (!ok) return false;
  }
  return ok;
}

}  // namespace

HRESULT StorageDocument::write() {
  const GsfApi* api = gsf();
  if (!api) return STG_E_UNKNOWN;
  const GsfApi& g = *api;
  // The OLE2 writer fills this memory sink; nothing touches the file until store().
  GsfOutput* memory = g.gsf_output_memory_new();
  GsfOutfile* ole = g.gsf_outfile_msole_new(memory);
  if (!ole) {
    g.g_object_unref(memory);
    return STG_E_INSUFFICIENTMEMORY;
  }
  bool ok = writeNode(g, ole, *root);
  // The memory holds a complete document only after the OLE2 writer is closed, so store() has to
  // come after this.
  ok = g.gsf_output_close(as<GsfOutput>(ole)) && ok;
  g.g_object_unref(ole);
  HRESULT hr = ok ? S_OK : STG_E_WRITEFAULT;
  if (ok) {
    hr = store(g.gsf_output_memory_get_bytes(as<GsfOutputMemory>(memory)),
               static_cast<uint64_t>(g.gsf_output_size(memory)));
    // On failure `dirty` stays set, so a later Commit or the destructor tries again.
    if (hr == S_OK) dirty = false;
  }
  // Closing the OLE2 writer normally closes its sink as well.
  if (!g.gsf_output_is_closed(memory)) g.gsf_output_close(memory);
  g.g_object_unref(memory);
  return hr;
}

namespace {
// No space, quota and file-size errors become STG_E_MEDIUMFULL; every other errno becomes
// STG_E_WRITEFAULT.
HRESULT fromWriteError(int err) {
  return err == ENOSPC || err == EDQUOT || err == EFBIG ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
}
}  // namespace

// The new document goes to a file beside the old one, which replaces it only when it is
// complete and on the device: a failing disk leaves the old document whole. The handle is then
// moved to the new file with the same share mode. A file that cannot be replaced so (a device,
// a folder that may not be written) is overwritten in place as before.
HRESULT StorageDocument::store(const unsigned char* bytes, uint64_t size) {
  // This is the path CFile was opened with. It is used again below to reopen the new file.
  const std::u16string path = file.GetFilePath();
  const std::string named = FileSystem::toNative(path);
  std::string target;
  if (FileSystem::realPath(named, target) != 0) target = named;  // links: replace what they name
  std::string temp;
  // On success, `temp` names the side file for the new document.
  int err = FileSystem::beginReplacement(target, temp);
  if (err == EACCES || err == EPERM || (err == 0 && temp == target)) {
    if (err == 0) (void)FileSystem::finishReplacement(target, temp, true);  // no-op: same file
    return storeInPlace(bytes, size);
  }
  if (err != 0) return fromWriteError(err);
  int fd;
  err = PosixFile::open(temp, 1, false, fd);
  if (err == 0) {
    UniqueFd out(fd);
    size_t done = 0;
    err = PosixFile::writeFully(out.get(), bytes, static_cast<size_t>(size), done);
    // A failing close counts as a failed write, so an error reported only at close is not lost.
    const int closed = out.close();
    if (err == 0) err = closed;
  }
  // This runs whenever the side file was begun, and is told whether the new file is complete. Its
  // own error is reported only if the writing succeeded.
  const int finished = FileSystem::finishReplacement(target, temp, err == 0);
  if (err == 0) err = finished;
  if (err != 0) return fromWriteError(err);
  // The old file is gone from its name; go on with the new one, holding the same share locks.
  CFile fresh;
  // The file now exists, so no modeCreate is needed. After the swap, `file` holds the new handle
  // and `fresh` the old one. If the open fails, `file` keeps its old handle and the result is
  // still S_OK.
  if (fresh.Open(path.c_str(), CFile::modeReadWrite | share))
    std::swap(file.m_hFile, fresh.m_hFile);
  return S_OK;
}

HRESULT StorageDocument::storeInPlace(const unsigned char* bytes, uint64_t size) {
  try {
    // The document is rewritten from offset 0. SetLength then removes the tail of a longer old
    // document. For example, an old 8192-byte file with 4608 new bytes is cut to 4608.
    file.SeekToBegin();
    for (uint64_t done = 0; done < size;) {
      // Chunks are at most 1 MiB, so each count fits CFile::Write's unsigned parameter. For
      // example, 2.5 MiB is written as 1, 1 and 0.5 MiB.
      const unsigned chunk = static_cast<unsigned>(std::min<uint64_t>(size - done, 1u << 20));
      file.Write(bytes + done, chunk);
      done += chunk;
    }
    file.SetLength(size);
  } catch (CFileException* e) {
    const HRESULT hr = e->m_cause == CFileException::diskFull ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
    e->Delete();
    return hr;
  }
  return S_OK;
}

// ---- IStorage ----

IStorage::IStorage(std::shared_ptr<StorageDocument> doc, std::shared_ptr<StorageNode> node)
    : m_doc(std::move(doc)), m_node(std::move(node)) {}

IStorage::~IStorage() = default;

// A relaxed increment is enough: the caller already holds a reference.
unsigned long IStorage::AddRef() {
  return m_refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

unsigned long IStorage::Release() {
  // acq_rel makes every other thread's earlier use visible before the deleting thread frees the
  // storage. Deleting drops only this storage's shared_ptrs; the document lasts while others hold
  // it.
  const unsigned long left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

HRESULT IStorage::checkWritable(unsigned long mode) const {
  // With access bits 3, both the read and write bits are set.
  if ((mode & 3u) == 3u) return STG_E_INVALIDFLAG;
  if ((mode & 3u) != STGM_READ && !m_doc->writable) return STG_E_ACCESSDENIED;
  return S_OK;
}

// Makes an empty stream or storage `name` (validated), replacing an existing one only with
// STGM_CREATE.
HRESULT IStorage::newChild(const char16_t* name, unsigned long mode, bool isStorage,
                           std::shared_ptr<StorageNode>& node) {
  if (!validName(name)) return STG_E_INVALIDNAME;
  // This is checked before `mode`, so even a read-only create is refused in a read-only document.
  // The name check still comes first.
  if (!m_doc->writable) return STG_E_ACCESSDENIED;
  if (HRESULT hr = checkWritable(mode); hr != S_OK) return hr;
  // The match ignores ASCII case and kind. So u"contents" with STGM_CREATE replaces a storage
  // u"Contents", and the new entry takes the caller's spelling.
  auto it = findChild(*m_node, name);
  if (it != m_node->children.end()) {
    if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
    // The erased node lives on for any stream or storage still open on it.
    m_node->children.erase(it);
  }
  node = std::make_shared<StorageNode>();
  node->isStorage = isStorage;
  m_node->children[name] = node;
  m_doc->dirty = true;
  return S_OK;
}

// Finds the existing stream or storage `name`; `storedName` gets the name as stored.
HRESULT IStorage::existingChild(const char16_t* name, unsigned long mode, bool isStorage,
                                std::shared_ptr<StorageNode>& node, std::u16string& storedName) {
  if (!validName(name)) return STG_E_INVALIDNAME;
  if (HRESULT hr = checkWritable(mode); hr != S_OK) return hr;
  auto it = findChild(*m_node, name);
  // A name held by the other kind is reported as not found.
  if (it == m_node->children.end() || it->second->isStorage != isStorage) {
    return STG_E_FILENOTFOUND;
  }
  node = it->second;
  storedName = it->first;
  return S_OK;
}

HRESULT IStorage::CreateStream(const char16_t* name, unsigned long mode, IStream** stream) {
  if (!stream) return STG_E_INVALIDPOINTER;
  *stream = nullptr;
  std::shared_ptr<StorageNode> node;
  if (HRESULT hr = newChild(name, mode, false, node); hr != S_OK) return hr;
  *stream = new StreamImpl(m_doc, node, name, mode);
  return S_OK;
}

HRESULT IStorage::OpenStream(const char16_t* name, unsigned long mode, IStream** stream) {
  if (!stream) return STG_E_INVALIDPOINTER;
  *stream = nullptr;
  std::shared_ptr<StorageNode> node;
  std::u16string storedName;
  if (HRESULT hr = existingChild(name, mode, false, node, storedName); hr != S_OK) return hr;
  *stream = new StreamImpl(m_doc, node, storedName, mode);
  return S_OK;
}

HRESULT IStorage::CreateStorage(const char16_t* name, unsigned long mode, IStorage** storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  std::shared_ptr<StorageNode> node;
  if (HRESULT hr = newChild(name, mode, true, node); hr != S_OK) return hr;
  *storage = new IStorage(m_doc, node);
  return S_OK;
}

HRESULT IStorage::OpenStorage(const char16_t* name, unsigned long mode, IStorage** storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  std::shared_ptr<StorageNode> node;
  std::u16string storedName;
  if (HRESULT hr = existingChild(name, mode, true, node, storedName); hr != S_OK) return hr;
  *storage = new IStorage(m_doc, node);
  return S_OK;
}

HRESULT IStorage::DestroyElement(const char16_t* name) {
  if (!validName(name)) return STG_E_INVALIDNAME;
  // There is no `mode` here, so only the document's writability decides. An element of either kind
  // is removed, and a storage takes its whole subtree with it.
  if (!m_doc->writable) return STG_E_ACCESSDENIED;
  auto it = findChild(*m_node, name);
  if (it == m_node->children.end()) return STG_E_FILENOTFOUND;
  m_node->children.erase(it);
  m_doc->dirty = true;
  return S_OK;
}

HRESULT IStorage::Commit(unsigned long) {
  // A read-only document is never written. A writable one is written even when nothing changed.
  if (!m_doc->writable) return S_OK;
  return m_doc->write();
}

HRESULT IStorage::EnumElements(std::vector<STATSTG>& elements) const {
  elements.clear();
  // The map's order follows exact UTF-16 units, so u"Zeta" comes before u"alpha".
  for (const auto& [name, node] : m_node->children) {
    STATSTG st;
    st.name = name;
    st.type = node->isStorage ? STGTY_STORAGE : STGTY_STREAM;
    // Storages report size 0 whatever they contain.
    st.cbSize = node->isStorage ? 0 : node->data.size();
    elements.push_back(std::move(st));
  }
  return S_OK;
}

std::vector<std::u16string> IStorage::names() const {
  std::vector<std::u16string> out;
  for (const auto& entry : m_node->children) out.push_back(entry.first);
  return out;
}

// ---- Documents on disk ----

HRESULT StgCreateDocfile(const char16_t* path, unsigned long mode, IStorage** storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  if (!path || !*path) return STG_E_INVALIDNAME;
  const unsigned long access = mode & 3u;
  // A read-only create is refused, while write-only is accepted.
  if (access == 3u || access == STGM_READ) return STG_E_INVALIDFLAG;
  zr::platform::FileSystem::EntryType existing;
  // Without STGM_CREATE, any existing entry at the path, not only a file, gives
  // STG_E_FILEALREADYEXISTS.
  if (!(mode & STGM_CREATE) &&
      zr::platform::FileSystem::entryType(zr::platform::FileSystem::toNative(path), existing)) {
    return STG_E_FILEALREADYEXISTS;
  }
  auto doc = std::make_shared<StorageDocument>();
  // The share values 0x10 to 0x40 all fall inside the mask 0x70. With none given, the file is
  // opened exclusive.
  unsigned share = mode & 0x70u;
  if (share == 0) share = CFile::shareExclusive;
  doc->share = share;
  CFileException error;
  if (!doc->file.Open(path, CFile::modeCreate | CFile::modeReadWrite | share, &error)) {
    return fromCause(error.m_cause);
  }
  doc->root->isStorage = true;
  doc->writable = true;
  doc->dirty = true;
  // The empty document is stored at once, so the file is a valid compound document from the start.
  // A failure is returned, and no storage is handed out.
  if (HRESULT hr = doc->write(); hr != S_OK) return hr;
  *storage = new IStorage(doc, doc->root);
  return S_OK;
}

HRESULT StgOpenStorage(const char16_t* path, unsigned long mode, IStorage** storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  if (!path || !*path) return STG_E_INVALIDNAME;
  const unsigned long access = mode & 3u;
  if (access == 3u) return STG_E_INVALIDFLAG;
  auto doc = std::make_shared<StorageDocument>();
  // Write-only access also makes the document writable.
  doc->writable = access != STGM_READ;
  unsigned share = mode & 0x70u;
  if (share == 0) share = doc->writable ? CFile::shareExclusive : CFile::shareDenyWrite;
  doc->share = share;
  CFileException error;
  if (!doc->file.Open(path, (doc->writable ? CFile::modeReadWrite : CFile::modeRead) | share,
                      &error)) {
    return fromCause(error.m_cause);
  }
  std::vector<unsigned char> bytes;
  try {
    const uint64_t size = doc->file.GetLength();
    // The size is tested before any allocation, so a file over 1 GiB is refused without being
    // read.
    if (size > kMaxContent) return STG_E_DOCFILECORRUPT;
    bytes.resize(static_cast<size_t>(size));
    // The whole file is taken in one Read. The cast is exact, since size is at most 1 GiB, and a
    // short read is STG_E_READFAULT.
    if (doc->file.Read(bytes.data(), static_cast<unsigned>(size)) != size) {
      return STG_E_READFAULT;
    }
  } catch (CFileException* e) {
    e->Delete();
    return STG_E_READFAULT;
  }
  const GsfApi* api = gsf();
  // libgsf is loaded only after the file has been opened and read.
  if (!api) return STG_E_UNKNOWN;
  const GsfApi& g = *api;
  GsfInput* input =
      g.gsf_input_memory_new(bytes.data(), static_cast<gsf_off_t>(bytes.size()), FALSE);
  if (!input) return STG_E_INSUFFICIENTMEMORY;
  GError* gerror = nullptr;
  // The error text is dropped. Any parse failure leaves `ole` null and gives STG_E_INVALIDHEADER.
  GsfInfile* ole = g.gsf_infile_msole_new(input, &gerror);
  if (gerror) g.g_error_free(gerror);
  HRESULT hr = STG_E_INVALIDHEADER;
  if (ole) {
    uint64_t budget = kMaxContent;
    doc->root->isStorage = true;
    // The root is read at depth 1, and this count governs kMaxDepth.
    hr = readNode(g, ole, *doc->root, 1, budget);
    g.g_object_unref(ole);
  }
  g.g_object_unref(input);
  if (hr != S_OK) return hr;
  *storage = new IStorage(doc, doc->root);
  return S_OK;
}

// The framework archive: buffering over a platform file, counts and the store-side object map.
#include "zrutil/platform/win/CArchive.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "zrutil/platform/win/CFile.h"
#include "zrutil/platform/win/CMemoryException.h"

namespace {
constexpr int kMinBuffer = 64;
constexpr uint32_t kMaxObjectCount = 0x3FFFFFFEu;
}  // namespace

CArchive::CArchive(CFile* file, unsigned mode, int bufSize, void* buf)
    : m_nMode(mode), m_pFile(file) {
  if (bufSize <= 0) bufSize = 4096;
  m_bUserBuf = buf != nullptr && bufSize >= kMinBuffer;
  if (bufSize < kMinBuffer) bufSize = kMinBuffer;
  m_nBufSize = bufSize;
  if (m_bUserBuf) {
    m_lpBufStart = static_cast<unsigned char*>(buf);
  } else {
    m_lpBufStart = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bufSize)));
    if (!m_lpBufStart) AfxThrowMemoryException();
  }
  if (file) {
    m_strFileName = file->GetFilePath();
    // A file without data yet (a stream file before its stream is attached) has no position;
    // the archive starts at 0 and takes the position again when the data arrive.
    try {
      m_nBufBase = file->GetPosition();
    } catch (CException* e) {
      e->Delete();
    }
  }
  m_lpBufCur = m_lpBufStart;
  // A storing buffer runs from start to max; a loading one holds [cur, max) unread.
  m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
}

CArchive::~CArchive() {
  if (m_pFile && IsStoring() && !(m_nMode & bNoFlushOnDelete)) {
    try {
      Flush();
    } catch (CException* e) {
      e->Delete();
    }
  }
  if (!m_bUserBuf) std::free(m_lpBufStart);
}

void CArchive::throwCause(int cause) const {
  AfxThrowArchiveException(cause, m_strFileName.c_str());
}

void CArchive::throwBare(int cause) {
  AfxThrowArchiveException(cause, nullptr);
}

void CArchive::Flush() {
  if (!m_pFile) return;
  if (IsStoring()) {
    const unsigned pending = static_cast<unsigned>(m_lpBufCur - m_lpBufStart);
    // Empty the buffer before writing so that a failing write is not repeated by the
    // destructor's flush.
    m_lpBufCur = m_lpBufStart;
    if (pending) {
      m_pFile->Write(m_lpBufStart, pending);
      m_nBufBase += pending;
    }
  } else {
    const int64_t unread = m_lpBufMax - m_lpBufCur;
    m_nBufBase += static_cast<unsigned long long>(m_lpBufCur - m_lpBufStart);
    m_lpBufCur = m_lpBufMax = m_lpBufStart;
    if (unread) m_pFile->Seek(-unread, 1);
  }
}

void CArchive::Close() {
  if (IsStoring()) Flush();
  m_pFile = nullptr;
}

void CArchive::Abort() {
  if (IsLoading()) m_nBufBase += static_cast<unsigned long long>(m_lpBufMax - m_lpBufStart);
  m_lpBufCur = m_lpBufStart;
  m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
  m_pFile = nullptr;
}

void CArchive::FillBuffer(unsigned count) {
  if (IsStoring()) throwCause(CArchiveException::writeOnly);
  if (!m_pFile) throwCause(CArchiveException::genericException);
  const size_t unread = static_cast<size_t>(m_lpBufMax - m_lpBufCur);
  if (unread >= count) return;
  if (count > static_cast<unsigned>(m_nBufSize)) throwCause(CArchiveException::genericException);
  if (unread && m_lpBufCur != m_lpBufStart) std::memmove(m_lpBufStart, m_lpBufCur, unread);
  m_nBufBase += static_cast<unsigned long long>(m_lpBufCur - m_lpBufStart);
  m_lpBufCur = m_lpBufStart;
  m_lpBufMax = m_lpBufStart + unread;
  size_t have = unread;
  while (have < count) {
    const unsigned got = m_pFile->Read(m_lpBufMax, static_cast<unsigned>(m_nBufSize - have));
    if (got == 0) throwCause(CArchiveException::endOfFile);
    m_lpBufMax += got;
    have += got;
  }
}

unsigned CArchive::Read(void* buf, unsigned count) {
  if (IsStoring()) throwCause(CArchiveException::writeOnly);
  if (count == 0) return 0;
  auto* out = static_cast<unsigned char*>(buf);
  unsigned done = 0;
  const unsigned buffered = static_cast<unsigned>(m_lpBufMax - m_lpBufCur);
  const unsigned first = buffered < count ? buffered : count;
  std::memcpy(out, m_lpBufCur, first);
  m_lpBufCur += first;
  done = first;
  if (done == count || !m_pFile) return done;
  // The buffer is empty now. A large rest goes straight from the file to the caller.
  m_nBufBase += static_cast<unsigned long long>(m_lpBufMax - m_lpBufStart);
  m_lpBufCur = m_lpBufMax = m_lpBufStart;
  while (count - done >= static_cast<unsigned>(m_nBufSize)) {
    const unsigned got = m_pFile->Read(out + done, count - done);
    if (got == 0) return done;
    done += got;
    m_nBufBase += got;
  }
  while (done < count) {
    // The buffer is used up here: refill it from its start.
    m_nBufBase += static_cast<unsigned long long>(m_lpBufMax - m_lpBufStart);
    m_lpBufCur = m_lpBufMax = m_lpBufStart;
    const unsigned got = m_pFile->Read(m_lpBufStart, static_cast<unsigned>(m_nBufSize));
    if (got == 0) break;
    m_lpBufMax = m_lpBufStart + got;
    const unsigned take = got < count - done ? got : count - done;
    std::memcpy(out + done, m_lpBufCur, take);
    m_lpBufCur += take;
    done += take;
  }
  return done;
}

void CArchive::Write(const void* buf, unsigned count) {
  if (IsLoading()) throwCause(CArchiveException::readOnly);
  if (count == 0) return;
  if (!m_pFile) throwCause(CArchiveException::genericException);
  const auto* in = static_cast<const unsigned char*>(buf);
  const unsigned room = static_cast<unsigned>(m_lpBufMax - m_lpBufCur);
  if (count <= room) {
    std::memcpy(m_lpBufCur, in, count);
    m_lpBufCur += count;
    return;
  }
  Flush();
  if (count >= static_cast<unsigned>(m_nBufSize)) {
    m_pFile->Write(in, count);
    m_nBufBase += count;
  } else {
    std::memcpy(m_lpBufCur, in, count);
    m_lpBufCur += count;
  }
}

void CArchive::SetPosition(unsigned long long pos) {
  if (IsStoring()) throwCause(CArchiveException::writeOnly);
  const unsigned long long buffered = static_cast<unsigned long long>(m_lpBufMax - m_lpBufStart);
  if (pos >= m_nBufBase && pos - m_nBufBase <= buffered) {
    m_lpBufCur = m_lpBufStart + (pos - m_nBufBase);
    return;
  }
  if (!m_pFile || pos > m_pFile->GetLength()) throwBare(CArchiveException::endOfFile);
  m_lpBufCur = m_lpBufMax = m_lpBufStart;
  m_pFile->Seek(static_cast<int64_t>(pos), CFile::begin);
  m_nBufBase = pos;
}

unsigned long long CArchive::GetBytesLeft() const {
  if (!m_pFile) return 0;
  const unsigned long long length = m_pFile->GetLength();
  const unsigned long long pos = GetPosition();
  return pos > length ? 0 : length - pos;
}

void CArchive::PatchAt(unsigned long long pos, const void* data, unsigned size) {
  if (IsLoading()) throwCause(CArchiveException::readOnly);
  if (size == 0) return;
  const unsigned long long pending = static_cast<unsigned long long>(m_lpBufCur - m_lpBufStart);
  if (pos >= m_nBufBase && pos - m_nBufBase <= pending && size <= pending - (pos - m_nBufBase)) {
    std::memcpy(m_lpBufStart + (pos - m_nBufBase), data, size);
    return;
  }
  if (!m_pFile) throwCause(CArchiveException::genericException);
  Flush();
  const unsigned long long here = m_nBufBase;
  m_pFile->Seek(static_cast<int64_t>(pos), CFile::begin);
  m_pFile->Write(data, size);
  m_pFile->Seek(static_cast<int64_t>(here), CFile::begin);
}

void CArchive::SyncPosition(bool fromFile) {
  Flush();
  m_nBufBase = fromFile && m_pFile ? m_pFile->GetPosition() : 0;
}

void CArchive::WriteCount(unsigned long long count) {
  auto put16 = [this](uint16_t v) { putBytes(&v, 2); };
  auto put32 = [this](uint32_t v) { putBytes(&v, 4); };
  if (IsLoading()) throwCause(CArchiveException::readOnly);
  if (count < 0xFFFFu) {
    put16(static_cast<uint16_t>(count));
  } else if (count < 0xFFFFFFFFull) {
    put16(0xFFFF);
    put32(static_cast<uint32_t>(count));
  } else {
    put16(0xFFFF);
    put32(0xFFFFFFFFu);
    putBytes(&count, 8);
  }
}

unsigned long long CArchive::ReadCount() {
  if (IsStoring()) throwCause(CArchiveException::writeOnly);
  return DecodeCount([this](auto v) {
    getBytes(&v, sizeof v);
    return v;
  });
}

// Object pointers to numbers in one flat table (open addressing, linear probing, at most half
// full): no allocation per object, and a lookup touches one or two cache lines. Null is not a
// key: its number is always 0.
struct CArchive::StoreMap {
  struct Entry {
    const CObject* object = nullptr;
    uint32_t number = 0;
  };
  std::unique_ptr<Entry[]> slots;
  size_t mask = 0;  // slot count - 1 (a power of two), or 0 before the first object
  size_t used = 0;
  uint32_t count = 1;  ///< the next number to give (numbers given so far, null's 0 included)

  static size_t hash(const CObject* object) {
    // Objects made one after another sit close together: neighbouring slots keep them in the
    // same cache lines (the table is walked in the order they are written). The bits above
    // a megabyte are folded in so that far-apart objects spread over the table.
    const uintptr_t p = reinterpret_cast<uintptr_t>(object);
    return static_cast<size_t>((p >> 4) ^ (p >> 20) ^ (p >> 36));
  }

  // The entry of `object`: its own, or the empty one where it would go.
  Entry& find(const CObject* object) {
    for (size_t i = hash(object) & mask;; i = (i + 1) & mask) {
      Entry& e = slots[i];
      if (e.object == object || e.object == nullptr) return e;
    }
  }

  void grow() {
    const size_t size = mask ? (mask + 1) * 2 : 64;
    std::unique_ptr<Entry[]> old = std::exchange(slots, std::make_unique<Entry[]>(size));
    const size_t oldSize = mask ? mask + 1 : 0;
    mask = size - 1;
    for (size_t i = 0; i < oldSize; ++i) {
      if (old[i].object) find(old[i].object) = old[i];
    }
  }

  // The entry of `object`, made (empty number) when it is new; `added` says which.
  Entry& entry(const CObject* object, bool& added) {
    if ((used + 1) * 2 > (mask ? mask + 1 : 0)) grow();
    Entry& e = find(object);
    added = e.object == nullptr;
    return e;
  }
};

CArchive::StoreMap& CArchive::storeMap() {
  if (!m_pStoreMap) m_pStoreMap = std::make_shared<StoreMap>();
  return *m_pStoreMap;
}

void CArchive::CheckCount() {
  if (m_pStoreMap && m_pStoreMap->count >= kMaxObjectCount) throwBare(CArchiveException::badIndex);
}

bool CArchive::mapObjectNumber(const CObject* object, uint32_t& number) {
  StoreMap& map = storeMap();
  if (!object) {
    number = 0;
    return false;
  }
  bool added = false;
  StoreMap::Entry& e = map.entry(object, added);
  if (added) {
    if (map.count >= kMaxObjectCount) throwBare(CArchiveException::badIndex);
    e.object = object;
    e.number = map.count++;
    ++map.used;
  }
  number = e.number;
  return added;
}

void CArchive::setObjectNumber(const CObject* object, uint32_t number) {
  if (!object) return;  // null is always 0
  StoreMap& map = storeMap();
  bool added = false;
  StoreMap::Entry& e = map.entry(object, added);
  if (added) {
    e.object = object;
    ++map.used;
  }
  e.number = number;
}

void CArchive::MapObject(const CObject* object) {
  uint32_t number;
  mapObjectNumber(object, number);
}

// The framework archive: buffering over a platform file, counts and the store-side object map.
#include "zrutil/platform/win/CArchive.h"

#include <cstdlib>
#include <cstring>
#include <new>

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

CArchive::StoreMap& CArchive::storeMap() {
  if (!m_pStoreMap) {
    m_pStoreMap = std::make_shared<StoreMap>();
    m_pStoreMap->numbers.emplace(nullptr, 0);
    m_pStoreMap->count = 1;
  }
  return *m_pStoreMap;
}

void CArchive::CheckCount() {
  if (m_pStoreMap && m_pStoreMap->count >= kMaxObjectCount) throwBare(CArchiveException::badIndex);
}

bool CArchive::mapObjectNumber(const CObject* object, uint32_t& number) {
  StoreMap& map = storeMap();
  auto [it, added] = map.numbers.try_emplace(object, map.count);
  if (added) {
    if (map.count >= kMaxObjectCount) {
      map.numbers.erase(it);
      throwBare(CArchiveException::badIndex);
    }
    ++map.count;
  }
  number = it->second;
  return added;
}

void CArchive::MapObject(const CObject* object) {
  uint32_t number;
  mapObjectNumber(object, number);
}

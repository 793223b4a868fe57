// The framework's memory file: a growable malloc'd buffer or a fixed caller buffer.
#include "zrutil/platform/win/CMemFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "zrutil/platform/win/CMemoryException.h"

IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(unsigned growBytes) : m_nGrowBytes(growBytes) {}

// Attach runs on the default members (a null, owned buffer), so its freeBuffer call has nothing to
// release before it takes over `buffer`.
CMemFile::CMemFile(unsigned char* buffer, size_t size, unsigned growBytes)
    : m_nGrowBytes(growBytes) {
  Attach(buffer, size, growBytes);
}

CMemFile::~CMemFile() {
  freeBuffer();
}

// Frees only a buffer the file allocated, then returns to the empty, owning state that growTo
// relies on: realloc of a null pointer allocates afresh.
void CMemFile::freeBuffer() {
  if (m_bOwnsBuffer) std::free(m_lpBuffer);
  m_lpBuffer = nullptr;
  m_bOwnsBuffer = true;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
}

void CMemFile::Attach(unsigned char* buffer, size_t size, unsigned growBytes) {
  freeBuffer();
  m_lpBuffer = buffer;
  m_bOwnsBuffer = false;
  m_nGrowBytes = growBytes;
  // A null buffer counts as size 0 whatever `size` says. A fixed buffer (grow 0) is all content
  // from the start, so 64 attached bytes read back as length 64; a growable one starts empty and
  // its bytes are only overwritten.
  m_nBufferSize = buffer ? size : 0;
  m_nFileSize = growBytes == 0 ? m_nBufferSize : 0;
}

unsigned char* CMemFile::Detach() {
  unsigned char* buffer = m_lpBuffer;
  m_lpBuffer = nullptr;
  m_bOwnsBuffer = true;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  return buffer;
}

bool CMemFile::Open(const char16_t* path, unsigned, CFileException* error) {
  if (error) {
    error->m_cause = CFileException::genericException;
    error->m_lOsError = EINVAL;
    error->m_strFileName = path ? path : u"";
  }
  return false;
}

void CMemFile::growTo(size_t newSize) {
  if (newSize <= m_nBufferSize) return;
  if (m_nGrowBytes == 0) AfxThrowMemoryException();
  // Whole grow steps, and at least half the current size more, so that a long run of writes
  // reallocates a logarithmic number of times instead of once per step.
  const size_t step = m_nGrowBytes;
  // Keeps newSize at most half the range less one step, so neither the 1.5x target nor adding step
  // - 1 when rounding can wrap size_t.
  if (newSize > std::numeric_limits<size_t>::max() / 2 - step) AfxThrowMemoryException();
  const size_t wanted = std::max(newSize, m_nBufferSize + m_nBufferSize / 2);
  // E.g. buffer 1024, step 1024, newSize 1030: wanted = max(1030, 1536) = 1536, rounded up to
  // 2048.
  const size_t rounded = (wanted + step - 1) / step * step;
  unsigned char* bigger;
  if (m_bOwnsBuffer) {
    bigger = static_cast<unsigned char*>(std::realloc(m_lpBuffer, rounded));
  } else {
    bigger = static_cast<unsigned char*>(std::malloc(rounded));
    if (bigger && m_nFileSize) std::memcpy(bigger, m_lpBuffer, m_nFileSize);
  }
  // A failed realloc keeps the old block and no field has changed yet, so the throw leaves the
  // file intact.
  if (!bigger) AfxThrowMemoryException();
  m_lpBuffer = bigger;
  m_bOwnsBuffer = true;
  m_nBufferSize = rounded;
}

unsigned CMemFile::Read(void* buffer, unsigned count) {
  // The position may lie past the end after a Seek; that reads as the end.
  if (count == 0 || m_nPosition >= m_nFileSize) return 0;
  size_t n = m_nFileSize - m_nPosition;
  if (n > count) n = count;
  std::memcpy(buffer, m_lpBuffer + m_nPosition, n);
  m_nPosition += n;
  return static_cast<unsigned>(n);
}

void CMemFile::Write(const void* buffer, unsigned count) {
  if (count == 0) return;
  // Refuses a write whose end position would wrap size_t.
  if (m_nPosition > std::numeric_limits<size_t>::max() - count) AfxThrowMemoryException();
  const size_t end = m_nPosition + count;
  growTo(end);
  // Fills the gap left by a seek past the end, so stale buffer bytes never become content: length
  // 3, position 10, writing 2 bytes zeroes bytes 3..9 and gives length 12.
  if (m_nPosition > m_nFileSize)
    std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
  std::memcpy(m_lpBuffer + m_nPosition, buffer, count);
  m_nPosition = end;
  if (end > m_nFileSize) m_nFileSize = end;
}

uint64_t CMemFile::Seek(int64_t offset, unsigned from) {
  int64_t base;
  if (from == begin) {
    base = 0;
  } else if (from == current) {
    base = static_cast<int64_t>(m_nPosition);
  } else if (from == end) {
    base = static_cast<int64_t>(m_nFileSize);
  } else {
    AfxThrowFileException(CFileException::badSeek, EINVAL);
  }
  // Rejects a result below 0 or above INT64_MAX; base 5 with offset -6 throws. A position past the
  // end touches no memory until a write.
  if ((offset < 0 && base + offset < 0) ||
      (offset > 0 && offset > std::numeric_limits<int64_t>::max() - base)) {
    AfxThrowFileException(CFileException::badSeek, EINVAL);
  }
  m_nPosition = static_cast<size_t>(base + offset);
  return m_nPosition;
}

void CMemFile::SetLength(uint64_t length) {
  if (length > std::numeric_limits<size_t>::max()) AfxThrowMemoryException();
  const size_t n = static_cast<size_t>(length);
  growTo(n);
  // Shrinking keeps the buffer's size, so growing back later needs no allocation.
  if (n > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, n - m_nFileSize);
  m_nFileSize = n;
  if (m_nPosition > n) m_nPosition = n;
}

// After Close the object is empty but usable; the next write allocates a new buffer.
void CMemFile::Close() {
  freeBuffer();
}

// DscFile: window reads on absolute offsets, the line-start test across blocks, the carry of a
// line cut by a block boundary, and repositioning.
#include "zrutil/docscan/internal/DscFile.h"

#include <algorithm>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "zrutil/platform/os/PosixFile.h"

using zr::platform::PosixFile;
using zr::platform::UniqueFd;

namespace zr::detail {

namespace {

inline bool isLineEnd(char c) {
  return c == '\r' || c == '\n';
}

// Index of the first CR or LF in block[from, end), or `end`. Lines are short: one pass over
// 16 bytes at a time beats two library searches, whose calls cost more than the search.
inline int lineEnd(const char* block, int from, int end) {
  int i = from;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; end - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    if (hits != 0) return i + __builtin_ctz(static_cast<unsigned>(hits));
  }
#endif
  while (i < end && !isLineEnd(block[i])) ++i;
  return i;
}

// Index of the first '%' in block[from, end) that stands at a line start, or `end`; `before` is
// the character before block[from]. A '%' inside a line is passed over without stopping.
inline int commentStart(const char* block, int from, int end, char before) {
  if (from >= end) return end;
  if (block[from] == '%' && isLineEnd(before)) return from;
  int i = from + 1;
#if defined(__SSE2__)
  const __m128i percent = _mm_set1_epi8('%');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; end - i >= 16; i += 16) {
    // A hit is a '%' whose preceding byte (the same lane of the load one byte earlier) ends a
    // line.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
    const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i - 1));
    const __m128i starts = _mm_or_si128(_mm_cmpeq_epi8(prev, cr), _mm_cmpeq_epi8(prev, lf));
    const int hits = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(v, percent), starts));
    if (hits != 0) return i + __builtin_ctz(static_cast<unsigned>(hits));
  }
#endif
  for (; i < end; ++i) {
    if (block[i] == '%' && isLineEnd(block[i - 1])) return i;
  }
  return end;
}

}  // namespace

DscFile::DscFile() = default;

DscFile::~DscFile() {
  close();
}

bool DscFile::open(const std::string& path, int* error) {
  close();
  if (!m_window) m_window = std::make_unique<char[]>(kWindowSize);
  int fd = -1;
  int64_t size = 0;
  int err = PosixFile::open(path, 0, false, fd);
  UniqueFd opened(fd);
  if (err == 0) err = PosixFile::seek(fd, 0, 2, size);  // ESPIPE: not a seekable file (a pipe)
  if (error) *error = err;
  if (err != 0) return false;
  m_fd = std::move(opened);
  m_fileSize = size;
  m_prevKnown = false;
  setSection(0, size);
  return true;
}

void DscFile::close() {
  m_fd.reset();
  m_fileSize = 0;
  m_blockNo = -1;
  m_block = nullptr;
  m_end = m_cur = 0;
  m_atEnd = true;
  m_windowStart = -1;
  m_windowBytes = 0;
}

size_t DscFile::readAt(int64_t offset, void* buf, size_t n) {
  if (!m_fd || offset < 0) return 0;
  size_t done = 0;
  // A read error ends the data where it happened, as the end of the file would.
  (void)PosixFile::readFullyAt(m_fd.get(), offset, buf, n, done);
  return done;
}

void DscFile::setSection(int64_t offset, int64_t length) {
  offset = std::clamp<int64_t>(offset, 0, m_fileSize);
  length = std::clamp<int64_t>(length, 0, m_fileSize - offset);
  m_sectionOffset = offset;
  m_sectionEnd = offset + length;
  m_atEnd = true;
  // The window was cut at the old section's end; nothing held may outlive it.
  m_blockNo = -1;
  m_block = nullptr;
  m_end = m_cur = 0;
  m_windowStart = -1;
  m_windowBytes = 0;
}

bool DscFile::loadBlock(int64_t blockNo) {
  const int64_t start = blockNo * kBlockSize;
  const int64_t stop = std::min<int64_t>(start + kBlockSize, m_sectionEnd);
  m_blockNo = -1;
  m_end = m_cur = 0;
  if (start >= stop) return false;
  if (m_windowStart < 0 || start < m_windowStart || start >= m_windowStart + m_windowBytes) {
    // A new window from this block on; it ends at the section's end, so every block in it is
    // whole unless the section or the file ends there.
    const int64_t want = std::min<int64_t>(kWindowSize, m_sectionEnd - start);
    const size_t got = readAt(start, m_window.get(), static_cast<size_t>(want));
    if (got == 0) {
      m_windowStart = -1;
      m_windowBytes = 0;
      return false;
    }
    m_windowStart = start;
    m_windowBytes = static_cast<int>(got);
  }
  const int64_t inWindow = start - m_windowStart;
  m_block = m_window.get() + inWindow;
  m_end = static_cast<int>(std::min<int64_t>(stop - start, m_windowBytes - inWindow));
  m_blockNo = blockNo;
  return true;
}

bool DscFile::loadNextBlock() {
  if (m_blockNo < 0) return false;
  const char last = m_end > 0 ? m_block[m_end - 1] : '\0';
  if (!loadBlock(m_blockNo + 1)) return false;
  m_prevChar = last;
  m_prevKnown = true;
  return true;
}

void DscFile::reposition(int64_t position) {
  const int64_t abs = m_sectionOffset + std::max<int64_t>(position, 0);
  if (abs >= m_sectionEnd) {
    m_atEnd = true;
    m_cur = m_end;
    return;
  }
  const int64_t blockNo = abs / kBlockSize;
  if (blockNo != m_blockNo) {
    if (!loadBlock(blockNo)) {
      m_atEnd = true;
      return;
    }
    m_prevKnown = false;
  }
  const int cur = static_cast<int>(abs - blockNo * kBlockSize);
  if (cur >= m_end) {  // the file ended early
    m_atEnd = true;
    m_cur = m_end;
    return;
  }
  m_cur = cur;
  m_atEnd = false;
  if (cur == 0 && !m_prevKnown && abs != m_sectionOffset) {
    // The line-start test of the block's first byte needs the byte before it, which the window
    // holds unless the block is its first.
    char c = '\0';
    if (abs > m_windowStart) {
      c = m_window[static_cast<size_t>(abs - 1 - m_windowStart)];
    } else if (readAt(abs - 1, &c, 1) != 1) {
      c = '\0';
    }
    m_prevChar = c;
    m_prevKnown = true;
  }
}

int64_t DscFile::position() const {
  if (m_atEnd || m_blockNo < 0) return sectionLength();
  return m_blockNo * kBlockSize + m_cur - m_sectionOffset;
}

bool DscFile::nextLine(const char*& line, int& length) {
  if (m_atEnd) return false;
  for (;;) {
    if (m_cur >= m_end && !loadNextBlock()) {
      m_atEnd = true;
      return false;
    }
    const int64_t blockStart = m_blockNo * kBlockSize;
    // The section's first byte stands at a line start whatever precedes it.
    const bool sectionStart = blockStart + m_cur == m_sectionOffset;
    const char before = sectionStart ? '\n' : m_cur > 0 ? m_block[m_cur - 1] : m_prevChar;
    const int i = commentStart(m_block, m_cur, m_end, before);
    if (i >= m_end) {
      m_cur = m_end;
      continue;
    }
    const int j = lineEnd(m_block, i + 1, m_end);
    m_linePos = blockStart + i - m_sectionOffset;
    if (j < m_end) {
      line = m_block + i;
      length = j - i;
      m_cur = j;
      return true;
    }
    // The line runs to the end of the block.
    const int part = m_end - i;
    const bool full = m_end == kBlockSize && blockStart + kBlockSize < m_sectionEnd;
    if (!full || part >= kCarrySize) {
      line = m_block + i;
      length = part;
      m_cur = m_end;
      return true;
    }
    std::memcpy(m_carry, m_block + i, static_cast<size_t>(part));
    const int64_t linePos = m_linePos;
    if (!loadNextBlock()) {
      line = m_carry;
      length = part;
      m_atEnd = true;
      return true;
    }
    const int room = kCarrySize - part;
    int take = 0;
    while (take < m_end && take < room && !isLineEnd(m_block[take])) ++take;
    std::memcpy(m_carry + part, m_block, static_cast<size_t>(take));
    m_cur = take;
    m_linePos = linePos;
    line = m_carry;
    length = part + take;
    return true;
  }
}

}  // namespace zr::detail

// DscFile: block reads on absolute offsets, the line-start test across blocks, the carry of a
// line cut by a block boundary, and repositioning.
#include "zrutil/docscan/internal/DscFile.h"

#include <algorithm>
#include <cstring>

#include "zrutil/platform/PosixFile.h"

using zr::platform::PosixFile;

namespace zr::detail {

namespace {

inline bool isLineEnd(char c) {
  return c == '\r' || c == '\n';
}

// Index of the first CR or LF in block[from, end), or `end`. Two library searches beat a byte
// loop on lines of typical length.
inline int lineEnd(const char* block, int from, int end) {
  const char* s = block + from;
  const size_t len = static_cast<size_t>(end - from);
  const void* lf = std::memchr(s, '\n', len);
  const size_t span = lf ? static_cast<size_t>(static_cast<const char*>(lf) - s) : len;
  const void* cr = std::memchr(s, '\r', span);
  if (cr) return from + static_cast<int>(static_cast<const char*>(cr) - s);
  return from + static_cast<int>(span);
}

}  // namespace

DscFile::DscFile() = default;

DscFile::~DscFile() {
  close();
}

bool DscFile::open(const std::string& path) {
  close();
  int fd = -1;
  if (PosixFile::open(path, 0, false, fd) != 0) return false;
  int64_t size = 0;
  if (PosixFile::seek(fd, 0, 2, size) != 0) {  // not a seekable file (a pipe): refused
    PosixFile::close(fd);
    return false;
  }
  m_fd = fd;
  m_fileSize = size;
  m_filePos = size;
  m_blockNo = -1;
  m_end = m_cur = 0;
  m_atEnd = true;
  m_prevKnown = false;
  setSection(0, size);
  return true;
}

void DscFile::close() {
  if (m_fd >= 0) PosixFile::close(m_fd);
  m_fd = -1;
  m_fileSize = 0;
  m_blockNo = -1;
  m_end = m_cur = 0;
  m_atEnd = true;
}

size_t DscFile::readAt(int64_t offset, void* buf, size_t n) {
  if (m_fd < 0 || offset < 0) return 0;
  if (m_filePos != offset) {
    int64_t pos = -1;
    if (PosixFile::seek(m_fd, offset, 0, pos) != 0) {
      m_filePos = -1;
      return 0;
    }
    m_filePos = pos;
  }
  size_t done = 0;
  if (PosixFile::readFully(m_fd, buf, n, done) != 0) {
    m_filePos = -1;
    return done;
  }
  m_filePos += static_cast<int64_t>(done);
  return done;
}

void DscFile::setSection(int64_t offset, int64_t length) {
  offset = std::clamp<int64_t>(offset, 0, m_fileSize);
  length = std::clamp<int64_t>(length, 0, m_fileSize - offset);
  m_sectionOffset = offset;
  m_sectionEnd = offset + length;
  m_atEnd = true;
}

bool DscFile::loadBlock(int64_t blockNo) {
  const int64_t start = blockNo * kBlockSize;
  const int64_t stop = std::min<int64_t>(start + kBlockSize, m_sectionEnd);
  m_blockNo = -1;
  m_end = m_cur = 0;
  if (start >= stop) return false;
  const size_t got = readAt(start, m_block, static_cast<size_t>(stop - start));
  if (got == 0) return false;
  m_blockNo = blockNo;
  m_end = static_cast<int>(got);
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
    // The line-start test of the block's first byte needs the byte before it.
    char c = '\0';
    if (readAt(abs - 1, &c, 1) != 1) c = '\0';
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
    const void* hit = std::memchr(m_block + m_cur, '%', static_cast<size_t>(m_end - m_cur));
    if (hit == nullptr) {
      m_cur = m_end;
      continue;
    }
    const int i = static_cast<int>(static_cast<const char*>(hit) - m_block);
    const int64_t blockStart = m_blockNo * kBlockSize;
    const bool sectionStart = blockStart + i == m_sectionOffset;
    const char before = i > 0 ? m_block[i - 1] : m_prevChar;
    if (!sectionStart && !isLineEnd(before)) {
      m_cur = i + 1;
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

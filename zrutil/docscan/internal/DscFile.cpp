// DscFile: window reads on absolute offsets, the line-start test across blocks, the carry of a
// line cut by a block boundary, and repositioning.
#include "zrutil/docscan/internal/DscFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "zrutil/docscan/internal/DscReadAhead.h"
#include "zrutil/docscan/internal/DscSearch.h"
#include "zrutil/platform/os/PosixFile.h"

using zr::platform::PosixFile;
using zr::platform::UniqueFd;

namespace zr::detail {

namespace {

std::atomic<bool> readAheadAllowed{true};

}  // namespace

void DscFile::setReadAheadAllowed(bool allowed) {
  readAheadAllowed.store(allowed);
}

DscFile::DscFile() : m_search(&lineSearch()) {}

DscFile::~DscFile() {
  close();
}

bool DscFile::open(const std::string& path, int* error) {
  close();
  if (!m_ownWindow) m_ownWindow = std::make_unique<char[]>(kWindowSize);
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
  m_readAhead.reset();  // its thread reads the descriptor: it ends first
  m_windowsRead = 0;
  m_window = nullptr;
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
  if (m_readAhead) m_readAhead->restart(-1, m_sectionEnd);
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
    if (!fillWindow(start)) {
      m_window = nullptr;
      m_windowStart = -1;
      m_windowBytes = 0;
      return false;
    }
  }
  const int64_t inWindow = start - m_windowStart;
  m_block = m_window + inWindow;
  m_end = static_cast<int>(std::min<int64_t>(stop - start, m_windowBytes - inWindow));
  m_blockNo = blockNo;
  return true;
}

bool DscFile::fillWindow(int64_t start) {
  // Two windows into a file that holds more, the scan is long enough to pay for a thread.
  if (!m_readAhead && ++m_windowsRead >= 2 && m_sectionEnd - start > 2 * kWindowSize &&
      readAheadAllowed.load(std::memory_order_relaxed)) {
    try {
      m_readAhead = std::make_unique<DscReadAhead>(m_fd.get(), kWindowSize);
      m_readAhead->restart(start, m_sectionEnd);
    } catch (const std::system_error&) {  // no thread to be had: read here, as before
      m_readAhead.reset();
    } catch (const std::bad_alloc&) {
      m_readAhead.reset();
    }
  }
  if (m_readAhead) {
    const char* data = nullptr;
    int64_t at = 0;
    int bytes = 0;
    if (!m_readAhead->take(start, data, at, bytes)) return false;
    m_window = data;
    m_windowStart = at;
    m_windowBytes = bytes;
    return true;
  }
  // A window from this block on; it ends at the section's end, so every block in it is whole
  // unless the section or the file ends there.
  const int64_t want = std::min<int64_t>(kWindowSize, m_sectionEnd - start);
  const size_t got = readAt(start, m_ownWindow.get(), static_cast<size_t>(want));
  if (got == 0) return false;
  m_window = m_ownWindow.get();
  m_windowStart = start;
  m_windowBytes = static_cast<int>(got);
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
    const int i = m_search->commentStart(m_block, m_cur, m_end, before);
    if (i >= m_end) {
      m_cur = m_end;
      continue;
    }
    const int j = m_search->lineEnd(m_block, i + 1, m_end);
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

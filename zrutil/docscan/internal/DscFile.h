// DscFile: the buffered reader of comment lines under the DSC scanner. It works on 4,096-byte
// blocks aligned on absolute file offsets and returns only lines that begin with '%' at a line
// start; a line cut by a block boundary is joined in a 512-byte carry buffer. Blocks come from a
// window of eight blocks read with one call, so that a scan costs few system calls; moving within
// the window reads nothing.
//
//   DscFile f;  const char* line;  int len;
//   if (f.open("/srv/job.ps")) { f.setSection(0, f.fileSize()); f.reposition(0);
//     while (f.nextLine(line, len)) use(line, len, f.linePosition()); }
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/os/UniqueFd.h"

namespace zr::detail {

class DscReadAhead;
struct LineSearch;

/// Not thread-safe: one reader belongs to one scan. Positions are offsets from the start of the
/// PostScript section set with setSection. Never reads outside [offset, offset + length) of that
/// section, nor past the end of the file.
class ZR_API DscFile {
 public:
  static constexpr int kBlockSize = 4096;
  static constexpr int kCarrySize = 512;
  /// Bytes read by one call: a few blocks cost hardly more than one to read, while reading much
  /// further would copy binary data that the scan then skips.
  static constexpr int kWindowSize = 8 * kBlockSize;

  DscFile();
  virtual ~DscFile();
  DscFile(const DscFile&) = delete;
  DscFile& operator=(const DscFile&) = delete;

  /// Opens `path` (UTF-8) read-only; false when it cannot be opened or is not a file that can
  /// be read at any position (a pipe: ESPIPE), with the errno value in `*error` when given. The
  /// section is the whole file until setSection is called, and nothing is read until reposition
  /// is called.
  bool open(const std::string& path, int* error = nullptr);
  void close();
  bool isOpen() const { return static_cast<bool>(m_fd); }
  int64_t fileSize() const { return m_fileSize; }

  /// Reads up to `n` bytes at absolute file offset `offset`; the number read (0 at the end or on
  /// an error).
  size_t readAt(int64_t offset, void* buf, size_t n);

  /// Sets the PostScript section, clipped to the file. Reading stops at its end.
  void setSection(int64_t offset, int64_t length);
  int64_t sectionOffset() const { return m_sectionOffset; }
  int64_t sectionLength() const { return m_sectionEnd - m_sectionOffset; }

  /// Moves to `position` (from the section's start): reads the block that holds it unless it is
  /// held, and drops any carried part. The character before position 0 counts as a line feed.
  /// A position at or beyond the section's end leaves nothing more to read.
  void reposition(int64_t position);

  /// The next comment line, without its CR/LF: `line` stays valid until the next call. A line is
  /// at most kBlockSize bytes, kCarrySize when it was joined across a block boundary. False at
  /// the end of the section.
  bool nextLine(const char*& line, int& length);

  /// Position of the first character of the last line returned.
  int64_t linePosition() const { return m_linePos; }
  /// Position where reading goes on (after the last line returned, or the section's end).
  int64_t position() const;

  /// Whether scans of several windows read ahead on a thread of their own (the default), or
  /// read every window themselves; the two give the same lines. Affects files opened later.
  static void setReadAheadAllowed(bool allowed);

 private:
  bool loadBlock(int64_t blockNo);
  bool loadNextBlock();
  // Makes the window that holds absolute offset `start` (a block start) current: from the
  // read-ahead thread on a file of several windows, else read here. False when nothing is there.
  bool fillWindow(int64_t start);

  zr::platform::UniqueFd m_fd;
  int64_t m_fileSize = 0;
  int m_cur = 0;  // index in m_block of the next byte to look at
  int m_end = 0;  // bytes held in m_block
  int64_t m_blockNo = -1;
  char m_prevChar = '\n';  // the character before m_block[0]
  bool m_atEnd = true;
  bool m_prevKnown = false;             // m_prevChar belongs to the block held
  const char* m_block = nullptr;        // the block held, inside m_window
  const char* m_window = nullptr;       // the window held: m_ownWindow or the read-ahead's
  std::unique_ptr<char[]> m_ownWindow;  // kWindowSize bytes, allocated by open
  int64_t m_windowStart = -1;           // file offset of m_window[0] (a block start), -1: none
  int m_windowBytes = 0;                // bytes held in m_window
  int m_windowsRead = 0;                // windows read since open: the read-ahead starts at 2
  std::unique_ptr<DscReadAhead> m_readAhead;
  const LineSearch* m_search;  // the line searches in the widest vectors the processor has  //
                               // reads windows ahead on a file of several
  char m_carry[kCarrySize];
  int64_t m_linePos = 0;
  int64_t m_sectionOffset = 0;
  int64_t m_sectionEnd = 0;
};

}  // namespace zr::detail

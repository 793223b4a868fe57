// CStdioFile: the framework's text file: a buffered stream over the same descriptor and share
// machinery as CFile, with line input and output.
//
//   CStdioFile f;
//   if (f.Open(u"/tmp/notes.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeText)) {
//     f.WriteString(u"first line\n");
//   }
#pragma once
/// \file
/// \ingroup layer_platform

#include <cstdio>

#include "zrutil/platform/win/CFile.h"

/// A text file: a CFile (same descriptor, open flags and share modes) with a buffered C stdio
/// stream on it and line input and output. Operations on a file that is not open raise
/// CFileException* (invalidFile); other failures raise with the errno's cause. One object is
/// not for use by several threads at once.
///
/// Lines end in the native line feed: writing emits "\n" as given (no CR is added); reading in
/// text mode turns CR LF into LF so that files made on Windows read the same. Wide text is
/// converted with the C library's LC_CTYPE locale.
/// \ingroup layer_platform
class ZR_API CStdioFile : public CFile {
  DECLARE_DYNAMIC(CStdioFile)
 public:
  /// A text file with nothing open.
  CStdioFile() = default;
  /// Closes the stream, if open, ignoring errors (call Close() to learn them).
  ~CStdioFile() override;

  /// Opens as CFile::Open does; text mode unless `flags` has typeBinary. A stream that cannot
  /// be set up on the descriptor also fails, with `error` filled from its errno.
  bool Open(const char16_t* path, unsigned flags, CFileException* error = nullptr) override;

  /// Reads up to `count` bytes; in text mode each CR LF arrives as LF. Fewer only at the end
  /// of the file; accessDenied on a file opened modeWrite.
  unsigned Read(void* buffer, unsigned count) override;
  /// Writes the bytes as they are, through the stream's buffer; accessDenied on a file opened
  /// modeRead. A failure may show only when the buffer is flushed.
  void Write(const void* buffer, unsigned count) override;
  /// Moves the stream's position to `offset` bytes from `from` and returns the new position; a
  /// negative position or an unknown origin raises badSeek.
  uint64_t Seek(int64_t offset, unsigned from) override;
  /// The file's size in bytes, after flushing the stream's buffer.
  uint64_t GetLength() const override;
  /// The stream's position in bytes from the start, written-but-buffered bytes included (a CR
  /// LF read as LF still counts two bytes).
  uint64_t GetPosition() const override;
  /// Flushes the stream's buffer, then cuts or extends the file as CFile::SetLength does.
  void SetLength(uint64_t length) override;
  /// Hands the stream's buffer to the system (fflush); unlike CFile::Flush it does not wait
  /// for the storage device. Nothing when no file is open.
  void Flush() override;
  /// Flushes and closes the stream and its descriptor; raises when that fails, after which
  /// the file is closed all the same.
  void Close() override;
  /// Closes the stream and its descriptor, ignoring any failure (buffered data may be lost).
  void Abort() override;

  /// Reads one line of at most `max` - 1 UTF-16 units into `buffer`, keeping its line feed,
  /// and terminates it. Returns `buffer`, or null at the end of the file (or for a null buffer
  /// or `max` 0). Bytes the locale cannot decode are read as UTF-8 (invalid ones as U+FFFD).
  /// A character that does not fit is left for the next call; only when nothing fits (a 2-unit
  /// buffer meeting a surrogate pair, or undecodable bytes) does the call take part of it: one
  /// half of the pair, or one undecodable byte. So every call with room for a unit moves on.
  /// A read error raises CFileException*.
  char16_t* ReadString(char16_t* buffer, unsigned max);
  /// Writes `text` (null: nothing) converted to the locale's multibyte encoding. Text the
  /// locale cannot represent raises CFileException* (genericException, EILSEQ) and writes
  /// nothing; a write error raises CFileException*.
  void WriteString(const char16_t* text);
  /// Writes the bytes of `text` as they are; errors are not reported, and nothing happens when
  /// no file is open or `text` is null.
  void WriteString(const char* text);

  /// The stdio stream on m_hFile, owned by this object (closing it closes the descriptor too);
  /// null while no file is open.
  FILE* m_pStream = nullptr;

 private:
  bool textMode() const { return !(m_openFlags & typeBinary); }
  /// The second half of a surrogate pair that a 2-unit ReadString split; the next ReadString
  /// returns it first. Cleared by anything that moves or replaces the stream.
  char16_t m_pendingUnit = 0;
  void checkStream() const;
  [[noreturn]] void throwStreamError() const;
};

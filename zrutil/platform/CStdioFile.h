// CStdioFile: the framework's text file: a buffered stream over the same descriptor and share
// machinery as CFile, with line input and output.
//
//   CStdioFile f;
//   if (f.Open(u"/tmp/notes.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeText)) {
//     f.WriteString(u"first line\n");
//   }
#pragma once

#include <cstdio>

#include "zrutil/platform/CFile.h"

// Lines end in the native line feed: writing emits "\n" as given (the Windows original wrote CR
// LF); reading in text mode turns CR LF into LF so that files made on Windows read the same.
// Wide text is converted with the C library's LC_CTYPE locale.
class ZR_API CStdioFile : public CFile {
  DECLARE_DYNAMIC(CStdioFile)
 public:
  CStdioFile() = default;
  ~CStdioFile() override;

  /// Opens as CFile::Open does; text mode unless `flags` has typeBinary.
  bool Open(const char16_t* path, unsigned flags, CFileException* error = nullptr) override;

  /// Reads up to `count` bytes; in text mode each CR LF arrives as LF.
  unsigned Read(void* buffer, unsigned count) override;
  void Write(const void* buffer, unsigned count) override;
  uint64_t Seek(int64_t offset, unsigned from) override;
  uint64_t GetLength() const override;
  uint64_t GetPosition() const override;
  void SetLength(uint64_t length) override;
  /// Hands the stream's buffer to the system (fflush).
  void Flush() override;
  void Close() override;
  void Abort() override;

  /// Reads one line of at most `max` - 1 UTF-16 units into `buffer`, keeping its line feed,
  /// and terminates it. Returns `buffer`, or null at the end of the file (or for a null buffer
  /// or `max` 0). Bytes the locale cannot decode are read as UTF-8 (invalid ones as U+FFFD).
  /// A character that does not fit is left for the next call; only when nothing fits (a 2-unit
  /// buffer meeting a surrogate pair, or undecodable bytes) does the call take part of it: one
  /// half of the pair, or one undecodable byte. So every call with room for a unit moves on.
  /// A read error raises CFileException*.
  char16_t* ReadString(char16_t* buffer, unsigned max);
  /// Writes `text` converted to the locale's multibyte encoding. Text the locale cannot
  /// represent raises CFileException* (genericException, EILSEQ) and writes nothing; a write
  /// error raises CFileException*.
  void WriteString(const char16_t* text);
  /// Writes the bytes of `text` as they are; errors are not reported.
  void WriteString(const char* text);

  FILE* m_pStream = nullptr;

 private:
  bool textMode() const { return !(m_openFlags & typeBinary); }
  /// The second half of a surrogate pair that a 2-unit ReadString split; the next ReadString
  /// returns it first. Cleared by anything that moves or replaces the stream.
  char16_t m_pendingUnit = 0;
  void checkStream() const;
  [[noreturn]] void throwStreamError() const;
};

// AStdioFile: the library's text file: an AFile over a text stream (CStdioFile) with line
// reading and writing. Lines end in "\n"; CR LF from Windows files reads as "\n".
//
//   AStdioFile log;
//   if (log.Open(u"/tmp/run.log", AFile::fileAppend | AFile::fileCreate))
//     log.WriteString(u"started\n");
#pragma once
/// \file
/// \ingroup layer_archive

#include "zrutil/archive/AFile.h"
#include "zrutil/platform/win/CStdioFile.h"

/// The library's text file: an AFile over a text stream, with line reading and writing. Lines
/// end in "\n" (CR LF reads as "\n"); text is written in the C library's LC_CTYPE encoding.
/// \ingroup layer_archive
class ZR_API AStdioFile : public AFile {
  DECLARE_DYNAMIC(AStdioFile)
 public:
  /// A closed file with its text stream object.
  AStdioFile();
  /// Opens as Open(path, flags) does; a failure throws a new AFileException* (genericException,
  /// OS error -1, no file name).
  AStdioFile(const char16_t* path, unsigned flags);

  /// The platform mode of a text open: access, create and no-truncate as AFile translates them;
  /// the share flags are ignored: shareExclusive when writing, else shareDenyWrite; always text.
  static unsigned TranslateOpenFlags(unsigned flags);

  /// AFile's other Open forms, which end in the override below.
  using AFile::Open;
  /// Opens the text stream (closing an open file first); fileAppend positions at the end. The
  /// recorded path is not changed: GetPath asks the stream.
  int Open(const char16_t* path, unsigned flags, AFileException* error = nullptr) override;
  /// Open(path's full form, flags, error); `kind` changes nothing.
  int Open(AFilePath& path, unsigned flags, AFileException* error, AFile::EFileKind kind);

  /// Reads one line of at most `max` - 1 units, keeping its "\n"; null at the end of the file.
  /// Every call with room for a unit reads something: a 2-unit buffer gets the halves of a
  /// surrogate pair from two calls. Read errors raise CFileException*.
  /// Virtual, as the WriteString forms are: a derived file's override is called through an
  /// AStdioFile pointer or reference too.
  virtual char16_t* ReadString(char16_t* buffer, unsigned max);
  /// Writes the text in the C library's LC_CTYPE encoding; errors (text the locale cannot
  /// represent included) raise CFileException*.
  virtual void WriteString(const AString& text);
  /// The same for 0-terminated `text`.
  virtual void WriteString(const char16_t* text);
  /// Writes the bytes as they are; errors are not reported.
  virtual void WriteString(const char* text);

 private:
  CStdioFile& stream() const;
};

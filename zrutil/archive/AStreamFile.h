// AStreamFile: the library's file over a stream of a compound document (an AFile over
// COleStreamFile); archives can be stored in and read from such streams.
//
//   AStreamFile f;
//   AFileException err;
//   if (f.CreateStream(storage, u"Contents", AFile::fileCreate | AFile::fileWrite, &err))
//     f.Write("abc", 3);
#pragma once
/// \file
/// \ingroup layer_archive

#include "zrutil/archive/AFile.h"
#include "zrutil/platform/win/COleStreamFile.h"

/// The library's file over a stream of a compound document (IStream), which archives can be
/// stored in and read from. It holds one reference to its stream and has no path or name.
/// \ingroup layer_archive
class ZR_API AStreamFile : public AFile {
  DECLARE_DYNAMIC(AStreamFile)
 public:
  /// Wraps `stream`, taking over the caller's reference; open when it is not null.
  explicit AStreamFile(IStream* stream = nullptr);

  /// The platform mode of a stream open: read and write give modeReadWrite, else read gives
  /// modeRead, write modeWrite, nothing modeRead (fileCreate and fileAppend imply write);
  /// fileCreate adds modeCreate; always shareExclusive.
  static unsigned TranslateStreamFlags(unsigned flags);

  /// Creates (or with fileCreate replaces) the named stream; returns the open flag. Failures
  /// fill `error` (when given) and never raise.
  int CreateStream(IStorage* storage, const char16_t* name, unsigned flags,
                   AFileException* error = nullptr);
  /// Opens the named stream; fileAppend then moves to its end. Returns the open flag.
  int OpenStream(IStorage* storage, const char16_t* name, unsigned flags,
                 AFileException* error = nullptr);
  /// AFile's other Open forms, which end in the override below.
  using AFile::Open;
  /// A stream file has no path: always 0, nothing changes (use CreateStream or OpenStream).
  int Open(const char16_t* path, unsigned flags, AFileException* error = nullptr) override;

  /// Takes over the caller's reference; open when `stream` is not null.
  void Attach(IStream* stream);
  /// Closes the file without releasing the stream, whose reference passes to the caller.
  IStream* Detach();
  /// The stream, still referenced by this file; null when there is none.
  IStream* GetStream() const;

  /// Empty: a stream file has no name.
  AString GetName() const override { return AString(); }
  /// Empty: a stream file has no path.
  AString GetPath() const override { return AString(); }

 private:
  COleStreamFile* ole() const { return static_cast<COleStreamFile*>(m_pFile); }
};

// The library's file over a compound-document stream.
#include "zrutil/archive/AStreamFile.h"

IMPLEMENT_DYNAMIC(AStreamFile, AFile)

AStreamFile::AStreamFile(IStream* stream) {
  m_pFile = new COleStreamFile(stream);
  // A null stream leaves the file closed until Attach, CreateStream or OpenStream supplies one.
  m_bOpen = stream ? 1 : 0;
}

unsigned AStreamFile::TranslateStreamFlags(unsigned flags) {
  if (flags & (fileCreate | fileAppend)) flags |= fileWrite;
  const bool read = flags & fileRead;
  const bool write = flags & fileWrite;
  // With neither read nor write requested the mode falls back to read; fileAppend alone has
  // already become write here, so it yields modeWrite.
  unsigned mode = read && write ? CFile::modeReadWrite
                  : read        ? CFile::modeRead
                  : write       ? CFile::modeWrite
                                : CFile::modeRead;
  if (flags & fileCreate) mode |= CFile::modeCreate;
  return mode | CFile::shareExclusive;
}

int AStreamFile::CreateStream(IStorage* storage, const char16_t* name, unsigned flags,
                              AFileException* error) {
  // The open flag mirrors the platform call's result, so a failed create leaves the file closed
  // even if it was open before.
  m_bOpen = ole()->CreateStream(storage, name, TranslateStreamFlags(flags), error) ? 1 : 0;
  return m_bOpen;
}

int AStreamFile::OpenStream(IStorage* storage, const char16_t* name, unsigned flags,
                            AFileException* error) {
  m_bOpen = ole()->OpenStream(storage, name, TranslateStreamFlags(flags), error) ? 1 : 0;
  // The stream mode has no append bit, so the end is sought here, and only after a successful
  // open.
  if (m_bOpen && (flags & fileAppend)) SeekToEnd();
  return m_bOpen;
}

int AStreamFile::Open(const char16_t*, unsigned, AFileException*) {
  // All arguments are ignored; the open flag and the stream are left unchanged.
  return 0;
}

void AStreamFile::Attach(IStream* stream) {
  ole()->Attach(stream);
  m_bOpen = stream ? 1 : 0;
}

IStream* AStreamFile::Detach() {
  // Cleared before detaching, so the file reads as closed once the stream is handed out.
  m_bOpen = 0;
  return ole()->Detach();
}

IStream* AStreamFile::GetStream() const {
  return ole()->GetStream();
}

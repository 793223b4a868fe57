// The framework's file object over a compound-document stream.
#include "zrutil/platform/win/COleStreamFile.h"

#include "zrutil/platform/win/CFileException.h"

IMPLEMENT_DYNAMIC(COleStreamFile, CFile)

COleStreamFile::COleStreamFile(IStream* stream) : m_lpStream(stream) {}

COleStreamFile::~COleStreamFile() {
  if (m_lpStream) m_lpStream->Release();
}

int COleStreamFile::CauseOf(HRESULT hr) {
  return CFileException::OleErrorToException(hr);
}

namespace {

// Shared failure path of the open methods: fills `error` with the mapped cause, the raw status as
// OS error and the stream name, and returns false so callers can return it directly.
bool report(HRESULT hr, const char16_t* name, CFileException* error) {
  if (error) {
    error->m_cause = COleStreamFile::CauseOf(hr);
    error->m_lOsError = hr;
    error->m_strFileName = name ? name : u"";
  }
  return false;
}

}  // namespace

bool COleStreamFile::CreateStream(IStorage* storage, const char16_t* name, unsigned flags,
                                  CFileException* error) {
  // Releasing any held stream first means a failed create leaves the object with no stream.
  Close();
  if (!storage) return report(STG_E_INVALIDPOINTER, name, error);
  IStream* stream = nullptr;
  // Only the bits of mask 0x73 plus modeCreate reach the storage; the full flags are kept in
  // m_openFlags.
  HRESULT hr = storage->CreateStream(name, flags & (0x73u | CFile::modeCreate), &stream);
  // Only S_OK counts as success; any other status, even a non-negative one, is reported as
  // failure.
  if (hr != S_OK) return report(hr, name, error);
  m_lpStream = stream;
  m_openFlags = flags;
  return true;
}

bool COleStreamFile::OpenStream(IStorage* storage, const char16_t* name, unsigned flags,
                                CFileException* error) {
  Close();
  if (!storage) return report(STG_E_INVALIDPOINTER, name, error);
  IStream* stream = nullptr;
  HRESULT hr = storage->OpenStream(name, flags & 0x73u, &stream);
  if (hr != S_OK) return report(hr, name, error);
  m_lpStream = stream;
  m_openFlags = flags;
  return true;
}

void COleStreamFile::Attach(IStream* stream) {
  // Attaching the stream already held keeps its single reference instead of releasing it.
  if (m_lpStream && m_lpStream != stream) m_lpStream->Release();
  m_lpStream = stream;
}

IStream* COleStreamFile::Detach() {
  IStream* stream = m_lpStream;
  m_lpStream = nullptr;
  return stream;
}

bool COleStreamFile::Open(const char16_t* path, unsigned, CFileException* error) {
  return report(STG_E_INVALIDFUNCTION, path, error);
}

IStream& COleStreamFile::stream() const {
  // With no stream this raises invalidFile with no OS error, before any stream call is made.
  if (!m_lpStream) AfxThrowFileException(CFileException::invalidFile, -1);
  return *m_lpStream;
}

unsigned COleStreamFile::Read(void* buffer, unsigned count) {
  unsigned long got = 0;
  // AfxThrowOleFileException returns for any non-negative status, so a short read at the end
  // returns the count actually read.
  AfxThrowOleFileException(stream().Read(buffer, count, &got));
  return static_cast<unsigned>(got);
}

void COleStreamFile::Write(const void* buffer, unsigned count) {
  unsigned long written = 0;
  AfxThrowOleFileException(stream().Write(buffer, count, &written));
}

uint64_t COleStreamFile::Seek(int64_t offset, unsigned from) {
  uint64_t pos = 0;
  AfxThrowOleFileException(stream().Seek(offset, from, &pos));
  return pos;
}

uint64_t COleStreamFile::GetLength() const {
  STATSTG st;
  AfxThrowOleFileException(stream().Stat(&st));
  return st.cbSize;
}

uint64_t COleStreamFile::GetPosition() const {
  uint64_t pos = 0;
  // A zero-length seek from the current place reports the position without moving it.
  AfxThrowOleFileException(stream().Seek(0, STREAM_SEEK_CUR, &pos));
  return pos;
}

void COleStreamFile::SetLength(uint64_t length) {
  AfxThrowOleFileException(stream().SetSize(length));
}

void COleStreamFile::Flush() {
  // Unlike the other operations, Flush with no stream does nothing instead of raising.
  if (m_lpStream) AfxThrowOleFileException(m_lpStream->Commit());
}

void COleStreamFile::Close() {
  // Nulling the pointer means a second Close, or the destructor, releases nothing more.
  if (m_lpStream) {
    m_lpStream->Release();
    m_lpStream = nullptr;
  }
}

// XLSWriter: the begin-of-file, dimensions, label and end-of-file records of a BIFF2 worksheet,
// each a little-endian 16-bit record number, a 16-bit data length and the data.
#include "zrutil/docscan/XLSWriter.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "zrutil/platform/os/PosixFile.h"

namespace {

constexpr uint16_t kVersion = 0;
constexpr uint16_t kDocTypeWorksheet = 0x0010;
constexpr uint16_t kBofLength = 6;
constexpr uint16_t kDimensionsLength = 8;
constexpr uint16_t kColumnCount = 10;
constexpr uint16_t kLabelRecord = 0x0004;
constexpr uint16_t kLabelFixedLength = 8;  // row, column, three attribute bytes, text length
constexpr uint16_t kEofRecord = 0x000A;
// The label's text length is one byte.
constexpr size_t kMaxLabelBytes = 255;

}  // namespace

// The file the copies of one writer share; whoever ends it first closes it for all of them.
struct XLSWriter::File {
  std::FILE* stream = nullptr;
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (stream) std::fclose(stream);
  }
};

XLSWriter::XLSWriter(int rows) : m_rows(rows) {}

XLSWriter::~XLSWriter() = default;

XLSWriter::XLSWriter(const XLSWriter& other) = default;

XLSWriter& XLSWriter::operator=(const XLSWriter& other) = default;

XLSWriter::XLSWriter(XLSWriter&& other) noexcept
    : m_file(std::exchange(other.m_file, nullptr)), m_rows(other.m_rows) {}

XLSWriter& XLSWriter::operator=(XLSWriter&& other) noexcept {
  if (this != &other) {
    m_file = std::exchange(other.m_file, nullptr);
    m_rows = other.m_rows;
  }
  return *this;
}

bool XLSWriter::IsOpen() const {
  return m_file && m_file->stream;
}

bool XLSWriter::CreateXls(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  if (IsOpen()) CloseXls();
  m_file.reset();
  auto file = std::make_shared<File>();
  if (int err = zr::platform::PosixFile::openWriteStream(path, file->stream)) {
    errno = err;
    return false;
  }
  m_file = std::move(file);
  BOF();
  DocTypeXls();
  DIM();
  return true;
}

void XLSWriter::WriteData(const char* text, int row, int col) {
  if (!IsOpen()) return;
  size_t n = text ? std::strlen(text) : 0;
  if (n > kMaxLabelBytes) n = kMaxLabelBytes;
  WriteLabel();
  putWord(static_cast<uint16_t>(kLabelFixedLength + n));
  putWord(static_cast<uint16_t>(row));
  putWord(static_cast<uint16_t>(col));
  WriteCellAttr();
  unsigned char length = static_cast<unsigned char>(n);
  putBytes(&length, 1);
  if (n > 0) putBytes(text, n);
}

bool XLSWriter::CloseXls() {
  if (!IsOpen()) return false;
  WriteEOF();
  std::FILE* stream = std::exchange(m_file->stream, nullptr);
  m_file.reset();
  // The stream's error indicator keeps any failed write since the file was opened; the flush
  // and the close report what was still buffered.
  bool ok = std::fflush(stream) == 0 && !std::ferror(stream);
  const int err = errno;  // the failed write's cause, kept over a successful close
  if (std::fclose(stream) != 0) {
    ok = false;
  } else {
    errno = err;
  }
  return ok;
}

// Record number, data length and version of the begin-of-file record.
void XLSWriter::BOF() {
  putWord(m_bofRecord);
  putWord(kBofLength);
  putWord(kVersion);
}

// The document type, the begin-of-file record's last zero word, then the zero word that is the
// dimensions record's number.
void XLSWriter::DocTypeXls() {
  putWord(kDocTypeWorksheet);
  Blank();
  Blank();
}

// The dimensions record's length and data: rows 0 to the row count, columns 0 to 10.
void XLSWriter::DIM() {
  putWord(kDimensionsLength);
  Blank();
  putWord(static_cast<uint16_t>(m_rows));
  Blank();
  putWord(kColumnCount);
}

void XLSWriter::WriteLabel() {
  putWord(kLabelRecord);
}

void XLSWriter::WriteCellAttr() {
  putBytes(m_cellAttr, sizeof m_cellAttr);
}

void XLSWriter::Blank() {
  putWord(m_zero);
}

void XLSWriter::WriteEOF() {
  putWord(kEofRecord);
  Blank();
}

void XLSWriter::putWord(uint16_t value) {
  m_scratch = value;
  unsigned char bytes[2] = {static_cast<unsigned char>(m_scratch & 0xFF),
                            static_cast<unsigned char>(m_scratch >> 8)};
  putBytes(bytes, m_wordSize);
}

void XLSWriter::putBytes(const void* data, size_t n) {
  std::fwrite(data, 1, n, m_file->stream);
}

// XLSWriter: writes a minimal single-sheet spreadsheet (BIFF2 records) whose cells are all text
// labels, sequentially, for export of tables to spreadsheet programs.
//
//   XLSWriter xls(rows);
//   if (xls.CreateXls("/srv/out/jobs.xls")) { xls.WriteData("Name", 0, 0); ok = xls.CloseXls(); }
#pragma once

#include <cstdint>
#include <cstdio>

#include "zrutil/platform/ZRExport.h"

/// Owns the file it opened: moving a writer hands the file over, copying is refused (two writers
/// closing one file would close it twice). Records go out in call order through the C runtime's
/// buffered output; a failed write (a full disk, a file-size limit) is reported by CloseXls.
/// Not thread-safe.
class ZR_API XLSWriter {
 public:
  /// `rows` (its low 16 bits) is the row count declared in the dimensions record.
  explicit XLSWriter(int rows);
  /// Closes an open file without its end-of-file record (the file then lacks its last 4 bytes).
  ~XLSWriter();
  XLSWriter(const XLSWriter&) = delete;
  XLSWriter& operator=(const XLSWriter&) = delete;
  /// Takes over `other`'s file and settings; `other` is left with no file.
  XLSWriter(XLSWriter&& other) noexcept;
  /// Closes this writer's own open file (without its end-of-file record, as destruction does),
  /// then takes over `other`'s.
  XLSWriter& operator=(XLSWriter&& other) noexcept;

  /// False for a null or empty path (nothing changes) or when `path` cannot be opened for
  /// writing ("wb", an existing file is emptied). A file already open is first ended with its
  /// end-of-file record and closed. On success the begin-of-file and dimensions records
  /// (22 bytes) are written. The earlier file's CloseXls result is lost then: close it first to
  /// learn it.
  bool CreateXls(const char* path);
  /// Appends a label record for `text` (its bytes unchanged; null counts as empty) at `row` and
  /// `col` (low 16 bits of each). A label holds at most 255 bytes: longer text is cut there.
  /// Does nothing when no file is open.
  void WriteData(const char* text, int row, int col);
  /// Writes the end-of-file record and closes the file. True when every record of the file was
  /// written and the close succeeded (errno is then left as the failed call set it); false also
  /// when no file is open, and nothing happens.
  bool CloseXls();

  /// True while a file is open.
  bool IsOpen() const { return m_file != nullptr; }

 private:
  void BOF();
  void DocTypeXls();
  void DIM();
  void WriteLabel();
  void WriteCellAttr();
  void Blank();
  void WriteEOF();
  void putWord(uint16_t value);
  void putBytes(const void* data, size_t n);

  std::FILE* m_file = nullptr;
  uint16_t m_zero = 0;
  uint16_t m_bofRecord = 0x0809;
  uint16_t m_scratch = 0;
  int32_t m_wordSize = 2;
  unsigned char m_cellAttr[3] = {0xFF, 0xFF, 0x00};
  int32_t m_rows;
};

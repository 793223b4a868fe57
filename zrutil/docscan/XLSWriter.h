// XLSWriter: writes a minimal single-sheet spreadsheet (BIFF2 records) whose cells are all text
// labels, sequentially, for export of tables to spreadsheet programs.
//
//   XLSWriter xls(rows);
//   if (xls.CreateXls("/srv/out/jobs.xls")) { xls.WriteData("Name", 0, 0); ok = xls.CloseXls(); }
#pragma once
/// \file
/// \ingroup layer_docscan

#include <cstdint>
#include <cstdio>
#include <memory>

#include "zrutil/platform/base/ZRExport.h"

/// Copies share the file they were copied with (copying an open writer gives two writers of one
/// file, as assigning the framework-era writer did): the file is reference-counted, so whichever
/// copy ends it with CloseXls closes it for all of them (they then have no file), and otherwise
/// the last copy to go closes it, once. Moving hands the share over. Records go out in call
/// order through the C runtime's buffered output; a failed write (a full disk, a file-size
/// limit) is reported by CloseXls. Not thread-safe, copies included.
/// \ingroup layer_docscan
class ZR_API XLSWriter {
 public:
  /// `rows` (its low 16 bits) is the row count declared in the dimensions record.
  explicit XLSWriter(int rows);
  /// Gives up this writer's share of its file; the last share closes an open file without its
  /// end-of-file record (the file then lacks its last 4 bytes).
  ~XLSWriter();
  /// Shares `other`'s file and takes its settings.
  XLSWriter(const XLSWriter& other);
  /// Gives up this writer's own share (as destruction does), then shares `other`'s file.
  XLSWriter& operator=(const XLSWriter& other);
  /// Takes over `other`'s share and settings; `other` is left with no file.
  XLSWriter(XLSWriter&& other) noexcept;
  /// Gives up this writer's own share (as destruction does), then takes over `other`'s.
  XLSWriter& operator=(XLSWriter&& other) noexcept;

  /// False for a null or empty path (nothing changes) or when `path` cannot be opened for
  /// writing ("wb", an existing file is emptied). A file already open is first ended with its
  /// end-of-file record and closed (for every copy sharing it); the new file is this writer's
  /// own. On success the begin-of-file and dimensions records
  /// (22 bytes) are written. The earlier file's CloseXls result is lost then: close it first to
  /// learn it.
  bool CreateXls(const char* path);
  /// Appends a label record for `text` (its bytes unchanged; null counts as empty) at `row` and
  /// `col` (low 16 bits of each). A label holds at most 255 bytes: longer text is cut there.
  /// Does nothing when no file is open.
  void WriteData(const char* text, int row, int col);
  /// Writes the end-of-file record and closes the file, for every copy sharing it. True when
  /// every record of the file was written and the close succeeded (errno is then left as the
  /// failed call set it); false also when no file is open, and nothing happens.
  bool CloseXls();

  /// True while a file is open.
  bool IsOpen() const;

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

  struct File;
  /// The open file, shared by copies; null, or holding no file, when there is none.
  std::shared_ptr<File> m_file;
  uint16_t m_zero = 0;
  uint16_t m_bofRecord = 0x0809;
  uint16_t m_scratch = 0;
  int32_t m_wordSize = 2;
  unsigned char m_cellAttr[3] = {0xFF, 0xFF, 0x00};
  int32_t m_rows;
};

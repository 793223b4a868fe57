// DscScanner: the phases of one QuickDSC scan over a DscFile (header, setup search, setup,
// chart, body or tail, trailer, pages, separation rescan) filling a DSCInfo, and the decoding of
// comment values shared with ScanPSString. Internal to the library.
//
//   DscFile file;  file.open(path);
//   DscScanner scanner(file, info);  bool isDsc = scanner.scan();
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "zrutil/docscan/DSCInfo.h"
#include "zrutil/docscan/internal/DscFile.h"

namespace zr::detail {

/// Fills `info` (zero-filled, owned by the caller) from `file`. The caller holds the numeric
/// locale lock; allocation failures of single items leave them out, std::bad_alloc from the
/// scanner's own bookkeeping propagates (the record stays consistent and freeable).
class DscScanner {
 public:
  DscScanner(DscFile& file, DSCInfo* info);
  DscScanner(const DscScanner&) = delete;
  DscScanner& operator=(const DscScanner&) = delete;

  /// Runs the whole scan. False when the file is not a DSC file (shorter than 128 bytes, no
  /// first comment line at position 0 beginning with "%!").
  bool scan();
  /// True once the first line was accepted: what was filled so far is a valid result.
  bool accepted() const { return m_accepted; }

  /// A comment value decoded: blanks and tabs trimmed, "( )" and "< >" strings decoded, other
  /// text verbatim. Empty when the value gives no text.
  static std::string decodeValue(std::string_view value);
  /// Decodes the PostScript string that starts at value[0] == '(' into `out`; returns the index
  /// just after its closing parenthesis (value.size() when it is not closed).
  static size_t decodeString(std::string_view value, std::string& out);
  /// UTF-8 converted to the ANSI code page; false (out untouched) when `text` is not valid UTF-8.
  static bool utf8ToAnsi(std::string_view text, std::string& out);
  /// Frees a chart with its title and patches (null is allowed).
  static void freeChart(DSCChart* chart);

 private:
  struct Line {
    const char* p = nullptr;
    int n = 0;
    int64_t pos = 0;
  };
  enum class HeaderStep { Continue, EndAfter, EndAgain };
  enum class ColorKind { Names, Cmyk, Rgb };

  bool nextPlain(Line& l);
  bool next(Line& l);
  void again(const Line& l);
  bool skipData(const Line& l, std::string_view value);
  void skipResource(std::string_view endKeyword);

  bool readBinaryHeader();
  void runHeader(bool nested);
  HeaderStep headerLine(const Line& l, bool nested);
  /// True at a "%%BeginSetup"; false (back where it began) when there is none.
  bool setupSearch();
  void runSetup();
  bool driverParamLine(const Line& l, bool& continuation);
  void runTailSearch();
  void runBody();
  void skipDocument();
  void runTrailer(bool tailMode);
  void finishPages();
  void rescanSeparations();

  bool colorLine(const Line& l, bool allowDefer);
  void readColorComment(const Line& l, ColorKind kind, std::string_view value, bool allowDefer);
  void colorEntry(ColorKind kind, std::string_view value);
  void addColor(const std::string& name, const double* values, int count);
  void readPlateFile(std::string_view value);
  void readPreview(const Line& l, std::string_view value);
  void readIccProfile(std::string_view value);
  void readChartBlock();
  DSCChart* readChart();
  void newPage(const Line& l, std::string_view value);
  void setPlateColor(std::string_view value);

  char* makeText(const std::string& decoded) const;
  char* makeTitle(const std::string& decoded) const;
  static void replaceText(char*& slot, char* text);

  DscFile& m_file;
  DSCInfo* m_info;
  bool m_accepted = false;
  bool m_hiRes = false;
  bool m_deferBox = false;
  bool m_deferPages = false;
  bool m_deferColors = false;
  bool m_deferChart = false;
  bool m_illustrator = false;
  bool m_targetDevice = false;
  bool m_iccSeen = false;
  DSCColor* m_lastColor = nullptr;
  DSCPlateFile* m_lastPlate = nullptr;
  DSCPage* m_lastPage = nullptr;
  size_t m_paramLength = 0;    // bytes of the newest driver parameter's text
  size_t m_paramCapacity = 0;  // room for text in its block
  std::unordered_map<std::string, DSCColor*> m_colorIndex;
};

}  // namespace zr::detail

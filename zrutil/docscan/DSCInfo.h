// DSCInfo: the record QuickDSC returns for a PostScript or EPS file, with its lists of colours,
// pages, plate files and driver parameters and the measurement chart. Every block and text comes
// from the C heap; the record owns them all and is released with QuickDSCFree only.
//
//   DSCInfo* info = QuickDSC(AFilePath(u"/srv/jobs/art.eps"));
//   if (info) { for (DSCPage* p = info->pages; p; p = p->next) use(p->label); QuickDSCFree(info); }
#pragma once
/// \file
/// \ingroup layer_docscan

#include <cstdint>

/// A custom (spot) colour. `valueCount` is 0 (name only), 3 (RGB) or 4 (CMYK).
/// \ingroup layer_docscan
struct DSCColor {
  /// The next colour of DSCInfo::customColors; null for the last.
  DSCColor* next;
  /// The colour's name, NUL-terminated, decoded as ScanPSString does; each name occurs once.
  char* name;
  /// The first `valueCount` entries: R, G, B or C, M, Y, K as the file gives them (normally 0
  /// to 1; not checked).
  double values[4];
  /// 0, 3 or 4; a colour first named without values takes those of a later comment.
  int32_t valueCount;
};

/// One page. Positions are offsets from the start of the PostScript section; `length` runs to the
/// next page, for the last page to the trailer (to the end of the section when there is none).
/// \ingroup layer_docscan
struct DSCPage {
  /// The next page in file order; null for the last.
  DSCPage* next;
  char* plateColor;  ///< null when the page names none
  /// Position of the page's "%%Page:" line.
  int64_t position;
  /// Bytes from `position` to the next page, the trailer or the section's end.
  int64_t length;
  char* label;  ///< the text after "%%Page:"; null when empty
  /// Position of the page's "%%BeginPageSetup" line; 0 unless the file is Illustrator's output
  /// for the target device the scan recognises.
  int64_t pageSetupStart;
  /// Position of the "%%EndPageSetup" line when it directly follows "%%BeginPageSetup"; else 0.
  int64_t pageSetupEnd;
};

/// A separation plate: inside this file (`fileName` null, `offset` and `length` given) or in
/// another file (`fileName` given, `offset` 0, `length` -1).
/// \ingroup layer_docscan
struct DSCPlateFile {
  /// The next plate in file order; null for the last.
  DSCPlateFile* next;
  /// The plate's colour name from the "%%PlateFile:" comment.
  char* name;
  /// Byte offset of the plate inside this file; 0 for a plate in another file.
  int32_t offset;
  /// Byte length of the plate inside this file; -1 for a plate in another file.
  int32_t length;
  /// The other file's name as the comment gives it; null for a plate inside this file.
  char* fileName;
};

/// A driver parameter text; `text` points into the same heap block as the entry.
/// \ingroup layer_docscan
struct DSCDriverParam {
  /// The next (older) parameter; null for the first one in the file.
  DSCDriverParam* next;
  /// The text after "%%CRVN_DriverParam:", blanks trimmed, with its "%%+" continuation lines
  /// appended; never empty. Not to be freed on its own.
  char* text;
};

/// Number of values in one row of DSCChart::patches.
constexpr int kDSCChartRowSize = 50;

/// Description of a colour-measurement chart. Sizes are the numbers the file gives, in its
/// unit; a field the file does not give is 0.
/// \ingroup layer_docscan
struct DSCChart {
  int32_t chartType;  ///< 0 "Eye One", 1 "Sprint"
  int32_t colorMode;  ///< 0 "CMYK", 1 "CMY", 2 "CMYKOG"
  /// The text after "%%PageTitle:" (its first blank dropped), not decoded; null when absent.
  char* pageTitle;
  /// Width of the chart's page.
  float pageWidth, pageHeight, patchWidth, patchHeight, gapWidth, gapHeight;
  /// \var pageHeight
  /// Height of the chart's page.
  /// \var patchWidth
  /// Width of one patch.
  /// \var patchHeight
  /// Height of one patch.
  /// \var gapWidth
  /// Horizontal gap between patches.
  /// \var gapHeight
  /// Vertical gap between patches.

  /// 1 when the file gives any of the four margins, else 0.
  unsigned char marginsGiven;
  /// Left margin.
  float left, right, top, bottom;
  /// \var right
  /// Right margin.
  /// \var top
  /// Top margin.
  /// \var bottom
  /// Bottom margin.

  /// The number of the first patch, as the file gives it.
  int32_t firstPatch;
  /// Rows in `patches`; a chart is only returned when the file holds exactly this many.
  int32_t patchCount;
  float* patches;  ///< patchCount rows of kDSCChartRowSize values
};

/// What the DSC comments of a file say. Zero-filled when made; see QuickDSC. Positions are
/// offsets from the start of the PostScript section; texts are NUL-terminated.
/// \ingroup layer_docscan
struct DSCInfo {
  int64_t psOffset;  ///< offset of the PostScript section in the file
  int64_t psLength;  ///< length of the PostScript section
  int32_t isEPSF;    ///< 1 when the first line contains "EPSF-"
  /// From "%%Pages:" (the trailer's when it says "(atend)"); 0 when not given.
  int32_t pageCount;
  int32_t numCopies;             ///< -1 when the setup gives none
  double boundingBox[4];         ///< llx, lly, urx, ury
  DSCDriverParam* driverParams;  ///< newest first
  DSCPlateFile* plateFiles;      ///< in file order
  DSCColor* customColors;        ///< in order of first mention
  /// 1 when there is at least one page and every page names a plate colour, else 0.
  int32_t allPagesHavePlateColor;
  int32_t validationFile;  ///< 0 none, 1 master file, 2 target file
  DSCPage* pages;          ///< in file order
  DSCChart* chart;         ///< null when the file describes none
  char* title;             ///< always UTF-8 when taken from the file's own header
  /// The "%%Creator:" value, decoded; null when absent.
  char* creator;
  /// The "%%For:" value, decoded; null when absent.
  char* forWhom;
  int32_t utf8;         ///< 1 when the file declares UTF-8 comments
  int32_t previewType;  ///< 0 none, 1 TIFF, 2 Windows metafile, 3 EPSI
  /// Where the preview starts: in the file for TIFF and metafile (from the binary header),
  /// the position of the "%%BeginPreview" line for EPSI. 0 without a preview.
  int64_t previewOffset;
  /// The preview's length in bytes (for EPSI, through its last line); 0 without a preview.
  int64_t previewLength;
  int64_t trailerOffset;  ///< position of the "%%Trailer" line; 0 when none was found
  /// The first embedded ICC profile, decoded from hexadecimal or ASCII85; null when there is
  /// none or it could not be read whole.
  unsigned char* iccProfile;
  /// Bytes in `iccProfile`; 0 without one.
  int64_t iccProfileLength;
  /// 1 when the body holds a "%%BeginSetColorSpace" section, else 0.
  unsigned char hasSetColorSpace;
};

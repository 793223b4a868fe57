// DSCInfo: the record QuickDSC returns for a PostScript or EPS file, with its lists of colours,
// pages, plate files and driver parameters and the measurement chart. Every block and text comes
// from the C heap; the record owns them all and is released with QuickDSCFree only.
//
//   DSCInfo* info = QuickDSC(AFilePath(u"/srv/jobs/art.eps"));
//   if (info) { for (DSCPage* p = info->pages; p; p = p->next) use(p->label); QuickDSCFree(info); }
#pragma once

#include <cstdint>

/// A custom (spot) colour. `valueCount` is 0 (name only), 3 (RGB) or 4 (CMYK).
struct DSCColor {
  DSCColor* next;
  char* name;
  double values[4];
  int32_t valueCount;
};

/// One page. Positions are offsets from the start of the PostScript section; `length` runs to the
/// next page, for the last page to the trailer (to the end of the section when there is none).
struct DSCPage {
  DSCPage* next;
  char* plateColor;  ///< null when the page names none
  int64_t position;
  int64_t length;
  char* label;  ///< the text after "%%Page:"; null when empty
  int64_t pageSetupStart;
  int64_t pageSetupEnd;
};

/// A separation plate: inside this file (`fileName` null, `offset` and `length` given) or in
/// another file (`fileName` given, `offset` 0, `length` -1).
struct DSCPlateFile {
  DSCPlateFile* next;
  char* name;
  int32_t offset;
  int32_t length;
  char* fileName;
};

/// A driver parameter text; `text` points into the same heap block as the entry.
struct DSCDriverParam {
  DSCDriverParam* next;
  char* text;
};

/// Number of values in one row of DSCChart::patches.
constexpr int kDSCChartRowSize = 50;

/// Description of a colour-measurement chart.
struct DSCChart {
  int32_t chartType;  ///< 0 "Eye One", 1 "Sprint"
  int32_t colorMode;  ///< 0 "CMYK", 1 "CMY", 2 "CMYKOG"
  char* pageTitle;
  float pageWidth, pageHeight, patchWidth, patchHeight, gapWidth, gapHeight;
  unsigned char marginsGiven;
  float left, right, top, bottom;
  int32_t firstPatch;
  int32_t patchCount;
  float* patches;  ///< patchCount rows of kDSCChartRowSize values
};

/// What the DSC comments of a file say. Zero-filled when made; see QuickDSC.
struct DSCInfo {
  int64_t psOffset;  ///< offset of the PostScript section in the file
  int64_t psLength;  ///< length of the PostScript section
  int32_t isEPSF;    ///< 1 when the first line contains "EPSF-"
  int32_t pageCount;
  int32_t numCopies;             ///< -1 when the setup gives none
  double boundingBox[4];         ///< llx, lly, urx, ury
  DSCDriverParam* driverParams;  ///< newest first
  DSCPlateFile* plateFiles;      ///< in file order
  DSCColor* customColors;        ///< in order of first mention
  int32_t allPagesHavePlateColor;
  int32_t validationFile;  ///< 0 none, 1 master file, 2 target file
  DSCPage* pages;          ///< in file order
  DSCChart* chart;         ///< null when the file describes none
  char* title;             ///< always UTF-8 when taken from the file's own header
  char* creator;
  char* forWhom;
  int32_t utf8;         ///< 1 when the file declares UTF-8 comments
  int32_t previewType;  ///< 0 none, 1 TIFF, 2 Windows metafile, 3 EPSI
  int64_t previewOffset;
  int64_t previewLength;
  int64_t trailerOffset;  ///< position of the "%%Trailer" line; 0 when none was found
  unsigned char* iccProfile;
  int64_t iccProfileLength;
  unsigned char hasSetColorSpace;
};

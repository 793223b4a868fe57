// CvColors: the named ink channels of the printers (a fixed table of names and display colours,
// extended from the installation's AppData/Colors.ini), crude CMYK/RGB conversions for where no
// colour management applies, and the test for registration and barcode mark layers.
//
//   GetCvColorName(1);                 // "Magenta"
//   GetCvColorValue("Orange");         // 0x007FFF (COLORREF: red in the low byte)
//   DummyCMYK2RGB(0x0000FF00);         // C 0, M 0, Y 255, K 0 -> yellow 0x00FFFF
#pragma once
/// \file
/// \ingroup layer_docscan

#include <string>
#include <vector>

#include "zrutil/core/AString.h"
#include "zrutil/platform/base/ZRExport.h"

/// One ink of the built-in table: a constant record of the library's, never freed.
/// \ingroup layer_docscan
struct ZRCvInk {
  /// The ink's channel number (0 to 11 and 15 to 22 in the built-in table).
  int index;
  /// The ink's name, e.g. "Magenta": static text, as GetCvColorName gives it.
  const char* name;
  unsigned long colour;  ///< COLORREF
};

/// The built-in inks in table order (indexes 0 to 11 and 15 to 22), `count` of them.
ZR_API const ZRCvInk* GetCvBuiltInColors(int& count);

/// The built-in name of ink `index`, else the name of the first Colors.ini entry with that
/// index, else "". The text stays valid for the life of the library.
ZR_API const char* GetCvColorName(int index);
/// The built-in colour named `name` (exact, case-sensitive), else the colour of the first
/// Colors.ini entry of that name, else 0 (which is also Black's colour). Null gives 0.
ZR_API unsigned long GetCvColorValue(const char* name);
/// Loads the Colors.ini table when it is still empty, then replaces the five vectors' contents
/// with its columns: names (in the ANSI code page), indexes, colours and the two further
/// numbers of each line, which the library keeps without using.
///
/// Colors.ini is read from the folder "AppData" under the application folder. Each line holds,
/// separated by blanks, a one-word name, the index and the colour in hexadecimal and two decimal
/// numbers ("%s %x %x %d %d"); text after them is ignored. A line with fewer fields, a number
/// beyond 32 bits, or more than 1,024 characters is skipped; the first empty line ends the file.
/// The file is 8-bit (UTF-8, else the ANSI code page) or UTF-16 with a byte-order mark. Once
/// the table holds an entry it is kept for the life of the process; while it is empty, each
/// lookup that needs it looks for the file again. Thread-safe.
ZR_API void ReadMoreColors(std::vector<std::string>& names, std::vector<int>& indexes,
                           std::vector<int>& colours, std::vector<int>& extra1,
                           std::vector<int>& extra2);
/// Packed CMYK (cyan in the low byte, black in the high byte) to a COLORREF:
/// R = 255 - min(C + K, 255), likewise G from M and B from Y.
ZR_API unsigned int DummyCMYK2RGB(unsigned int cmyk);
/// A COLORREF to packed CMYK: C = 255 - R, M = 255 - G, Y = 255 - B, K = min(C, M, Y), and K
/// taken off C, M and Y.
ZR_API unsigned int DummyRGB2CMYK(unsigned int rgb);
/// 1 when `layerName` begins with "KX regmark", "KX barcode", "KX Regmark", "KX Opts",
/// "GC RegCM3", "GC Regmark" or "GC CM3 UUID" (case-sensitive), else 0.
ZR_API int isRegmarkLayer(const AString& layerName);

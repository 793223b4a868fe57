// AUnits: the library's measurement units: the unit names (from the string resources), the
// per-inch factors, conversions of typed values to inches and radians, byte counts as text,
// and the number of decimals shown for a unit (the figure precision).
//
//   AUnits::initialize();                                    // once, at start-up
//   double inches = AUnits::strToInch(u"25.4mm", 0);        // 1.0
//   AString s(u"12 "); AUnits::addSymbol(s, 3);               // "12 mm"
#pragma once
/// \file
/// \ingroup layer_geometry

#include "zrutil/core/AString.h"
#include "zrutil/platform/base/ZRExport.h"

/// A unit index from 0 to 12 (0 in, 1 ft, 2 in, 3 mm, 4 cm, 5 m, 6 pt, 7 degrees, 8 in,
/// 9 inches, 10 bytes, 11 KB, 12 MB); -1 means no unit where an operation allows it.
using EUnitType = int;

/// Lengths are kept in inches and angles in radians; the factors give units per inch (degrees
/// per radian for unit 7). The names and the cached system unit are process-wide, set up on
/// the first calls (expected on the user-interface thread) and only read afterwards.
/// \ingroup layer_geometry
class ZR_API AUnits {
 public:
  /// Number of rows of the unit table.
  static constexpr int kUnitCount = 13;

  /// Frees the loaded names; the library's own static instance does so when it unloads.
  ~AUnits();

  /// Loads the 13 unit names from the string resources, on the first call only.
  static void initialize();
  /// Name of unit `u`; null before initialize() or for an index outside 0 to 12.
  static const char16_t* unitName(EUnitType u);
  /// The user's measurement system from the locale the environment names: 4 (cm) when metric,
  /// else 0 (in). Read on the first call and cached.
  static EUnitType getSystemUnits();

  /// Units per inch of `u`; 1.0 for an index outside 0 to 12.
  static double perInchFactor(EUnitType u);
  /// `v` inches (radians for unit 7) in unit `u`; unchanged for an index outside 0 to 12.
  static double inchToUnit(double v, EUnitType u) { return v * perInchFactor(u); }
  /// `v` in unit `u` as inches (radians for unit 7); unchanged for an index outside 0 to 12.
  static double unitToInch(double v, EUnitType u) { return v / perInchFactor(u); }
  /// The leading number of `s` in inches: the suffix after it (", i, ', f, c, m, mm, p; the
  /// first letter in any case, but only a lower-case second m makes millimetres) names its
  /// unit, else `u` does. With `u` 7 the number is degrees and radians are returned; with -1
  /// it is returned as it is. A text without a number reads as 0.
  static double strToInch(const AString& s, EUnitType u);
  /// Degrees in `s` to radians.
  static double strToRadian(const AString& s) { return strToInch(s, 7); }
  /// Appends the name of `u`; nothing for an index outside 0 to 12 or before initialize().
  static void addSymbol(AString& s, EUnitType u);
  /// "1023 Bytes", "2 KB" (rounded down) or "1.50 MB" (from 1048576 bytes on).
  static void byteToStr(unsigned long long n, AString& out);
};

/// Decimals shown for unit `u`: the override when it is 0 or more (initially 3); with a
/// negative override, 2 for units 2 and 4, 1 for units 3 and 6, else 3.
ZR_API int ZRGetFigurePrecision(EUnitType u);
/// Sets the override; a negative value switches the per-unit rule on.
ZR_API void ZRSetFigurePrecision(int p);

// Numeric dialog fields: a value with its unit formatted into an edit field, a number with a
// unit suffix parsed, and the data-exchange (DDX_) and validation (DDV_) functions that read
// fields through the expression calculator, so that the user may type 25.4mm, 2*3 or 50% into a
// length field. Lengths are kept in inches and angles in radians; fields show them in the unit
// the host chooses, with the figure precision of the units (ZRGetFigurePrecision).
//
//   void CSizeDialog::DoDataExchange(CDataExchange* pDX) {
//     DDX_Length_Double(pDX, 1001, m_width, 3, -1);               // shown in mm
//     DDV_MinMax_Length_Double(pDX, m_width, 0.5, 100.0, 3, -1, TRUE);
//   }
//
// The unit names must have been loaded (AUnits::initialize()). Everything runs on the GUI thread
// that owns the dialog.
#pragma once
/// \file
/// \ingroup layer_ui

#include "zrutil/geometry/AUnits.h"
#include "zrutil/ui/CDataExchange.h"
#include "zrutil/ui/ZRUiExport.h"

/// Field kinds: a plain number, a length, an angle, a percentage, and a length shown in
/// exponent form when it is too small for the precision.
constexpr int kFigurePlain = 1;
/// Field kind: a length in inches, shown in a unit with its name.
constexpr int kFigureLength = 2;
/// Field kind: an angle in radians, shown in degrees with the degree sign.
constexpr int kFigureAngle = 3;
/// Field kind: a percentage, shown with "%".
constexpr int kFigurePercent = 6;
/// Field kind: a length shown in exponent form when too small for the precision.
constexpr int kFigureScientificLength = 7;

/// The value that stands for "no value": the largest finite double, shown as an empty field.
constexpr double kFigureNoValue = 1.7976931348623157e308;

/// Writes `value` formatted for `kind` into the window through MySetWindowText: a length in
/// `unit` with its name ("25.40mm"), an angle in degrees with the degree sign, a percentage with
/// "%", a scientific length as "4.000e-04in" when it is not 0 and below one unit of the last
/// decimal, a plain number alone. A precision above 10 means the unit's figure precision; a unit
/// outside 0 to 12 shows as unit 0 with the factor 1. A handle of no live window does nothing.
ZR_UI_API void MyFormatFigure(HWND wnd, double value, int kind, EUnitType unit, int precision);
/// Sets the window text only when it differs from the present one (compared over at most 255
/// units), so an unchanged field neither flickers nor moves its caret.
ZR_UI_API void MySetWindowText(HWND wnd, const char16_t* text);
/// Reads a number and a unit name after it ("5in", "0 mm"): 1 with `value` set and `unit` the
/// index of the last unit name the rest of the text equals, ignoring case (-1 for none); 0 when
/// the text holds no number (or is null), leaving `unit` alone.
ZR_UI_API int MySimpleFloatParse(const char16_t* text, double& value, EUnitType& unit);

/// The common body of the exchange functions. Loading writes `shown` into field `id`; saving
/// evaluates the field's text with the calculator and stores the result in *value (in inches or
/// radians): a percentage is a percentage of the present value, a number without unit is in the
/// field's unit. A plain field refuses units and percentages; a percentage field ignores a text
/// with a unit. Refused or unreadable text fails the exchange (CDataExchange::Fail: the dialog
/// stays open on the field). kFigureNoValue and an empty field stand for each other. A changed
/// value closer than 1e-5 to the stored one leaves it untouched. A dialog without control `id`
/// exchanges nothing and reports it to the diagnostic sink.
ZR_UI_API void MyTextFloatFormat(CDataExchange* pDX, int id, double* value, double shown, int kind,
                                 EUnitType unit, int precision);

/// A plain number (precision -1: the figure precision of unit 0).
ZR_UI_API void DDX_Pure_Double(CDataExchange* pDX, int id, double& v, int precision);
/// A length kept in inches, shown in `unit`.
ZR_UI_API void DDX_Length_Double(CDataExchange* pDX, int id, double& v, EUnitType unit,
                                 int precision);
/// An angle kept in radians, shown in degrees; first brought into [-2pi, 2pi] (a non-finite
/// value is left as it is).
ZR_UI_API void DDX_Angle_Double(CDataExchange* pDX, int id, double& v, int precision);
/// A percentage.
ZR_UI_API void DDX_Percentile_Double(CDataExchange* pDX, int id, double& v, int precision);
/// A length kept in inches, shown in `unit`, in exponent form when tiny.
ZR_UI_API void DDX_Scientific_Length_Double(CDataExchange* pDX, int id, double& v, EUnitType unit,
                                            int precision);

// Validation, after the exchange of the same field. While saving, a value out of range fails the
// exchange, after the range message ("Please enter a number between <min> and <max>", in an
// error box with the exclamation icon) where `showMessage` says so; while loading nothing is
// checked.

/// Accepts min - 1e-5 <= v <= max + 1e-5; the bounds are shown with `precision` decimals (3 when
/// negative), in exponent form from 1e12 in size.
ZR_UI_API void MyDDV_MinMaxDouble(CDataExchange* pDX, const double& v, double min, double max,
                                  int showMessage, int precision);
/// MyDDV_MinMaxDouble with 3 decimals in the message.
ZR_UI_API void DDV_MinMax_Pure_Double(CDataExchange* pDX, const double& v, double min, double max,
                                      int showMessage);
/// Checks in degrees (a non-finite min counts as the lowest double, a non-finite max as the
/// largest).
ZR_UI_API void DDV_MinMax_Angle_Double(CDataExchange* pDX, const double& v, double min, double max,
                                       int showMessage);
/// Accepts at once within 0.001 inch of a bound; otherwise checks in `unit` at `precision`
/// (-1: the unit's figure precision) with min rounded down and max rounded up to it.
ZR_UI_API void DDV_MinMax_Length_Double(CDataExchange* pDX, const double& v, double min, double max,
                                        EUnitType unit, int precision, int showMessage);
/// No tolerance; the message shows 6 decimals.
ZR_UI_API void DDV_MinMaxFloat_KX(CDataExchange* pDX, const float& v, float min, float max);
/// min <= v <= max, no tolerance; the message always shows.
ZR_UI_API void DDV_MinMaxInt_KX(CDataExchange* pDX, int v, int min, int max);
/// As DDV_MinMaxInt_KX, for unsigned values.
ZR_UI_API void DDV_MinMaxUInt_KX(CDataExchange* pDX, unsigned v, unsigned min, unsigned max);

// Numeric dialog fields: formatting, parsing, exchange through the calculator, range checks.
#include "zrutil/ui/NumericFields.h"

#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>

#include "zrutil/core/ZRMessageBox.h"
#include "zrutil/geometry/ACalculator.h"
#include "zrutil/platform/base/Diagnostics.h"
#include "zrutil/platform/text/LocaleInfo.h"
#include "zrutil/ui/CWnd.h"

namespace {

constexpr int kWindowTextUnits = 256;
constexpr double kTolerance = 1e-5;
constexpr double kLengthSnap = 0.001;
constexpr unsigned kRangeBoxStyle = 0x30 | 0x2000;  // exclamation icon, task-modal
constexpr unsigned kForeground = 0x10000;
constexpr unsigned kRangeTextId = 12699;
constexpr unsigned kRangeCaptionId = 12700;

// Unit 7's per-inch factor multiplies radians into the shown angle, and it divides the typed angle
// back on saving.
double degreesPerRadian() {
  return AUnits::perInchFactor(7);
}

// Units outside 0 to kUnitCount - 1 fall back to factor 1 and to unit 0's name at every caller.
bool knownUnit(EUnitType unit) {
  return unit >= 0 && unit < AUnits::kUnitCount;
}

const char16_t* nameOf(EUnitType unit) {
  const char16_t* name = AUnits::unitName(knownUnit(unit) ? unit : 0);
  // A unit without a name gives an empty suffix rather than a null pointer to Format.
  return name ? name : u"";
}

bool isBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

// The framework's two-argument formatting: %1 and %2 of `pattern` replaced by the arguments.
AString formatString2(const AString& pattern, const AString& first, const AString& second) {
  std::u16string out;
  const std::u16string p = pattern.toU16String();
  for (size_t i = 0; i < p.size(); ++i) {
    // Only %1 and %2 are replaced; any other % sequence, and a lone % at the end, is copied
    // unchanged.
    if (p[i] == u'%' && i + 1 < p.size() && (p[i + 1] == u'1' || p[i + 1] == u'2')) {
      out += (p[i + 1] == u'1' ? first : second).toU16String();
      ++i;
    } else {
      out += p[i];
    }
  }
  return AString(out);
}

void showRangeMessage(const AString& low, const AString& high, unsigned style) {
  AString pattern, caption;
  pattern.LoadStringW(kRangeTextId);
  caption.LoadStringW(kRangeCaptionId);
  ZRMessageBox(formatString2(pattern, low, high), caption, style);
}

AString boundText(double bound, int precision) {
  AString s;
  // Bounds of 1e12 or more in size print in exponent form; at precision 3, 2e15 reads 2.000e+15.
  if (bound <= -1e12 || bound >= 1e12) {
    s.Format(u"%.*e", precision, bound);
  } else {
    s.Format(u"%.*f", precision, bound);
  }
  return s;
}

double finiteLow(double v) {
  return std::isfinite(v) ? v : -DBL_MAX;
}

double finiteHigh(double v) {
  return std::isfinite(v) ? v : DBL_MAX;
}

}  // namespace

void MySetWindowText(HWND wnd, const char16_t* text) {
  CWnd* window = CWnd::FromHandle(wnd);
  if (!window) return;
  if (!text) text = u"";
  const std::u16string wanted(text);
  char16_t present[kWindowTextUnits];
  const int length = window->GetWindowText(present, kWindowTextUnits);
  // The present text is read into 256 units, so it is compared only for wanted texts of up to 254
  // units; a longer text is always set, since the cut-off read could wrongly match it.
  if (wanted.size() >= kWindowTextUnits - 1 || wanted != std::u16string(present, length)) {
    window->SetWindowText(text);
  }
}

void MyFormatFigure(HWND wnd, double value, int kind, EUnitType unit, int precision) {
  // Only precisions above 10 fall back to the unit's figure precision.
  if (precision > 10) precision = ZRGetFigurePrecision(unit);
  const double factor = knownUnit(unit) ? AUnits::perInchFactor(unit) : 1.0;
  AString text;
  switch (kind) {
    case kFigureLength:
      text.Format(u"%.*f%s", precision, value * factor, nameOf(unit));
      break;
    case kFigureAngle:
      // Angles ignore `unit` and always carry unit 7's name.
      text.Format(u"%.*f%s", precision, value * degreesPerRadian(), nameOf(7));
      break;
    case kFigurePercent:
      text.Format(u"%.*f%%", precision, value);
      break;
    case kFigureScientificLength: {
      const double w = value * factor;
      // Exponent form applies only to a nonzero value below one unit of the last decimal: at
      // precision 3 the limit is 0.001, so 0.0004 shows as 4.000e-04 and 0.002 as 0.002.
      if (w != 0 && std::fabs(w) < 1.0 / std::pow(10.0, precision)) {
        text.Format(u"%.*e%s", precision, w, nameOf(unit));
      } else {
        text.Format(u"%.*f%s", precision, w, nameOf(unit));
      }
      break;
    }
    default:
      text.Format(u"%.*f", precision, value);
      break;
  }
  MySetWindowText(wnd, text);
}

int MySimpleFloatParse(const char16_t* text, double& value, EUnitType& unit) {
  if (!text) return 0;
  const std::u16string_view all(text);
  size_t pos = 0;
  while (pos < all.size() && isBlank(all[pos])) ++pos;
  size_t used = 0;
  value = zr::platform::LocaleInfo::parseDouble(all.data() + pos, all.size() - pos, &used);
  // A zero result counts as a number only when the text after the blanks starts with 0 or -, so
  // "abc" returns 0 while "0 mm" returns 1.
  if (value == 0 && (pos == all.size() || (all[pos] != u'0' && all[pos] != u'-'))) return 0;
  pos += used;
  while (pos < all.size() && isBlank(all[pos])) ++pos;
  const AString rest(std::u16string(all.substr(pos)));
  unit = -1;
  // Every name is tested and a later match overwrites an earlier one; a trailing part that matches
  // no name leaves unit -1 but still returns 1.
  for (EUnitType u = 0; u < AUnits::kUnitCount; ++u) {
    const char16_t* name = AUnits::unitName(u);
    if (name && rest.CompareNoCase(name) == 0) unit = u;
  }
  return 1;
}

void MyTextFloatFormat(CDataExchange* pDX, int id, double* value, double shown, int kind,
                       EUnitType unit, int precision) {
  if (!pDX || !value) return;
  const HWND field = pDX->PrepareEditCtrl(id);
  CWnd* window = CWnd::FromHandle(field);
  if (!window) {
    zr::platform::DiagnosticSink::report("numeric field " + std::to_string(id) +
                                         ": the dialog has no such control; nothing exchanged");
    return;
  }
  CString text;
  window->GetWindowText(text);
  if (pDX->m_bSaveAndValidate) {
    // An empty field whose shown value is kFigureNoValue stores kFigureNoValue. Any other empty
    // field skips the calculator below and gets `shown` written back, with *value unchanged.
    if (text.empty() && shown == kFigureNoValue) {
      *value = kFigureNoValue;
      return;
    }
  } else if (*value == kFigureNoValue) {
    MySetWindowText(field, u"");
    return;
  }
  // Only -1 is resolved here; MyFormatFigure separately resolves precisions above 10.
  if (precision == -1) precision = ZRGetFigurePrecision(unit);
  const double factor = knownUnit(unit) ? AUnits::perInchFactor(unit) : 1.0;
  // The stored value in the field's display unit, used as the base of a typed percentage.
  double current = *value;
  if (kind == kFigureLength || kind == kFigureScientificLength) {
    current *= factor;
  } else if (kind == kFigureAngle) {
    current *= degreesPerRadian();
  }

  if (pDX->m_bSaveAndValidate && !text.empty()) {
    char16_t typed[kWindowTextUnits];
    // The text is read again into a 256-unit buffer, so the calculator sees at most 255 units of
    // it.
    window->GetWindowText(typed, kWindowTextUnits);
    ACalculator calculator;
    double r = 0;
    int ru = -1;
    if (!calculator.Calculate(typed, r, ru)) pDX->Fail();
    // A plain field fails for any unit marker, percentages included.
    if (kind == kFigurePlain && ru != -1) pDX->Fail();
    // Returns before reformatting, so the field keeps the typed text and *value stays unchanged.
    if (kind == kFigurePercent && ru >= 0) return;  // a length typed into a percentage: ignored
    if (ru == -2) {
      // With the field showing 40 and 50% typed, r becomes 20 in the field's unit; in a percentage
      // field 50% stays 50.
      if (kind != kFigurePercent) r = r * current / 100.0;
      ru = unit;
    }
    if (ru == -1 && kind != kFigurePlain) ru = unit;
    // A disabled field never changes *value, but it is still rewritten from the stored value
    // below.
    if (window->IsWindowEnabled()) {
      if (kind == kFigureLength || kind == kFigureScientificLength) {
        // Divides by the factor of the typed unit rather than the field's, so a length typed in
        // another unit still ends up in inches.
        r /= knownUnit(ru) ? AUnits::perInchFactor(ru) : 1.0;
      } else if (kind == kFigureAngle) {
        r /= degreesPerRadian();
      }
      // A difference below 1e-5 keeps the stored value, so reading back an unchanged rounded text
      // leaves it exact.
      if (std::fabs(*value - r) >= kTolerance) *value = r;
    }
    // Rewrites the field from the stored value, so the typed expression is replaced by its
    // formatted result.
    MyFormatFigure(field, *value, kind, unit, precision);
  } else {
    MyFormatFigure(field, shown, kind, unit, precision);
  }
}

void DDX_Pure_Double(CDataExchange* pDX, int id, double& v, int precision) {
  // Plain fields use unit 0 for the precision and show no unit name, since MyFormatFigure formats
  // them through its default case.
  MyTextFloatFormat(pDX, id, &v, v, kFigurePlain, 0, precision);
}

void DDX_Length_Double(CDataExchange* pDX, int id, double& v, EUnitType unit, int precision) {
  MyTextFloatFormat(pDX, id, &v, v, kFigureLength, unit, precision);
}

void DDX_Angle_Double(CDataExchange* pDX, int id, double& v, int precision) {
  constexpr double kTurn = 2 * std::numbers::pi;
  if (v != kFigureNoValue && std::isfinite(v)) {
    // Far out, one turn is below the value's resolution: take the remainder first, so that the
    // turns below always end.
    if (std::fabs(v) > kTurn * 1e6) v = std::fmod(v, kTurn);
    while (v > kTurn) v -= kTurn;
    while (v < -kTurn) v += kTurn;
  }
  // The angle is reduced in place before the exchange, so even loading can change the caller's
  // variable.
  MyTextFloatFormat(pDX, id, &v, v, kFigureAngle, 0, precision);
}

void DDX_Percentile_Double(CDataExchange* pDX, int id, double& v, int precision) {
  MyTextFloatFormat(pDX, id, &v, v, kFigurePercent, 0, precision);
}

void DDX_Scientific_Length_Double(CDataExchange* pDX, int id, double& v, EUnitType unit,
                                  int precision) {
  MyTextFloatFormat(pDX, id, &v, v, kFigureScientificLength, unit, precision);
}

void MyDDV_MinMaxDouble(CDataExchange* pDX, const double& v, double min, double max,
                        int showMessage, int precision) {
  // The range check comes first, so an in-range value passes even with a null pDX or while
  // loading.
  if (min - kTolerance <= v && v <= max + kTolerance) return;
  if (!pDX || !pDX->m_bSaveAndValidate) return;
  // A negative precision means 3 decimals in the message.
  if (precision < 0) precision = 3;
  if (showMessage) {
    showRangeMessage(boundText(min, precision), boundText(max, precision),
                     kRangeBoxStyle | kForeground);
  }
  pDX->Fail();
}

void DDV_MinMax_Pure_Double(CDataExchange* pDX, const double& v, double min, double max,
                            int showMessage) {
  MyDDV_MinMaxDouble(pDX, v, min, max, showMessage, -1);
}

void DDV_MinMax_Angle_Double(CDataExchange* pDX, const double& v, double min, double max,
                             int showMessage) {
  const double k = degreesPerRadian();
  const double degrees = v * k;
  // The value and its finite bounds are converted into degrees first, so the 1e-5 tolerance
  // applies in degrees.
  MyDDV_MinMaxDouble(pDX, degrees, std::isfinite(min) ? min * k : -DBL_MAX,
                     std::isfinite(max) ? max * k : DBL_MAX, showMessage, -1);
}

void DDV_MinMax_Length_Double(CDataExchange* pDX, const double& v, double min, double max,
                              EUnitType unit, int precision, int showMessage) {
  // The snap is measured in inches before any conversion, so a value up to 0.001 inch outside a
  // bound is accepted.
  if (std::fabs(v - min) <= kLengthSnap || std::fabs(v - max) <= kLengthSnap) return;
  const double factor = knownUnit(unit) ? AUnits::perInchFactor(unit) : 1.0;
  const double shown = v * factor;
  double low = std::isfinite(min) ? min * factor : -DBL_MAX;
  double high = std::isfinite(max) ? max * factor : DBL_MAX;
  if (precision == -1) precision = ZRGetFigurePrecision(unit);
  if (precision >= 0) {
    // At precision 2 a low of 12.345 becomes floor(1234.5)/100 = 12.34 and a high of 12.341
    // becomes ceil(1234.1)/100 = 12.35, so a bound shown rounded still passes.
    const double scale = std::pow(10.0, precision);
    // Bounds too large to scale stay as they are.
    if (std::isfinite(low * scale)) low = std::floor(low * scale) / scale;
    if (std::isfinite(high * scale)) high = std::ceil(high * scale) / scale;
  }
  // Bounds that overflowed to infinity in the conversion are replaced by the largest finite
  // doubles.
  MyDDV_MinMaxDouble(pDX, shown, finiteLow(low), finiteHigh(high), showMessage, precision);
}

void DDV_MinMaxFloat_KX(CDataExchange* pDX, const float& v, float min, float max) {
  // The floats are compared exactly; they are widened to double only for the message.
  if (min <= v && v <= max) return;
  if (!pDX || !pDX->m_bSaveAndValidate) return;
  showRangeMessage(boundText(min, 6), boundText(max, 6), kRangeBoxStyle | kForeground);
  pDX->Fail();
}

void DDV_MinMaxInt_KX(CDataExchange* pDX, int v, int min, int max) {
  if (min <= v && v <= max) return;
  if (!pDX || !pDX->m_bSaveAndValidate) return;
  // The bounds are widened to 64 bits for the format; unlike the floating-point checks, this box
  // has no kForeground flag.
  showRangeMessage(AString::FastFormat(u"%I64d", static_cast<long long>(min)),
                   AString::FastFormat(u"%I64d", static_cast<long long>(max)), kRangeBoxStyle);
  pDX->Fail();
}

void DDV_MinMaxUInt_KX(CDataExchange* pDX, unsigned v, unsigned min, unsigned max) {
  if (min <= v && v <= max) return;
  if (!pDX || !pDX->m_bSaveAndValidate) return;
  showRangeMessage(AString::FastFormat(u"%I64u", static_cast<unsigned long long>(min)),
                   AString::FastFormat(u"%I64u", static_cast<unsigned long long>(max)),
                   kRangeBoxStyle);
  pDX->Fail();
}

// zrutil calc: the expression calculator of the numeric fields.
#include <strings.h>
#include <cstdio>

#include "Tool.h"
#include "ToolArgs.h"
#include "zrutil/geometry/ACalculator.h"
#include "zrutil/geometry/AUnits.h"

namespace tool {

namespace {

std::string unitText(int unit) {
  // A unit of -2 is shown as a percent sign; any other index outside the table, or one the library
  // has no name for, gives empty text.
  if (unit == -2) return "%";
  if (unit < 0 || unit >= AUnits::kUnitCount) return "";
  const char16_t* name = AUnits::unitName(unit);
  if (!name) return "";
  return utf8(name);
}

// The unit index for a name typed after --unit: the library's unit names, or a short alias.
int unitIndex(const std::string& name) {
  static const struct {
    const char* alias;
    int unit;
  } kAliases[] = {{"in", 0}, {"inch", 0}, {"ft", 1}, {"foot", 1}, {"mm", 3},
                  {"cm", 4}, {"m", 5},    {"pt", 6}, {"deg", 7},  {"degree", 7}};
  // Aliases are tried first, ignoring case, then the library's own unit names; -1 when nothing
  // matches.
  for (const auto& a : kAliases) {
    if (strcasecmp(name.c_str(), a.alias) == 0) return a.unit;
  }
  for (int u = 0; u < AUnits::kUnitCount; ++u) {
    if (strcasecmp(name.c_str(), unitText(u).c_str()) == 0) return u;
  }
  return -1;
}

bool isLength(int unit) {
  // Indices 0 to 6 are lengths, the range the aliases "in" through "pt" map into; 7, the "deg"
  // alias, is handled apart as the angle.
  return unit >= 0 && unit <= 6;
}

}  // namespace

int runCalc(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("calc");
  ToolArgs a(args, {"--unit"}, {"--json"});
  if (!a.ok()) return usage("calc", a.error());
  if (a.positional().size() != 1) return usage("calc", "expected one expression (quote it)");
  // Units are initialized before unitIndex, which compares against the library's unit names.
  AUnits::initialize();
  int target = -1;
  if (a.hasValue("--unit")) {
    target = unitIndex(a.value("--unit"));
    // Only lengths and the angle are accepted as targets; a -1 from an unknown name fails here.
    if (!isLength(target) && target != 7) return usage("calc", "unknown unit " + a.value("--unit"));
  }
  const std::string& expr = a.positional()[0];
  const std::u16string wide = utf16(expr);
  ACalculator calc;
  double value = 0;
  int unit = -1;
  if (!calc.Calculate(wide.c_str(), value, unit)) {
    return fail(expr, "cannot be evaluated: " + calc.GetLastError());
  }
  if (target >= 0) {
    const bool angle = target == 7;
    // An angle target needs an angle result, and a length target needs a length result; anything
    // else, including a result with no unit, is refused.
    if (angle ? unit != 7 : !isLength(unit)) {
      return fail(expr, "the result has no unit that converts to " + a.value("--unit"));
    }
    // A length is converted through inches, so any pair of length units converts in two steps; an
    // angle needs no conversion because its unit already matches.
    if (!angle) value = AUnits::inchToUnit(AUnits::unitToInch(value, unit), target);
    unit = target;
  }
  DumpNode r("calc", 0, false);
  r.add("expression", expr).add("value", value).add("unit", unitText(unit));
  if (a.has("--json")) {
    print(r, true);
  } else {
    const std::string u = unitText(unit);
    // Ten significant digits, with a space before the unit only when there is one; a unitless 0.5
    // prints as "0.5".
    std::printf("%.10g%s%s\n", value, u.empty() ? "" : " ", u.c_str());
  }
  return kOk;
}

}  // namespace tool

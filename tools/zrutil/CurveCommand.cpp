// zrutil curve eval: values of a cubic, polyline or smoothed transfer curve.
#include <charconv>
#include <cmath>
#include <memory>
#include <sstream>

#include "Tool.h"
#include "ToolArgs.h"
#include "zrutil/curves/KXSplineCubic.h"
#include "zrutil/curves/KXSplineLine.h"
#include "zrutil/curves/KXSplineLineSmooth.h"

namespace tool {

namespace {

// Points and values are numbers in the "C" form in every locale: the comma separates the
// coordinates of a point.
bool parseNumber(const std::string& text, double& value) {
  const char* first = text.c_str();
  const char* last = first + text.size();
  // std::from_chars does not take a leading '+', so it is skipped; a '+' followed by '-' is kept,
  // so "+-1" is still refused.
  if (last - first > 1 && first[0] == '+' && first[1] != '-') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  // Empty text, trailing characters ("1.5x"), out-of-range values and non-finite values such as
  // "inf" or "nan" are refused.
  return first != last && ec == std::errc() && end == last && std::isfinite(value);
}

std::string number(double value) {
  char buf[64];
  // The general format with ten significant digits, so 0.1+0.2 prints as 0.3 rather than its full
  // binary expansion.
  return std::string(
      buf, std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 10).ptr);
}

}  // namespace

int runCurve(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("curve");
  ToolArgs a(args, {"--type", "--points"}, {"--json"});
  if (!a.ok()) return usage("curve", a.error());
  const auto& p = a.positional();
  if (p.size() < 2 || p[0] != "eval") return usage("curve", "expected: curve eval ... X...");
  if (!a.hasValue("--type")) return usage("curve", "--type cubic|line|smooth is required");
  const std::string type = a.value("--type");
  std::unique_ptr<KXSpline> curve;
  if (type == "cubic") {
    curve = std::make_unique<KXSplineCubic>();
  } else if (type == "line") {
    curve = std::make_unique<KXSplineLine>();
  } else if (type == "smooth") {
    curve = std::make_unique<KXSplineLineSmooth>();
  } else {
    return usage("curve", "--type is cubic, line or smooth");
  }
  // Points are separated by whitespace, each written as "x,y" or "x,y,smoothness"; a missing
  // --points gives an empty stream and fails the two-point check below.
  std::istringstream points(a.value("--points"));
  std::string item;
  int count = 0;
  double lastX = 0;
  while (points >> item) {
    double v[3] = {0, 0, 0};
    int n = 0;
    std::stringstream parts(item);
    std::string part;
    while (std::getline(parts, part, ',')) {
      // Checking n==3 first refuses a fourth coordinate before it would be written past v.
      if (n == 3 || !parseNumber(part, v[n])) return usage("curve", "bad point '" + item + "'");
      ++n;
    }
    // A point with a single coordinate, such as "5", is refused here.
    if (n < 2) return usage("curve", "bad point '" + item + "'");
    // X must rise strictly from point to point; "0,0 0,1" is refused at the second point, and the
    // first point has nothing to compare with.
    if (count > 0 && !(v[0] > lastX)) {
      return usage("curve", "point '" + item + "' is not right of the point before it");
    }
    lastX = v[0];
    KXSplinePoint pt(v[0], v[1], false, false);
    // Smoothness is set only when a third coordinate is given.
    if (n == 3) pt.SetSmoothness(v[2]);
    curve->AddPoint(pt);
    ++count;
  }
  if (count < 2) return usage("curve", "--points needs at least two points");
  DumpNode report("curve", 0, false);
  report.add("type", type).add("points", count);
  std::string text;
  // p[0] is "eval"; each following argument is an x value.
  for (size_t i = 1; i < p.size(); ++i) {
    double x;
    if (!parseNumber(p[i], x)) return usage("curve", "bad x value '" + p[i] + "'");
    const double y = curve->GetValue(x);
    report.child(DumpNode("value", 0, false)).add("x", x).add("y", y);
    // The text output is collected first and printed after the loop, so a bad x value later in the
    // list leaves no partial output.
    text += number(x) + ' ' + number(y) + '\n';
  }
  if (a.has("--json")) {
    print(report, true);
  } else {
    std::fputs(text.c_str(), stdout);
  }
  return kOk;
}

}  // namespace tool

// AUnits: the unit table, conversions and the figure precision.
#include "zrutil/geometry/AUnits.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <string>

#include "zrutil/platform/text/LocaleInfo.h"
#include "zrutil/platform/text/StringResources.h"

namespace {

// Degrees in one radian (180 divided by pi); strToInch divides a unit-7 number by it.
constexpr double kDegreesPerRadian = 57.29577951308232;

// Units per inch, indexed by EUnitType: inchToUnit multiplies by the entry and unitToInch divides
// by it. For example, 2 inches are 50.8 in unit 3 and 5.08 in unit 4, and an entry of 1.0 leaves a
// value unchanged.
constexpr std::array<double, AUnits::kUnitCount> kPerInch = {
    1.0, 1.0 / 12.0, 1.0, 25.4, 2.54, 0.0254, 72.0, kDegreesPerRadian, 1.0, 1.0, 1.0, 0.001, 1e-06};

constexpr std::array<unsigned, AUnits::kUnitCount> kNameIds = {
    2129, 2130, 2129, 2131, 2132, 2133, 2134, 1022, 2129, 2135, 2136, 2137, 2138};

// The loaded names, each an owned 0-terminated copy, null before loading. All members are
// constant-initialised, so they exist before any caller and outlive the owner below.
std::mutex g_namesLock;
// Set only after every name has been copied, with release order, so a reader that sees true with
// acquire also sees the stored pointers.
std::atomic<bool> g_namesLoaded{false};
char16_t* g_names[AUnits::kUnitCount] = {};

// Frees the names when the library unloads.
AUnits g_unitsOwner;

// Starts at 3, which is not negative, so ZRGetFigurePrecision returns 3 for every unit until
// ZRSetFigurePrecision is given a negative value.
std::atomic<int> g_figurePrecision{3};

bool isBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

char16_t asciiLower(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace

AUnits::~AUnits() {
  std::lock_guard<std::mutex> guard(g_namesLock);
  // Cleared before the names are freed, so unitName reports them as not loaded and a later
  // initialize loads them again.
  g_namesLoaded.store(false, std::memory_order_release);
  for (char16_t*& name : g_names) {
    delete[] name;
    name = nullptr;
  }
}

void AUnits::initialize() {
  if (g_namesLoaded.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> guard(g_namesLock);
  // Checked again under the lock: a thread that waited here while another loaded the names returns
  // without loading them twice.
  if (g_namesLoaded.load(std::memory_order_relaxed)) return;
  for (int i = 0; i < kUnitCount; ++i) {
    AString text;
    text.LoadStringW(kNameIds[static_cast<size_t>(i)]);
    const size_t n = static_cast<size_t>(text.GetLength());
    char16_t* copy = new char16_t[n + 1];
    std::copy(text.GetString(), text.GetString() + n, copy);
    copy[n] = 0;
    delete[] g_names[i];
    g_names[i] = copy;
  }
  g_namesLoaded.store(true, std::memory_order_release);
}

const char16_t* AUnits::unitName(EUnitType u) {
  if (static_cast<unsigned>(u) >= static_cast<unsigned>(kUnitCount)) return nullptr;
  if (!g_namesLoaded.load(std::memory_order_acquire)) return nullptr;
  return g_names[u];
}

EUnitType AUnits::getSystemUnits() {
  // A function-local static, so the locale is asked only once; a result of 0 from
  // userMeasurementSystem gives 4, and any other result gives 0.
  static const EUnitType systemUnits =
      zr::platform::LocaleInfo::userMeasurementSystem() == 0 ? 4 : 0;
  return systemUnits;
}

double AUnits::perInchFactor(EUnitType u) {
  if (static_cast<unsigned>(u) >= static_cast<unsigned>(kUnitCount)) return 1.0;
  return kPerInch[static_cast<size_t>(u)];
}

double AUnits::strToInch(const AString& s, EUnitType u) {
  const char16_t* text = s.GetString();
  const size_t length = static_cast<size_t>(s.GetLength());
  size_t used = 0;
  const double v = zr::platform::LocaleInfo::parseDouble(text, length, &used);
  // Unit 7 is handled before any suffix is read, so "90in" with unit 7 still gives 90 degrees as
  // about 1.5708 radians.
  if (u == 7) return v / kDegreesPerRadian;
  if (u == -1) return v;

  // The suffix: up to four non-blank characters after optional blanks.
  size_t pos = used;
  while (pos < length && isBlank(text[pos])) ++pos;
  // Zero-filled, so an empty suffix leaves suffix[0] at 0 and falls to the default case, and
  // suffix[1] is 0 for a one-letter suffix.
  char16_t suffix[5] = {};
  for (size_t k = 0; k < 4 && pos < length && !isBlank(text[pos]); ++k, ++pos)
    suffix[k] = text[pos];

  // Only the first character is folded to lower case: "25.4mm" gives 25.4 / 25.4 = 1.0, "2 FT"
  // gives 24.0, and "3MM" reads as metres because its second M is not folded.
  switch (asciiLower(suffix[0])) {
    case u'"':
    case u'i':
      return v;
    case u'\'':
    case u'f':
      return v * 12.0;
    case u'c':
      return v / 2.54;
    case u'm':
      return suffix[1] == u'm' ? v / 25.4 : v / 0.0254;
    case u'p':
      return v / 72.0;
    default:
      // With no recognised suffix the number is taken in unit u, so "3" with unit 4 is 3 / 2.54
      // inches; an index outside the table divides by 1.0.
      return v / perInchFactor(u);
  }
}

void AUnits::addSymbol(AString& s, EUnitType u) {
  if (const char16_t* name = unitName(u)) s += name;
}

void AUnits::byteToStr(unsigned long long n, AString& out) {
  initialize();
  if (n < 1024) {
    out.Format(u"%d %s", static_cast<int>(n), unitName(10));
  } else if (n < 0x100000) {
    out.Format(u"%d %s", static_cast<int>(n / 1024), unitName(11));
  } else {
    // Multiplying by 1/1048576 gives megabytes: 1572864 bytes become 1.5, printed as 1.50.
    const float megabytes = static_cast<float>(static_cast<double>(n) * 9.5367431640625e-07);
    out.Format(u"%.02f %s", static_cast<double>(megabytes), unitName(12));
  }
}

int ZRGetFigurePrecision(EUnitType u) {
  const int override = g_figurePrecision.load(std::memory_order_relaxed);
  if (override >= 0) return override;
  switch (u) {
    case 2:
    case 4:
      return 2;
    case 3:
    case 6:
      return 1;
    default:
      return 3;
  }
}

void ZRSetFigurePrecision(int p) {
  g_figurePrecision.store(p, std::memory_order_relaxed);
}

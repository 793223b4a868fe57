// ALocaleSwitcher: switches the numeric locale (LC_NUMERIC) to "C" for its lifetime, so that
// numbers are formatted and parsed with '.' as the decimal point.
//
// On destruction the locale becomes "C" again when it was "C" before, and otherwise the user's
// default locale (setlocale(LC_NUMERIC, "")) rather than the name that was current. The locale
// is process-wide: use ALocaleSwitcherEx when other threads or processes may switch too.
//
//   { ALocaleSwitcher c; std::snprintf(buf, n, "%f", x); }
#pragma once
/// \file
/// \ingroup layer_core

#include "zrutil/core/AString.h"

/// Switches the process-wide numeric locale (LC_NUMERIC) to "C" for the switcher's lifetime, so
/// that numbers use '.' as the decimal point. Not synchronised: other threads see the switch too
/// (ALocaleSwitcherEx serialises switchers between threads and processes).
/// \ingroup layer_core
class ZR_API ALocaleSwitcher {
 public:
  /// Records the current LC_NUMERIC name, then switches to "C".
  ALocaleSwitcher();
  /// Back to "C" when the recorded locale was "C", else to the user's default locale
  /// (setlocale(LC_NUMERIC, "")), not to the recorded name.
  ~ALocaleSwitcher();
  /// Copies the recorded locale name; the copy restores the locale again when it is destroyed.
  ALocaleSwitcher(const ALocaleSwitcher&) = default;
  /// Copies the recorded locale name; switches nothing.
  ALocaleSwitcher& operator=(const ALocaleSwitcher&) = default;

  /// The LC_NUMERIC locale name that was current when the switcher was made.
  const AString& GetPreviousLocale() const { return m_previous; }

 private:
  AString m_previous;
};

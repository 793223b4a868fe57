// ALocaleSwitcher: switches the numeric locale (LC_NUMERIC) to "C" for its lifetime, so that
// numbers are formatted and parsed with '.' as the decimal point.
//
// On destruction the locale becomes "C" again when it was "C" before, and otherwise the user's
// default locale (setlocale(LC_NUMERIC, "")) rather than the name that was current. The locale
// is process-wide: use ALocaleSwitcherEx when other threads or processes may switch too.
//
//   { ALocaleSwitcher c; std::snprintf(buf, n, "%f", x); }
#pragma once

#include "zrutil/core/AString.h"

class ZR_API ALocaleSwitcher {
 public:
  ALocaleSwitcher();
  ~ALocaleSwitcher();
  ALocaleSwitcher(const ALocaleSwitcher&) = default;
  ALocaleSwitcher& operator=(const ALocaleSwitcher&) = default;

  /// The LC_NUMERIC locale name that was current when the switcher was made.
  const AString& GetPreviousLocale() const { return m_previous; }

 private:
  AString m_previous;
};

// ALocaleSwitcherEx: ALocaleSwitcher under the named mutex "ALocaleSwitcher::SetLocale", held
// for the switcher's whole life, so that no two threads or processes of the user interleave
// locale switches.
//
//   { ALocaleSwitcherEx c; parseNumbers(); }   // waits for any other holder first
#pragma once
/// \file
/// \ingroup layer_core

#include <mutex>

#include "zrutil/core/ALocaleSwitcher.h"
#include "zrutil/platform/os/NamedMutex.h"

/// ALocaleSwitcher under a named mutex held for the switcher's whole life, so that no two
/// threads or processes of the user interleave locale switches. Neither copyable nor movable.
/// \ingroup layer_core
class ZR_API ALocaleSwitcherEx {
 public:
  /// Locks the named mutex (waiting without limit), then switches LC_NUMERIC to "C".
  ALocaleSwitcherEx();
  /// Restores the locale as ALocaleSwitcher does, then unlocks.
  ~ALocaleSwitcherEx();
  ALocaleSwitcherEx(const ALocaleSwitcherEx&) = delete;
  ALocaleSwitcherEx& operator=(const ALocaleSwitcherEx&) = delete;

  /// The LC_NUMERIC locale name that was current once the mutex was held.
  const AString& GetPreviousLocale() const { return m_switcher.GetPreviousLocale(); }
  /// The name of the mutex every exclusive switcher holds.
  static constexpr const char* kMutexName = "ALocaleSwitcher::SetLocale";

 private:
  // Declaration order matters: the lock is taken before the switch and released after the
  // restore.
  std::unique_lock<zr::platform::NamedMutex> m_lock;
  ALocaleSwitcher m_switcher;
};

// Scoped switch of LC_NUMERIC to "C" under the user-wide named mutex.
#include "zrutil/core/ALocaleSwitcherEx.h"

ALocaleSwitcherEx::ALocaleSwitcherEx()
    : m_lock(zr::platform::NamedMutex::shared(kMutexName)), m_switcher() {}

ALocaleSwitcherEx::~ALocaleSwitcherEx() = default;

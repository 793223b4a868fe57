// Scoped switch of LC_NUMERIC to "C".
#include "zrutil/core/ALocaleSwitcher.h"

#include <clocale>

ALocaleSwitcher::ALocaleSwitcher() {
  const char* current = std::setlocale(LC_NUMERIC, nullptr);
  // setlocale may return null, and the string it returns can be overwritten by a later setlocale
  // call, so it is copied here.
  m_previous = AString(current ? current : "C");
  std::setlocale(LC_NUMERIC, "C");
}

ALocaleSwitcher::~ALocaleSwitcher() {
  if (m_previous.Compare(u"C") == 0) {
    std::setlocale(LC_NUMERIC, "C");
  } else {
    std::setlocale(LC_NUMERIC, "");
  }
}

// The Windows system colours that the window layer's classes ask for, taken from the
// application's Qt palette. Internal to the window layer.
//
//   COLORREF face = zr::detail::systemColor(zr::detail::kColor3DFace);
#pragma once

#include <QColor>

#include "zrutil/platform/win/WinTypes.h"

namespace zr::detail {

/// The system colour indexes used here (Windows' COLOR_3DFACE and COLOR_BTNTEXT).
constexpr int kColor3DFace = 15;
constexpr int kColorBtnText = 18;

/// `colour` as a COLORREF (red in the low byte).
inline COLORREF toColorRef(const QColor& colour) {
  return RGB(static_cast<BYTE>(colour.red()), static_cast<BYTE>(colour.green()),
             static_cast<BYTE>(colour.blue()));
}

/// The application palette's colour for system colour `index`: the button face for
/// kColor3DFace, the button text for kColorBtnText, the window text for any other index.
COLORREF systemColor(int index);

}  // namespace zr::detail

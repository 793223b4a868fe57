// The colours the painted controls take from the system (and, later, from the skin), and the
// conversion of the library's 32-bit colours (red in the low byte) to Qt's.
#pragma once

#include <QColor>

#include "zrutil/platform/win/WinTypes.h"

namespace zr::detail {

/// A COLORREF as a Qt colour.
inline QColor toQColor(COLORREF c) {
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

/// The face colour of dialogs and buttons (the application palette's button colour).
QColor buttonFaceColor();
/// The 3-D highlight and shadow colours of grooves and edges.
QColor highlight3DColor();
QColor shadow3DColor();
/// The background of skinned controls. Until the skin manager (ThemeManager) is in the window
/// layer this is the dialog colour, the application palette's Window colour; it becomes the
/// skin's background colour then, at this one place.
QColor skinBackgroundColor();

}  // namespace zr::detail

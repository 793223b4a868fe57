// MessageBeep: the system's simple beep, through a seam that tests (and hosts) can replace.
//
//   MessageBeep(0xFFFFFFFF);                               // QApplication::beep by default
//   auto old = zr::ui::setBeepHandler([&](UINT) { ++beeps; });
#pragma once
/// \file
/// \ingroup layer_ui

#include <functional>

#include "zrutil/platform/win/WinTypes.h"
#include "zrutil/ui/ZRUiExport.h"

/// Sounds the beep of `type` (the framework's sound types; every type gives the simple beep
/// here) through the installed handler. Returns TRUE. GUI thread only.
ZR_UI_API BOOL MessageBeep(UINT type);

namespace zr::ui {

/// A replacement beep: called with MessageBeep's `type` on the GUI thread.
using BeepHandler = std::function<void(UINT type)>;
/// Installs `handler` for MessageBeep (null: QApplication::beep again); returns the previous
/// one (null when it was the default).
ZR_UI_API BeepHandler setBeepHandler(BeepHandler handler);

}  // namespace zr::ui

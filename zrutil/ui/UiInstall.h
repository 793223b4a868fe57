// The window layer's one call: a host that made its QApplication calls zr::ui::install() once, on
// the GUI thread, and the library's message boxes, self-closing messages and delays use Qt from
// then on.
//
//   QApplication app(argc, argv);
//   zr::ui::install();
//   ZRMessageBox(u"Ready", u"Plot", 0x40);   // a QMessageBox with the information icon
#pragma once
/// \file
/// \ingroup layer_ui

#include "zrutil/ui/ZRUiExport.h"

namespace zr::ui {

/// Installs the Qt message-box presenter (QtMessageBoxPresenter), the Qt event pump
/// (QtEventPump), the delivery of the library's window messages (QtWindowMessages: the file
/// monitor's 2258 reaches its owner's CWnd::WindowProc), the update prompt's dialog
/// (QtUpdatePromptPresenter) and BringProcessToForeground for this process's windows
/// (QtForegroundHandler) in place of the console, sleeping and silent defaults. Call after
/// the QApplication exists, on its thread; calling again changes nothing.
ZR_UI_API void install();
/// Puts the headless defaults back; call before the QApplication is destroyed.
ZR_UI_API void uninstall();

}  // namespace zr::ui

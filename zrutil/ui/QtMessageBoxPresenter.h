// QtMessageBoxPresenter: the message-box presenter of the window layer. It shows QMessageBox
// boxes with the Windows button sets, icons, default buttons and result codes, and the
// self-closing message window of ZRAutoMessageBox. zr::ui::install() puts it in place.
//
//   zr::platform::MessageBoxPresenter::install(std::make_shared<QtMessageBoxPresenter>());
//   ZRMessageBox(u"Overwrite the file?", u"Save", 0x24);   // Yes / No, question icon: 6 or 7
#pragma once
/// \file
/// \ingroup layer_ui

#include "zrutil/platform/seams/MessageBoxPresenter.h"
#include "zrutil/ui/ZRUiExport.h"

/// Boxes are modal for the whole application and always shown on the GUI thread: a box asked
/// for on another thread is shown there while the caller waits (so the GUI thread must be
/// running its event loop, not waiting on the caller). Without a QApplication, boxes go to the
/// console presenter.
/// \ingroup layer_ui
class ZR_UI_API QtMessageBoxPresenter : public zr::platform::MessageBoxPresenter {
 public:
  /// Button sets (style & 0xF): 0 OK, 1 OK / Cancel, 2 Abort / Retry / Ignore, 3 Yes / No /
  /// Cancel, 4 Yes / No, 5 Retry / Cancel, 6 Cancel / Try Again / Continue (any other: OK).
  /// Icons (style & 0xF0): 0x10 stop, 0x20 question, 0x30 exclamation, 0x40 information. The
  /// buttons are Qt's standard buttons with their roles (Try Again and Continue: AcceptRole).
  /// The default button (style & 0xF00) answers Enter; Escape and the close button answer
  /// Cancel where the set has it (its escape button), OK in the OK set, and do nothing in the
  /// Yes / No and Abort / Retry / Ignore sets. A box ended without a button (reject()) answers
  /// Cancel where the set has it, No in the Yes / No set, else the default button. An empty
  /// caption shows the application's display name. 0x40000 keeps the box above other windows.
  int show(const std::u16string& text, const std::u16string& caption, unsigned style) override;
  /// A dialog with the text and an OK button that closes itself after `seconds` with kCancel;
  /// kOk when the user pressed OK first (kCancel for Escape or the close button). An empty
  /// caption shows the application's display name.
  int showAuto(unsigned seconds, const std::u16string& text,
               const std::u16string& caption) override;
};

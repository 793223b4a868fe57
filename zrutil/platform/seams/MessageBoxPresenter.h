// MessageBoxPresenter: where the library's message boxes are shown. Hosts and tests install
// their own presenter; until then a console presenter writes each box to standard error and
// answers its default button.
//
//   auto scripted = std::make_shared<zr::platform::ScriptedMessageBoxPresenter>();
//   auto previous = zr::platform::MessageBoxPresenter::install(scripted);
//   ...                                   // boxes are answered by the script
//   zr::platform::MessageBoxPresenter::install(previous);
#pragma once
/// \file
/// \ingroup layer_platform

#include <memory>
#include <string>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::platform {

/// Shows the library's message boxes, and holds the process-wide installed presenter (install,
/// current). Derive from it and override show and showAuto; they may be called from any
/// thread.
/// \ingroup layer_platform
class ZR_API MessageBoxPresenter {
 public:
  /// Button codes a box answers with.
  enum Button {
    kOk = 1,         ///< OK
    kCancel = 2,     ///< Cancel, or a self-closing box that closed by itself
    kAbort = 3,      ///< Abort
    kRetry = 4,      ///< Retry
    kIgnore = 5,     ///< Ignore
    kYes = 6,        ///< Yes
    kNo = 7,         ///< No
    kTryAgain = 10,  ///< Try Again
    kContinue = 11   ///< Continue
  };
  /// Style bits: the button set (style & kButtonMask) and the default button (style &
  /// kDefaultButtonMask: 0x000 first, 0x100 second, 0x200 third, 0x300 fourth).
  static constexpr unsigned kButtonMask = 0xF;
  /// The default-button bits of a style (see kButtonMask).
  static constexpr unsigned kDefaultButtonMask = 0xF00;

  virtual ~MessageBoxPresenter();

  /// Shows a modal box with `text`, `caption` and `style` (buttons, icon, default button) and
  /// returns the code of the button chosen.
  virtual int show(const std::u16string& text, const std::u16string& caption, unsigned style) = 0;
  /// Shows a message window that closes itself after `seconds`; returns kCancel when it closed
  /// by itself, or the button the user chose earlier.
  virtual int showAuto(unsigned seconds, const std::u16string& text,
                       const std::u16string& caption) = 0;

  /// The button a box of `style` answers by default. Button sets (style & 0xF): 0 OK, 1 OK /
  /// Cancel, 2 Abort / Retry / Ignore, 3 Yes / No / Cancel, 4 Yes / No, 5 Retry / Cancel,
  /// 6 Cancel / Try Again / Continue; any other set counts as OK. A default-button choice
  /// beyond the buttons of the set means the first button.
  static int defaultButton(unsigned style);

  /// Installs `presenter` for the whole process (null reinstalls the console presenter) and
  /// returns the one it replaces. Thread-safe; a box being shown keeps its presenter alive.
  static std::shared_ptr<MessageBoxPresenter> install(
      std::shared_ptr<MessageBoxPresenter> presenter);
  /// The presenter installed now.
  static std::shared_ptr<MessageBoxPresenter> current();

  /// The caption of the application's boxes: the program's short name (the file name it was
  /// started under).
  static std::u16string applicationTitle();
};

}  // namespace zr::platform

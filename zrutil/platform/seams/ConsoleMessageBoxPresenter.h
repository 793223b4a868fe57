// ConsoleMessageBoxPresenter: the presenter used while no display is available. It writes each
// box to standard error and answers the box's default button; a self-closing box waits its
// time first, as the window would stay up that long.
//
//   zr::platform::ConsoleMessageBoxPresenter console;
//   int answer = console.show(u"Disk full", u"Print server", 0x31);   // 1 (OK)
#pragma once
/// \file
/// \ingroup layer_platform

#include "zrutil/platform/seams/MessageBoxPresenter.h"

namespace zr::platform {

/// The message box presenter installed until a host installs its own: standard error instead
/// of a window, and the default answer instead of the user's. Each box is written in one write,
/// so boxes of several threads do not interleave.
/// \ingroup layer_platform
class ZR_API ConsoleMessageBoxPresenter : public MessageBoxPresenter {
 public:
  /// Writes "[caption] text" (the caption part only when there is one) and the answer to
  /// standard error; returns defaultButton(style).
  int show(const std::u16string& text, const std::u16string& caption, unsigned style) override;
  /// Writes the text to standard error, then waits `seconds` and returns kCancel.
  int showAuto(unsigned seconds, const std::u16string& text,
               const std::u16string& caption) override;
};

}  // namespace zr::platform

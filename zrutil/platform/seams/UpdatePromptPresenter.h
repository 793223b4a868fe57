// UpdatePromptPresenter: where the "Updates Available" dialog is shown. The window layer
// installs one that shows the real dialog; tests install their own. Until then a console
// presenter writes the message and the link to standard error and answers "Skip".
//
//   auto previous = zr::platform::UpdatePromptPresenter::install(myPresenter);
//   UpdatePromptPresenter::Answer a = UpdatePromptPresenter::current()->show(prompt);
#pragma once
/// \file
/// \ingroup layer_platform

#include <memory>
#include <string>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::platform {

/// Shows the "Updates Available" dialog, and holds the process-wide installed presenter
/// (install, current). Derive from it and override show.
/// \ingroup layer_platform
class ZR_API UpdatePromptPresenter {
 public:
  /// What the dialog shows.
  struct Prompt {
    std::u16string message;   ///< under the fixed heading
    std::u16string linkText;  ///< the link control's text; "HIDEME" hides it, "" disables it
    std::u16string link;      ///< what clicking the link opens
    int reminder = 1;         ///< the reminder option selected first: 0 day, 1 week, 2 month
  };
  /// How the user closed it.
  struct Answer {
    bool showDownloadPage = false;  ///< "Show Download Page" (else "Skip")
    int reminder = 1;               ///< the reminder option selected when it closed
  };

  virtual ~UpdatePromptPresenter();
  /// Shows the dialog modally and returns how it was closed.
  virtual Answer show(const Prompt& prompt) = 0;

  /// Installs `presenter` for the whole process (null reinstalls the console presenter) and
  /// returns the one it replaces. Thread-safe; a dialog being shown keeps its presenter alive.
  static std::shared_ptr<UpdatePromptPresenter> install(
      std::shared_ptr<UpdatePromptPresenter> presenter);
  /// The presenter installed now.
  static std::shared_ptr<UpdatePromptPresenter> current();
};

}  // namespace zr::platform

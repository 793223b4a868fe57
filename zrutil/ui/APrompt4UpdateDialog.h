// APrompt4UpdateDialog: the "Updates Available" dialog of promptForUpdate (zrutil/host/
// APrompt4Update.h) on Qt, and QtUpdatePromptPresenter, which shows it; zr::ui::install() puts the
// presenter in place. The dialog shows a fixed heading, the host's message, a link that opens
// through the desktop's opener (QDesktopServices) when clicked, the three reminder options and
// the buttons "Show Download Page" (IDOK) and "Skip" (IDCANCEL).
//
//   zr::platform::UpdatePromptPresenter::install(std::make_shared<QtUpdatePromptPresenter>());
//   promptForUpdate("Version 9 is out.", "https://example.com/download", nullptr);
#pragma once
/// \file
/// \ingroup layer_ui

#include "zrutil/platform/seams/UpdatePromptPresenter.h"
#include "zrutil/ui/ADialog.h"
#include "zrutil/ui/ZRUiExport.h"

/// GUI thread only.
/// \ingroup layer_ui
class ZR_UI_API APrompt4UpdateDialog : public ADialog {
 public:
  /// Control identifiers.
  static constexpr int kHeading = 1012;
  /// Control identifier of the host's message.
  static constexpr int kMessage = 1013;
  /// Control identifier of the link.
  static constexpr int kLink = 1123;
  /// Control identifier of the option "Remind me in one day" (getReminder 0).
  static constexpr int kRemindDay = 1025;
  /// Control identifier of the option "Remind me in one week" (getReminder 1).
  static constexpr int kRemindWeek = 1026;
  /// Control identifier of the option "Remind me in one month" (getReminder 2).
  static constexpr int kRemindMonth = 1027;

  /// The dialog for `prompt`: its message, link text and link, and the reminder option that is
  /// selected first (0, 1 or 2; any other value selects one week).
  explicit APrompt4UpdateDialog(const zr::platform::UpdatePromptPresenter::Prompt& prompt,
                                CWnd* parent = nullptr);

  /// Shows the texts: the link control is hidden for the link text "HIDEME" and disabled for an
  /// empty one; selects the reminder option.
  BOOL OnInitDialog() override;
  /// The selected reminder option: 1 for one week, 2 for one month, else 0.
  int getReminder() const;
  /// Opens the link through the desktop's opener (what a click on the link control does).
  void openLink();

 private:
  zr::platform::UpdatePromptPresenter::Prompt m_prompt;
  CWnd m_link;  ///< the link control (a widget of the dialog's, which deletes it)
};

/// Shows APrompt4UpdateDialog modally on the GUI thread (a call from another thread waits while
/// the GUI thread shows it); without a QApplication it answers as the console presenter does.
/// \ingroup layer_ui
class ZR_UI_API QtUpdatePromptPresenter : public zr::platform::UpdatePromptPresenter {
 public:
  Answer show(const Prompt& prompt) override;
};

// APrompt4Update: telling the user that updates are available. promptForUpdate shows the
// "Updates Available" dialog unless the user recently chose to be reminded later; the choice of
// reminder (one day, one week, one month) and the date the dialog was closed are kept in
// <runtime data folder>/APrompt4UpdateDialog.ini. A marker file, Updates_prompted.log, is the
// simpler flag for hosts that only need to know whether the user was prompted at all.
// launchInstallManager starts the installation companion program.
//
//   if (promptForUpdate("Version 9 is out.##caption:Release notes##https://example.com/v9",
//                       "https://example.com/download", nullptr)) { ... }
#pragma once
/// \file
/// \ingroup layer_host

#include "zrutil/platform/base/ZRExport.h"

/// Unless isUpdatePromptedNew() is 1, shows the dialog through the installed
/// zr::platform::UpdatePromptPresenter (without a window layer: the texts on standard error,
/// answered "Skip") and, when it is closed, writes the remind file with the chosen reminder and
/// today's date. Returns 1 when the user chose "Show Download Page", else 0. `message` is UTF-8
/// text: the part before "##caption:" is the message, the rest the link text; a "##http://" or
/// "##https://" in that rest starts the link (from its "http") that replaces `link`.
/// `extra` is not used.
ZR_API int promptForUpdate(const char* message, const char* link, const char* extra);
/// 1 while the reminder period of the remind file has not run out: less than 2 days (option 0),
/// 8 days (1) or 31 days (2), counted in whole minutes since local midnight of the stored date.
/// 0 when the file is missing, unreadable or malformed (a malformed date line is logged).
ZR_API int isUpdatePromptedNew();
/// 1 when the marker file exists.
ZR_API int isUpdatePrompted();
/// Creates the marker file (holding "1") when it does not exist.
ZR_API void markUpdatePrompted();
/// Deletes the marker file (read-only or not) when it exists.
ZR_API void unmarkUpdatePrompted();

/// The shell's result codes that launchInstallManager gives: a value above 32 means started.
constexpr int kInstallManagerStarted = 42;
constexpr int kInstallManagerNotFound = 2;     ///< the program is missing (ERROR_FILE_NOT_FOUND)
constexpr int kInstallManagerCannotStart = 5;  ///< it cannot be run (SE_ERR_ACCESSDENIED)
/// Starts the program "Pelmont" in the executable's folder (AFilePath::GetExecutableDir), in
/// that folder, without arguments and without a shell, and leaves it running. `result` gets
/// kInstallManagerStarted, kInstallManagerNotFound when the program is missing, or
/// kInstallManagerCannotStart when it cannot be run (not executable, no process left). Returns
/// 1 when `result` is above 32, else 0.
ZR_API int launchInstallManager(int& result);

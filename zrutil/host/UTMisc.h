// UTMisc: small system tasks the applications share: a delay that keeps windows alive, random
// identifiers, a fixed date format, recursive file listing and deletion, key=value option
// lists, string replacement, the monitor's display scale, finding running programs and
// bringing them forward, opening the default web browser, and processor and system questions;
// and, declared in AUnzip.h and included here, unpacking a zip archive (unZipFileUtil).
//
//   AString id;  ZRGenerateID(id);                          // "3f0c5a1e-8b2d-4c7e-9a41-..."
//   if (isAppRunning(AFilePath(u"/opt/app/bin/server"))) BringProcessToForeground(pid);
//   launchDefaultWebBrowser(u"https://example.com/help");
#pragma once
/// \file
/// \ingroup layer_host

#include <ctime>
#include <string>

#include "zrutil/archive/AFilePath.h"
#include "zrutil/collections/AStringArray.h"
#include "zrutil/core/AString.h"
#include "zrutil/host/AUnzip.h"  // unZipFileUtil
#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/runtime/KXThread.h"  // IsMainThread

/// Waits `ms` milliseconds while the calling thread's events are processed through the
/// installed event pump (zr::platform::EventPump; with no window layer the time is slept).
/// 0 returns at once without touching the events.
ZR_API void ZRDelay(unsigned short ms);

/// Puts a new random (version 4) UUID into `out` in lower-case text, 8-4-4-4-12 hexadecimal
/// digits with dashes. 1 on success; 0 with `out` unchanged when no random bytes could be had.
ZR_API int ZRGenerateID(AString& out);

/// `t` as "MM/DD/YY hh:mm AM" on the 12-hour clock (00:05 is "12:05 AM", 13:07 "01:07 PM");
/// "" for null.
ZR_API AString FormatDate(const tm* t);

/// Appends to `files` the full path of every non-folder under `path`, recursively, each
/// folder's entries where the walk meets the folder; a `path` that is not a folder is appended
/// itself. Symbolic links inside are appended as entries and never walked into, so a link
/// cycle cannot make the walk endless. Folders that cannot be listed are skipped. Returns 1.
ZR_API int GetListFiles(const AFilePath& path, AStringArray& files);

/// Deletes every file in `folder` and its sub-folders; the folders stay. Symbolic links are
/// deleted as themselves, never followed, so nothing outside the tree is touched. Failures are
/// ignored; null does nothing.
ZR_API void RecursiveDeleteFiles(const char16_t* folder);

/// In a list of key=value texts (the key: the text up to the first '=', or all of it), replaces
/// the first element whose key equals that of `option` (exactly) by `option`, else appends it.
ZR_API void addOrReplaceCutOption(AStringArray& options, const AString& option);

/// `s` with every occurrence of `from` replaced by `to`, scanning left to right without overlap
/// (the inserted text is not searched again). An empty `from` returns `s` unchanged.
ZR_API std::string replaceStdStr(const std::string& s, const std::string& from,
                                 const std::string& to);

/// The display scale measured by the program "getMonitorScale" in the executable's folder
/// (AFilePath::GetExecutableDir): it is started, without a shell, with one argument, the path
/// of "monitorscalefactor.txt" in the runtime data folder, and is waited for at most 10
/// seconds; then the first number of that file (a decimal number with '.', as "1.25", read
/// whatever the locale) is the scale. 1.0 when the program is missing or the file holds no
/// positive finite number. Measured once per process; later calls return the cached value.
ZR_API double GetRealUIScale();
/// Always 1.0.
ZR_API double GetUIScale();

/// 1 when a process runs the program file `exe` (compared with AFilePath equality: full
/// paths, without regard to case). Processes this user may not inspect are not seen.
ZR_API int isAppRunning(const AFilePath& exe);
/// 1 when a process runs a program from `folder` (AFilePath equality) whose file name is not
/// in `ignore` (without regard to case); its file name then goes to `name`. Else 0.
ZR_API int isAnyAppRunning(const AFilePath& folder, const AStringArray& ignore, AString& name);

/// Brings the main window of process `pid` to the foreground through the installed
/// zr::platform::ForegroundHandler (the window layer's: the windows of this process only).
/// Nothing happens without one.
ZR_API void BringProcessToForeground(unsigned long pid);

/// Opens `url` in the user's default browser, started without a shell with the URL as its one
/// argument: the browser named in the registry (HKEY_CURRENT_USER
/// "Software\Clients\StartMenuInternet", its "shell\open\command" read from HKEY_LOCAL_MACHINE,
/// else HKEY_CURRENT_USER) when that command holds a program "NAME.exe" (started as NAME, the
/// platform's spelling of programs), else the desktop's opener xdg-open found on $PATH. A null
/// or empty URL, one that begins with '-' (it would be read as an option) or holds control
/// characters is refused. Failures are logged with level 'E'.
ZR_API void launchDefaultWebBrowser(const char16_t* url);

/// True when the processor has SSE, SSE2, SSE3, SSSE3, SSE4.1 and SSE4.2 all at once; false on
/// processors other than x86.
ZR_API bool isSSESupported();

// The Windows version tests. The library runs on Linux, which is none of these Windows
// versions, so each gives 0; isOSTooNew gives 0 (no Linux system is too new) and shows nothing.
/// Always 0: not Windows 95.
ZR_API int isWindows95();
/// Always 0: not Windows NT.
ZR_API int isWindowsNT();
/// Always 0: not Windows 2000.
ZR_API int isWindows2000();
/// Always 0: not Windows XP.
ZR_API int isWindowsXP();
/// Always 0: not Windows Vista.
ZR_API int isWindowsVistaOrLonghorn();
/// Always 0 and shows nothing: no system is too new for the library.
ZR_API int isOSTooNew();

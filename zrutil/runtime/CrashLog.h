// CrashLog: the append-only diagnostic files besides the rolling log: the crash logs of the
// design products ("vl crash.log") and of the print server ("torvi crash.log") in the runtime
// data folder's "Logs" folder, the support log "TorviLog.txt" on the user's desktop, and the
// switch for detailed logging (the marker file "Logs/detailedLog.ini").
//
//   writeCrashLog(1, "render thread stopped: %s", reason);   // "... @ 15.03.2024 12:30:00 \n"
//   if (detailedLog()) KX_LOG::KXLogHelper(__FILE__, __LINE__, 'I').Log("job %d queued", id);
#pragma once
/// \file
/// \ingroup layer_runtime

#include "zrutil/platform/base/ZRExport.h"

/// Appends the message formatted with printf rules and " @ <date> <time> \n" (the short local
/// date and the time with seconds, in the user's locale, UTF-8) to "torvi crash.log" when
/// `torviProduct` is non-zero, else to "vl crash.log". Nothing is written when the Logs folder
/// is missing (it is never created), is a symbolic link or cannot be written. The writers of
/// all processes take turns (the named mutex "KX_CRASHLOG"; when it cannot be had the message is
/// written without it), and a message is appended in one write: messages never interleave, and
/// one that fails half-way (a full disk) is taken back without cutting another's.
ZR_API void writeCrashLog(int torviProduct, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
/// writeCrashLog with a plain "\n" in place of the date and time.
ZR_API void writeCrashLogNoTime(int torviProduct, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
/// Appends the message formatted with the library's wide rules (%s takes char16_t text) and
/// " @ <date> <time> \n\n", as UTF-8, to "TorviLog.txt" in the desktop folder ($XDG_DESKTOP_DIR,
/// else ~/Desktop). Lines end in a bare line feed. Nothing is written when the folder is
/// missing or the file cannot be opened. Not serialized.
ZR_API void writeLog2Desktop(const char16_t* fmt, ...);
/// 1 when the runtime data folder's "Logs/detailedLog.ini" existed at the first call in this
/// process, else 0; the answer does not change while the process runs.
ZR_API int detailedLog();

// KX_LOG: the rolling log that every process of the user writes into, one line per event, in
// the application directory's "Temp" folder ("kxLog.log"). A new file starts with a block of
// system information; above 2,000,000 bytes the file is renamed kxLog_YYYYMMDD_HHMMSS.log and
// a new one begun, keeping at most 10 renamed files.
//
//   KX_LOG::KXLogHelper(__FILE__, __LINE__, 'E').Log("cannot reach %s: %d", host, err);
#pragma once
/// \file
/// \ingroup layer_runtime

#include <cstdio>

#include "zrutil/core/AString.h"
#include "zrutil/platform/base/ZRExport.h"

/// Lines of several threads and processes never interleave: KXLogHelper takes the system-wide
/// named mutex "KX_LOG" (shared by the user's processes, released when its holder dies) and Log
/// releases it. The object KXLogHelper returns releases it too when it goes without its Log
/// having run: an argument of the Log call that throws leaves no other process waiting. Nothing
/// here throws: when the Temp folder is missing, cannot be written or is full, or kxLog.log is a
/// symbolic link, the message is dropped; a missing log is never created through a Temp folder
/// that is a symbolic link. The first line dropped because the Temp folder is missing (or is not
/// a folder) is told once through zr::platform::DiagnosticSink, per process and folder, in a
/// line that begins with "KX_LOG: " and names the folder; once a line has been written there
/// again, a later loss is told again. A new log file is readable by
/// its owner only (mode 0600): lines name files, jobs and hosts. Control characters of the
/// source name and the message are written as escapes (`\n`, `\r`, `\t`, `\x1b`), so that one Log
/// call is one line of the file whatever its message holds.
/// \ingroup layer_runtime
class ZR_API KX_LOG {
 public:
  /// Waits without limit for the "KX_LOG" mutex, then keeps the caller's source file name,
  /// line and level ('E' error, 'I' information) for the Log call that follows on this thread.
  /// The result is meant for that call in the same expression; kept in a variable, it holds the
  /// mutex until its Log or until it goes.
  [[nodiscard]] static KX_LOG KXLogHelper(const char* sourceFile, int line, char level);

  /// Releases the mutex when this helper's Log has not run (an argument threw, or no Log came).
  ~KX_LOG();
  KX_LOG(const KX_LOG&) = delete;
  KX_LOG& operator=(const KX_LOG&) = delete;

  /// Writes one line, "HH:MM:SS:mmm | level | line | thread id | process id | source |"
  /// followed by the message formatted with printf rules and "\r\n", then releases the mutex.
  /// A control character of the source or the message is written as an escape: a line feed as
  /// the two characters `\n`, a carriage return `\r`, a tab `\t`, any other (and DEL) as `\x`
  /// and two lower-case hex digits; a backslash is written as it is.
  /// The source is the text after the last '/' or '\' of the name KXLogHelper got. Must follow
  /// KXLogHelper on the same thread; a Log without one writes nothing. Helper and Log calls may
  /// nest (a message argument that logs itself): each Log writes with the values of its own
  /// KXLogHelper.
  static void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

  /// Whether the last Log call of this thread wrote its line: 0 when it did, else why not, as
  /// an errno value (ENOENT or ENOTDIR: the Temp folder is missing or not a folder; ELOOP: the
  /// log file is a symbolic link; EISDIR: it is a folder; ENOSPC, EFBIG, EIO: the write failed;
  /// ENOLCK: the mutex could not be taken; ENOMEM; EINVAL: Log without KXLogHelper). The line
  /// is dropped whole in every case. For a caller that must know (a script's "log this" command).
  static int LastError();

  /// Writes the system information block to `file` (nothing for null), each line ended by
  /// "\r\n". The lines, with what their numbers are:
  /// \code{.unparsed}
  ///   "Hardware information: "
  ///   "  OEM ID: %u"                     processor architecture code (9 for x86-64)
  ///   "  Number of processors: %u"       processors online
  ///   "  Page size: %u"                  the memory page size
  ///   "  Processor type: %u"             8664 on x86-64, 586 on x86, else 0
  ///   "  Minimum application address: %llx", "  Maximum application address: %llx"
  ///                                      the lowest address a mapping may get and the
  ///                                      highest address the process has mapped
  ///   "  Active processor mask: %llu"    the processors this process may run on (bit n: n)
  ///   " 64 bit build"
  ///   "OS Version is %d.%d (%d)"         the kernel's version numbers (6.1.0: "6.1 (0)")
  ///   "Memory", "  AvailPhy: %llu", "  TotalPhy: %llu"   available and total RAM in bytes
  ///   "  AvailVirtual: %llu", "  TotalVirtual: %llu"     the address range above and the part
  ///                                      of it the process has not mapped (the memory lines
  ///                                      only when /proc/meminfo can be read)
  ///   "Drives", then per mounted local file system, in the mount table's order:
  ///   "  Name: %s" (its mount point), "  SpaceAvail: %llu", "  SpaceTotal: %llu" (bytes)
  ///   "Time            | Level | Line | Thread ID | Process ID | Source | Message"
  /// \endcode
  static void WriteSysInfo(FILE* file);

  /// The file Log writes to: application directory + "/Temp/kxLog.log".
  static AString LogFilePath();

 private:
  explicit KX_LOG(int slot) : m_slot(slot) {}
  int m_slot;  // this helper's place among the thread's pending helpers
};

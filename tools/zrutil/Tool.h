// Tool: what the zrutil commands share: exit statuses, error lines, file helpers, output of
// reports as text or JSON, and the commands themselves.
//
//   int runMd5(const std::vector<std::string>& args);   // one function per command
//   return fail("job.ps", "cannot read");                // "zrutil: job.ps: cannot read", 1
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "DumpNode.h"

namespace tool {

enum Status { kOk = 0, kFailure = 1, kUsage = 2 };

/// One command of the tool.
struct Command {
  const char* name;
  const char* summary;
  const char* usage;  ///< the synopsis and options, shown by --help and `zrutil help NAME`
  int (*run)(const std::vector<std::string>& args);
};

/// UTF-16 text as UTF-8 (the tool's output) and back (its arguments).
std::string utf8(std::u16string_view text);
std::u16string utf16(const std::string& text);
/// The byte length of the well-formed UTF-8 character that starts `text`, or 0 when its first
/// byte starts none (an overlong form, a surrogate, a value past U+10FFFF, a stray or cut
/// sequence). `text` must not be empty.
size_t utf8CharLength(std::string_view text);
/// True when all of `text` is well-formed UTF-8.
bool isUtf8(std::string_view text);
/// Prints "zrutil: WHAT: MESSAGE" on standard error and returns kFailure.
int fail(const std::string& what, const std::string& message);
/// Prints "zrutil COMMAND: MESSAGE (see zrutil help COMMAND)" and returns kUsage.
int usage(const std::string& command, const std::string& message);
/// A progress bar of `label` on standard error while `total` bytes are worked through: shown
/// when asked for, the total is 64 MiB or more and standard error is a terminal; the line is
/// cleared again by the destructor.
class ProgressBar {
 public:
  ProgressBar(const std::string& label, uint64_t total, bool wanted);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  /// Shows `done` of the total (redrawn when the percentage changes).
  void update(uint64_t done);

 private:
  std::string m_label;
  uint64_t m_total;
  bool m_shown;
  int m_percent = -1;
};

/// The whole file ("-": standard input), or false with `error` set. With `progress`, a file of
/// 64 MiB or more shows a progress bar on standard error while it is read, when that is a
/// terminal.
bool readFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error,
              bool progress = false);
/// Reads the file `path` ("-": standard input) in pieces of at most 1 MiB, handing each to
/// `piece`, in constant memory; with `progress` as readFile. False with `error` set when the
/// file cannot be read, `piece` returns false (its own `error`), or a stop was asked for.
bool readPieces(
    const std::string& path,
    const std::function<bool(const unsigned char* data, size_t size, std::string& error)>& piece,
    std::string& error, bool progress = false);
/// Why `path` cannot be opened and read, as the system says it ("No such file or directory",
/// "Permission denied", "Is a directory"); empty when it can ("-" always can).
std::string readError(const std::string& path);
/// Writes the output file `path` through `write`, which fills the file named by its argument
/// and returns false with `error` set when that fails. A regular file (a symbolic link: the
/// file it names) is replaced only once `write` succeeded, keeping its mode and, where allowed,
/// its owner and hard links: the new file is written beside it, so a failure or a stop leaves
/// it as it was. A device, a pipe, a socket or /dev/stdout is written directly; "-" is standard
/// output. SIGINT, SIGTERM and SIGHUP while it runs remove the unfinished file and then end
/// the process as the signal does. False with `error` set on failure.
bool writeOutput(const std::string& path,
                 const std::function<bool(const std::string& file, std::string& error)>& write,
                 std::string& error);
/// As writeOutput, with `write` filling an open stream (standard output itself for "-").
bool writeStream(const std::string& path,
                 const std::function<bool(FILE* out, std::string& error)>& write,
                 std::string& error);
/// Writes the whole file (created or replaced) through writeOutput, or false with `error` set.
bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes,
               std::string& error);
/// The signal (SIGINT, SIGTERM, SIGHUP) that asked a command to stop while it writes an output
/// or reads pieces, or 0. Long loops test it and give up; the helpers above then end the
/// process as the signal would.
int stopSignal();
/// Ends the process as `signal` does (status 128 + signal), after output is flushed.
[[noreturn]] void endBySignal(int signal);
/// Prints `node` as text or, with `json`, as one JSON line.
void print(const DumpNode& node, bool json);
/// Non-zero when `args` asks for the command's help (--help or -h).
bool wantsHelp(const std::vector<std::string>& args);
/// Prints the help of `command` on standard output.
int help(const char* command);

const std::vector<Command>& commands();

int runDemo(const std::vector<std::string>& args);
int runArchive(const std::vector<std::string>& args);
int runPrefs(const std::vector<std::string>& args);
int runRegistry(const std::vector<std::string>& args);
int runMd5(const std::vector<std::string>& args);
int runBlowfish(const std::vector<std::string>& args);
int runCharmap(const std::vector<std::string>& args);
int runXls(const std::vector<std::string>& args);
int runCurve(const std::vector<std::string>& args);
int runDsc(const std::vector<std::string>& args);
int runCalc(const std::vector<std::string>& args);
int runLog(const std::vector<std::string>& args);
int runSysinfo(const std::vector<std::string>& args);
int runDevices(const std::vector<std::string>& args);
int runSend(const std::vector<std::string>& args);
int runReceive(const std::vector<std::string>& args);
int runColors(const std::vector<std::string>& args);
int runLanguage(const std::vector<std::string>& args);
int runUnzip(const std::vector<std::string>& args);
int runUuid(const std::vector<std::string>& args);

}  // namespace tool

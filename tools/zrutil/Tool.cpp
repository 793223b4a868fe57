// Tool: shared helpers of the commands and the command table.
#include "Tool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/text/CodePage.h"

namespace tool {

// These four helpers pass a pointer and length to zr::platform::CodePage. The data and size of the
// views are passed as they are, so no terminator is needed.
std::string utf8(std::u16string_view text) {
  return zr::platform::CodePage::utf16ToUtf8(text.data(), text.size());
}

std::u16string utf16(const std::string& text) {
  return zr::platform::CodePage::utf8ToUtf16(text.data(), text.size());
}

size_t utf8CharLength(std::string_view text) {
  return zr::platform::CodePage::utf8CharLength(text.data(), text.size());
}

bool isUtf8(std::string_view text) {
  return zr::platform::CodePage::isValidUtf8(text.data(), text.size());
}

// Prints "zrutil: WHAT: MESSAGE" and returns kFailure, so that callers can write `return
// fail(...)`.
int fail(const std::string& what, const std::string& message) {
  std::fprintf(stderr, "zrutil: %s: %s\n", what.c_str(), message.c_str());
  return kFailure;
}

// Prints the message with a pointer to the command's help and returns kUsage, which is distinct
// from kFailure.
int usage(const std::string& command, const std::string& message) {
  std::fprintf(stderr, "zrutil %s: %s (see zrutil help %s)\n", command.c_str(), message.c_str(),
               command.c_str());
  return kUsage;
}

// The bar is shown only when it is wanted, the total is at least 64 MiB (64 << 20 = 67,108,864
// bytes), and standard error is a terminal. A total of 0 (a pipe) therefore never shows a bar.
ProgressBar::ProgressBar(const std::string& label, uint64_t total, bool wanted)
    : m_label(label), m_total(total), m_shown(wanted && total >= (64u << 20) && isatty(2)) {}

ProgressBar::~ProgressBar() {
  if (m_shown && m_percent >= 0) {
    // The width blanked is the label plus 28 characters: " [" (2), the 20-cell bar, "] " (2), the
    // three-digit percentage and "%". This clears exactly what update drew. It runs only when
    // m_percent is not negative.
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(m_label.size()) + 28, "");
  }
}

void ProgressBar::update(uint64_t done) {
  if (!m_shown) return;
  // m_total is nonzero whenever m_shown is true (at least 64 MiB). min keeps the result at or
  // below 100. Example: 50 MiB done of 200 MiB gives 25%, so 5 '#' cells and 15 blanks.
  const int percent = static_cast<int>(std::min(done, m_total) * 100 / m_total);
  // The line is redrawn only when the whole percentage changes, so there are at most 101 writes
  // however many chunks arrive.
  if (percent == m_percent) return;
  m_percent = percent;
  const int filled = percent / 5;
  std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", m_label.c_str(), filled, "####################",
               20 - filled, "", percent);
}

namespace {

// Written only by noteStop. Nothing in this file sets it back to 0, so once a signal is caught it
// stays noted for the rest of the run. Its type is volatile sig_atomic_t so that the handler may
// write it.
volatile std::sig_atomic_t g_stopSignal = 0;

void noteStop(int signal) {
  g_stopSignal = signal;
}

// Catches SIGINT, SIGTERM and SIGHUP while it lives, so that a command can stop and clean up
// first; the former handlers come back afterwards. No SA_RESTART: a blocked read or write ends.
class StopSignals {
 public:
  StopSignals() {
    struct sigaction stop {};
    stop.sa_handler = noteStop;
    sigemptyset(&stop.sa_mask);
    // Each former action is saved into m_old in the same order as kSignals, so that the destructor
    // restores each signal's own handler.
    for (size_t i = 0; i < 3; ++i) sigaction(kSignals[i], &stop, &m_old[i]);
  }
  ~StopSignals() {
    for (size_t i = 0; i < 3; ++i) sigaction(kSignals[i], &m_old[i], nullptr);
  }
  // Copies are deleted so that the saved handlers are restored exactly once.
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction m_old[3];
};

// "-" means standard input. closeInput leaves stdin open, so each openInput must be paired with
// closeInput rather than with fclose.
FILE* openInput(const std::string& path) {
  return path == "-" ? stdin : std::fopen(path.c_str(), "rb");
}

void closeInput(FILE* f) {
  if (f != stdin) std::fclose(f);
}

// Copies the file `from` to standard output. 0 or errno.
int copyToStdout(const std::string& from) {
  FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) return errno;
  std::vector<char> chunk(1 << 16);
  int err = 0;
  size_t n;
  // Copying stops at the first short write; err keeps that write's errno.
  while (err == 0 && (n = std::fread(chunk.data(), 1, chunk.size(), in)) > 0) {
    if (std::fwrite(chunk.data(), 1, n, stdout) != n) err = errno;
  }
  // ferror tells a read error apart from the normal end of the file, which also makes fread return
  // 0.
  if (err == 0 && std::ferror(in)) err = errno;
  // The flush brings out a write error still held in stdout's buffer, so that the caller does not
  // report success for lost output.
  if (err == 0 && std::fflush(stdout) != 0) err = errno;
  std::fclose(in);
  return err;
}

}  // namespace

// Returns the number of the last caught stop signal, or 0 when none has been caught.
int stopSignal() {
  return g_stopSignal;
}

// Restores the default action, unblocks the signal and raises it again, so that the process ends
// by that signal. The parent then sees that signal as the cause of exit. _Exit(128 + signal)
// covers a return from raise; for SIGINT (2) that is status 130.
void endBySignal(int signal) {
  std::fflush(stdout);
  std::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(signal);
  std::_Exit(128 + signal);
}

bool readPieces(
    const std::string& path,
    const std::function<bool(const unsigned char* data, size_t size, std::string& error)>& piece,
    std::string& error, bool progress) {
  // The handlers are in place for the whole read and are restored on every return. A stop ends the
  // loop between pieces, and without SA_RESTART it also ends a fread blocked on a pipe or
  // terminal.
  StopSignals stops;
  FILE* f = openInput(path);
  if (!f) {
    error = std::strerror(errno);
    return false;
  }
  // errno is cleared so that err below reflects the read loop and not an earlier call.
  errno = 0;
  struct stat st {};
  // The size is used only for a regular file. Pipes and standard input give 0, so no progress bar
  // is shown for them.
  const bool known = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
  const uint64_t total = known ? static_cast<uint64_t>(st.st_size) : 0;
  std::vector<unsigned char> chunk(1 << 20);
  bool ok = true;
  int err = 0;
  {
    ProgressBar bar(path == "-" ? "standard input" : path, total, progress);
    uint64_t done = 0;
    size_t n;
    // The loop ends when the callback returns false, a stop is noted, or fread returns 0 (end of
    // file or an error). The callback sees at most 1 MiB at a time.
    while (ok && !stopSignal() && (n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) {
      done += n;
      bar.update(done);
      ok = piece(chunk.data(), n, error);
    }
    // errno is saved inside the block, before the ProgressBar destructor's fprintf can change it.
    err = errno;  // why the last read stopped (a folder: EISDIR)
  }
  // A stream error is reported only when the callback did not fail, so a callback's own message in
  // error is kept.
  const bool failed = ok && std::ferror(f) != 0;
  closeInput(f);
  // A stop reads as the failure "stopped", except where the callback had already failed.
  if (ok && stopSignal()) {
    error = "stopped";
    return false;
  }
  if (failed) error = std::strerror(err);
  return ok && !failed;
}

// The whole input is collected in memory: bytes is cleared first and then grows by each piece.
bool readFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error,
              bool progress) {
  bytes.clear();
  return readPieces(
      path,
      [&bytes](const unsigned char* data, size_t size, std::string&) {
        bytes.insert(bytes.end(), data, data + size);
        return true;
      },
      error, progress);
}

// Probes why a file cannot be read: the error of opening it, or of reading its first byte, for a
// path that opens but cannot be read. Returns an empty string for "-" or a readable file.
std::string readError(const std::string& path) {
  if (path == "-") return std::string();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::strerror(errno);
  std::fgetc(f);
  const int err = std::ferror(f) ? errno : 0;
  std::fclose(f);
  return err ? std::strerror(err) : std::string();
}

// The callback is given a file name to write, never the final path. This is a private temporary
// file for "-", and otherwise the name from FileSystem::beginReplacement. finishReplacement is
// then told whether the write completed.
bool writeOutput(const std::string& path,
                 const std::function<bool(const std::string& file, std::string& error)>& write,
                 std::string& error) {
  StopSignals stops;
  std::string file;
  int err = 0;
  if (path == "-") {
    // Standard output: the writer fills a private file, copied out once it is complete.
    const char* tmp = std::getenv("TMPDIR");
    // mkstemp builds a unique name from the XXXXXX pattern in $TMPDIR, or in /tmp when that
    // variable is unset or empty. The descriptor is closed because the callback opens the file by
    // name.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/.zrutil-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
      error = std::strerror(errno);
      return false;
    }
    ::close(fd);
    file = pattern;
    // A stop noted during the write counts as a failure even when the writer returned true, so
    // nothing partial reaches standard output.
    bool written = write(file, error) && !stopSignal();
    if (written && (err = copyToStdout(file)) != 0) {
      error = std::strerror(err);
      written = false;
    }
    ::unlink(file.c_str());
    if (stopSignal()) endBySignal(stopSignal());
    return written;
  }
  err = zr::platform::FileSystem::beginReplacement(path, file);
  if (err != 0) {
    error = std::strerror(err);
    return false;
  }
  const bool written = write(file, error) && !stopSignal();
  // finishReplacement is called on failure too, with written false. A stop ends the process only
  // after that call.
  err = zr::platform::FileSystem::finishReplacement(path, file, written);
  if (stopSignal()) endBySignal(stopSignal());
  // The error from finishing is reported only when the write succeeded, so the writer's own reason
  // is kept otherwise.
  if (written && err != 0) {
    error = std::strerror(err);
    return false;
  }
  return written;
}

// For "-" the callback writes straight to stdout, with no temporary file. Any other path goes
// through writeOutput, with a FILE opened on the file that writeOutput gives.
bool writeStream(const std::string& path,
                 const std::function<bool(FILE* out, std::string& error)>& write,
                 std::string& error) {
  if (path == "-") {
    StopSignals stops;
    bool written = write(stdout, error);
    if (stopSignal()) endBySignal(stopSignal());
    // The flush makes buffered write errors visible before success is reported.
    if (written && std::fflush(stdout) != 0) {
      error = std::strerror(errno);
      written = false;
    }
    return written;
  }
  return writeOutput(
      path,
      [&write](const std::string& file, std::string& why) {
        FILE* f = std::fopen(file.c_str(), "wb");
        if (!f) {
          why = std::strerror(errno);
          return false;
        }
        const bool wrote = write(f, why);
        // errno is cleared so that err captures only what fflush set. The flush is skipped when
        // the write already failed.
        errno = 0;
        const bool flushed = !wrote || std::fflush(f) == 0;
        const int err = errno;
        const bool closed = std::fclose(f) == 0;
        if (wrote && (!flushed || !closed)) {
          // If the flush failed, its saved errno is reported; otherwise the error is fclose's
          // errno.
          why = std::strerror(flushed ? errno : err);
          return false;
        }
        return wrote;
      },
      error);
}

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes,
               std::string& error) {
  return writeStream(
      path,
      [&bytes](FILE* out, std::string& why) {
        // The buffer is written in a single fwrite. An empty buffer writes 0 of 0 bytes and
        // succeeds, which gives an empty file.
        if (std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size()) return true;
        why = std::strerror(errno);
        return false;
      },
      error);
}

void print(const DumpNode& node, bool json) {
  if (json) {
    // JSON gets a trailing newline; the text form is written exactly as DumpNode::text returns it.
    std::printf("%s\n", node.json().c_str());
  } else {
    std::fputs(node.text().c_str(), stdout);
  }
}

// Any argument counts, in any position, so "-h" given as an option's value also asks for help.
bool wantsHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

// Help goes to standard output with status kOk. An unknown name goes to standard error with
// kUsage.
int help(const char* command) {
  for (const Command& c : commands()) {
    if (std::strcmp(c.name, command) == 0) {
      std::printf("zrutil %s: %s\n\n%s", c.name, c.summary, c.usage);
      return kOk;
    }
  }
  std::fprintf(stderr, "zrutil: no command '%s' (zrutil --help lists the commands)\n", command);
  return kUsage;
}

// A function-local static, so the table is built once, on the first call. Each entry holds the
// name, a one-line summary, the usage text and the function that runs the command. help searches
// it in this order.
const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {"demo", "the road of one settings request, step by step",
       "usage: zrutil demo [--keep] [--json]\n"
       "  Stores a settings object with writePrefs in a throw-away per-user\n"
       "  registry, reads it back with readPrefs, compares, and shows the stored\n"
       "  item and its class table item decoded. --keep leaves the registry\n"
       "  folder in place (its path is shown).\n",
       runDemo},
      {"archive", "walk a stored archive",
       "usage: zrutil archive dump FILE [--class-table FILE] [--class NAME]\n"
       "       [--version N] [--wide] [--json]\n"
       "  Shows the class table, objects (number, class, body length, end\n"
       "  marker) and tagged sections; the library's collections are decoded,\n"
       "  other classes shown as hex.\n"
       "  --class-table FILE  the class table stored apart (else one at the\n"
       "                      start of FILE)\n"
       "  --class NAME        FILE is the body of one object of class NAME, as\n"
       "                      the settings store keeps an item\n"
       "  --version N         format version of the data (default 240; 190 and\n"
       "                      below: 8-bit)\n"
       "  --wide              tag and body lengths of eight bytes\n",
       runArchive},
      {"prefs", "the settings store of an application",
       "usage: zrutil prefs list|show|export|import|delete [ITEM] [FILE]\n"
       "       --app KEY --profile NAME [--machine] [--json]\n"
       "  Items live under Software\\KEY\\NAME\\Preferences_x64, per user (or per\n"
       "  machine). In CWinApp's words: --app KEY is the registry key the\n"
       "  application gives SetRegistryKey (usually its company: \"Acme\");\n"
       "  --profile NAME is its profile name, the application's name unless it\n"
       "  called SetProfileName (\"Designer\"). So\n"
       "    CWinApp app(u\"Designer\"); app.SetRegistryKey(u\"Acme\");\n"
       "  is --app Acme --profile Designer.\n"
       "  list              the items and their sizes\n"
       "  show ITEM         the item decoded, with its \"ITEM#ClassTable\" item\n"
       "  export ITEM FILE  the item's bytes into FILE\n"
       "  import ITEM FILE  FILE's bytes stored as the item\n"
       "  delete ITEM       removes the item\n",
       runPrefs},
      {"registry", "query, import and export registry keys as .reg files",
       "usage: zrutil registry query|import|export ...\n"
       "       zrutil registry query KEY [--recursive] [--json]\n"
       "       zrutil registry import FILE [--dry-run] [--json]\n"
       "       zrutil registry export KEY FILE\n"
       "  The settings stores as Windows' reg command handles the registry, so\n"
       "  that settings move between a Windows workstation and this one in .reg\n"
       "  files. KEY is HKCU\\PATH (HKEY_CURRENT_USER, the per-user store) or\n"
       "  HKLM\\PATH (HKEY_LOCAL_MACHINE, the per-machine store).\n"
       "  query KEY         the key's values (name, type, size, decoded value)\n"
       "                    and subkeys; --recursive: every key below it with\n"
       "                    its values\n"
       "  import FILE       a .reg file (\"Windows Registry Editor Version 5.00\"\n"
       "                    in UTF-16, or \"REGEDIT4\"), checked whole, applied in\n"
       "                    one transaction: a fault on any line, named by its\n"
       "                    number, changes nothing. Prints each key and value\n"
       "                    line with what it changed; --dry-run shows what\n"
       "                    would change and changes nothing\n"
       "  export KEY FILE   the key with every subkey and value below it, as the\n"
       "                    Windows registry editor exports (version 5.00,\n"
       "                    UTF-16, CRLF)\n",
       runRegistry},
      {"dsc", "the DSC comments of PostScript and EPS files",
       "usage: zrutil dsc [--json] FILE...\n"
       "  Bounding box, pages with plate colours, custom colours, plate files,\n"
       "  preview, ICC profile size, chart, creator and title, as the print\n"
       "  server's scanner reads them. --json prints one document for all the\n"
       "  files.\n",
       runDsc},
      {"calc", "evaluate an expression with units",
       "usage: zrutil calc [--unit in|ft|mm|cm|m|pt|deg] [--json] EXPR\n"
       "  As the numeric fields do: units (1in + 2cm), inch and foot marks,\n"
       "  percent, degrees; the decimal separator is the user's locale's\n"
       "  (LC_ALL, LC_NUMERIC, LANG), in the expression and in the result; JSON\n"
       "  numbers always use '.'. --unit converts the result.\n",
       runCalc},
      {"md5", "MD5 digests of files",
       "usage: zrutil md5 [--json] FILE...\n"
       "       zrutil md5 -c|--check [--json] LIST...\n"
       "  Prints \"DIGEST  FILE\" per file, as md5sum does (\"-\": standard\n"
       "  input; a name with a backslash or a line end is escaped and its line\n"
       "  starts with '\\'). Files are read in pieces, in constant memory; those\n"
       "  of 64 MiB and more show a progress bar on standard error when it is a\n"
       "  terminal.\n"
       "  -c, --check  reads md5sum lines from each LIST and prints \"FILE: OK\"\n"
       "               or \"FILE: FAILED\"; status 1 when any file differs or\n"
       "               cannot be read\n",
       runMd5},
      {"blowfish", "encrypt or decrypt a file with Blowfish",
       "usage: zrutil blowfish encrypt|decrypt --mode ecb|cbc|cfb --key-file F\n"
       "       [--iv HEX] [--pad] IN OUT\n"
       "  The key, 1 to 56 bytes, is read from F (\"-\": standard input), never\n"
       "  from the command line; a line end at its end is not part of it. IN and\n"
       "  OUT may be \"-\" (standard input and output). The file is worked through\n"
       "  in pieces, in constant memory, with a progress bar on a terminal from\n"
       "  64 MiB.\n"
       "  --mode    the chaining of blocks (required)\n"
       "  --iv HEX  the initial chain block, 16 hex digits (default zero)\n"
       "  --pad     PKCS#7 padding, so that any length can be encrypted\n",
       runBlowfish},
      {"charmap", "convert text between Mac and Windows character sets",
       "usage: zrutil charmap mac2win|win2mac --codepage 1250|1251|1252 IN OUT\n"
       "  Converts each byte of IN (\"-\": standard input) into OUT (\"-\": standard\n"
       "  output). --codepage, the Windows code page paired with the Mac set, is\n"
       "  required. Characters the other set lacks become a look-alike or '?';\n"
       "  standard error names them (their codes in IN, with counts).\n",
       runCharmap},
      {"xls", "write a CSV file as a spreadsheet of labels",
       "usage: zrutil xls [--delimiter C] [--truncate] CSV OUT\n"
       "  Each field of each line of CSV (\"-\": standard input; a UTF-8 byte\n"
       "  order mark is skipped) becomes a text label of OUT (\"-\": standard\n"
       "  output).\n"
       "  --delimiter C  the field separator: one character, or tab (default\n"
       "                 ',')\n"
       "  --truncate     cuts lines past 256 fields and fields past 255 bytes,\n"
       "                 which a sheet cannot hold; without it such a file is\n"
       "                 refused (status 1). Either way standard error names\n"
       "                 what is cut\n",
       runXls},
      {"curve", "evaluate a transfer curve",
       "usage: zrutil curve eval --type cubic|line|smooth --points \"x,y[,s] ...\"\n"
       "       [--json] X...\n"
       "  Points and values are fractions of the range 0..1, the points in\n"
       "  increasing x; s is the smoothness of a point of a smooth curve (0..1).\n"
       "  An X outside the points' range gives 0, as the curve defines it.\n"
       "  Numbers use '.' in every locale.\n"
       "  --type  the kind of curve (required)\n",
       runCurve},
      {"log", "write a line into the shared log",
       "usage: zrutil log [--level E|I] [--source NAME] MESSAGE...\n"
       "  Appends one line to the application directory's Temp/kxLog.log, as the\n"
       "  library's KX_LOG does (level I and source \"zrutil\" unless given); the\n"
       "  words of MESSAGE are joined by blanks. Fails (status 1, the reason on\n"
       "  standard error) when the line was not written: the Temp folder is\n"
       "  missing, the log is a folder or a symbolic link, the disk is full, or\n"
       "  the log's mutex cannot be taken. Control characters of MESSAGE and\n"
       "  NAME are written as escapes (\\n, \\t, \\x1b), so that each message\n"
       "  stays one line of the log.\n",
       runLog},
      {"sysinfo", "the system information block of the log",
       "usage: zrutil sysinfo [--json]\n"
       "  Prints the block that heads every new log file: processors, kernel\n"
       "  version, memory, and the mounted local file systems with their free\n"
       "  and total bytes. --json prints the same as one document.\n",
       runSysinfo},
      {"devices", "the USB output devices present",
       "usage: zrutil devices [--json]\n"
       "  Lists the device paths the library finds, as `usb:PATH` targets take\n"
       "  them: first the devices a udev rule tags with ZRUTIL_DEVICE=1 (type\n"
       "  tagged), then the printer-class devices /dev/usb/lp* (type printer);\n"
       "  with the maker, model, serial number and USB id udev knows. Opening a\n"
       "  printer needs membership of its group (lp).\n",
       runDevices},
      {"send", "send files to a device as the print server does",
       "usage: zrutil send [--timeout SECONDS] [--read N] [--json] TARGET FILE...\n"
       "  Sends each FILE over a connection of its own to TARGET,\n"
       "  tcp://HOST:PORT (HOST a name, an IPv4 address or an IPv6 address in\n"
       "  brackets: tcp://[fe80::1]:9100), and prints what was sent. A failure\n"
       "  names the socket error in words and its Windows number, as the print\n"
       "  server logs it: \"connection refused (10061)\". TARGET usb:PATH sends\n"
       "  through the USB device at PATH (usb:/dev/usb/lp0; usb: alone for the\n"
       "  only device, see zrutil devices), all files over one opening. Every\n"
       "  FILE must be readable before the first is sent; \"-\" (once) is\n"
       "  standard input. Files of 64 MiB and more show a progress bar on\n"
       "  standard error when it is a terminal. --json prints one document at\n"
       "  the end (tcp only).\n"
       "  --timeout SECONDS  the limit of the connect and of each wait to send\n"
       "                     or read (default 30)\n"
       "  --read N           after each file, prints up to N bytes of the\n"
       "                     device's answer (tcp only)\n",
       runSend},
      {"receive", "a sink that stores what senders send, for trying a set-up",
       "usage: zrutil receive --port PORT --out DIR [--bind ADDRESS] [--count N]\n"
       "                      [--idle SECONDS] [--reply TEXT] [--json]\n"
       "  Listens on PORT (0: a free one; the line \"listening on ADDRESS:PORT\"\n"
       "  tells which) and stores the bytes of each connection in a new file of\n"
       "  DIR numbered in arrival order after those already there (000001.prn,\n"
       "  000002.prn, ...; after 999999.prn from 000001 again, skipping names\n"
       "  that are taken). While bytes arrive the file is .NNNNNN.prn.part; it\n"
       "  becomes NNNNNN.prn when the sender ends the connection, and\n"
       "  NNNNNN.prn.interrupted when it ends otherwise (a reset, --idle, a\n"
       "  stop), so that a folder watcher sees only whole jobs. By default it\n"
       "  listens on every IPv4 address of the machine, so other machines can\n"
       "  send to it; --bind 127.0.0.1 keeps it on this machine. Up to 64\n"
       "  connections are served at once, so a silent sender holds no other off;\n"
       "  further ones wait to be accepted. Each file's line,\n"
       "    PATH: N bytes from ADDRESS\n"
       "  is printed as its connection ends, with \", interrupted: REASON\" when\n"
       "  the sender did not end it. Stops after N connections have been served\n"
       "  with --count, or at SIGINT or SIGTERM (status 0): the open connections\n"
       "  end, keeping what they sent. A file that cannot be written ends them\n"
       "  the same way, with status 1.\n"
       "  --bind ADDRESS    the address to listen on (default 0.0.0.0: every\n"
       "                    IPv4 address)\n"
       "  --idle SECONDS    ends a connection that sends nothing for that long,\n"
       "                    keeping what it sent (default 60)\n"
       "  --reply TEXT      sent to each sender as it connects, as a device's\n"
       "                    greeting; a sender that does not read it holds no\n"
       "                    other off\n"
       "  --json            each line a JSON object (JSON Lines)\n",
       runReceive},
      {"colors", "the named inks: built in and from Colors.ini",
       "usage: zrutil colors [--json]\n"
       "  Lists each ink's index, name and display colour (0xBBGGRR): the\n"
       "  built-in table, then the entries of AppData/Colors.ini under the\n"
       "  application folder ($ZRUTIL_APPDIR, else the parent of the library's\n"
       "  folder) with their two further numbers.\n",
       runColors},
      {"language", "the user-interface language lookups",
       "usage: zrutil language [--json]\n"
       "  The application language (the language libAppLoc.so declares, found on\n"
       "  the library search path; 1033 without one), its short and three-letter\n"
       "  codes, its language and base folders, whether it is a double-byte\n"
       "  language, and the language of Program(x64)/libZRUtilLoc.so under the\n"
       "  application folder.\n",
       runLanguage},
      {"unzip", "unpack a zip archive into a folder",
       "usage: zrutil unzip [--json] ZIP DIR\n"
       "  ZIP \"-\" is standard input. Unpacks every entry of ZIP into DIR (made\n"
       "  when missing) as the library's hosts unpack downloaded updates:\n"
       "  sub-folders are made, existing files replaced. Entries with an\n"
       "  absolute name, a \"..\" component or a symbolic link on their way, link\n"
       "  entries and damaged data are refused and named on standard error; the\n"
       "  rest still unpacks, and the status is then 1. Names from Windows ('\\'\n"
       "  separators, code page 437) become folders and UTF-8 names. --json\n"
       "  prints one document: the archive, the folder, whether every entry was\n"
       "  unpacked (\"complete\") and each problem.\n",
       runUnzip},
      {"uuid", "new random identifiers",
       "usage: zrutil uuid [-n N] [--json]\n"
       "  Prints a new random (version 4) UUID in lower case, as the library's\n"
       "  ZRGenerateID makes them for documents and jobs; -n N prints N of them\n"
       "  (1 to 1000000), one a line.\n",
       runUuid},
  };
  return table;
}

}  // namespace tool

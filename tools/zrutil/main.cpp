// zrutil: the command-line face of the library for the people who build and support its hosts.
// A git-style tool: `zrutil <command> [options]`, `zrutil help <command>`, `--version`.
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ErrorLineMessageBoxPresenter.h"
#include "Tool.h"
#include "ToolDiagnosticSink.h"
#include "ToolDocs.h"
#include "zrutil/platform/os/Library.h"
#include "zrutil/platform/win/CException.h"

namespace {

void printUsage(FILE* out) {
  std::fprintf(out,
               "usage: zrutil [--version] [--help] <command> [options]\n"
               "       zrutil help <command>\n"
               "\n"
               "commands:\n");
  for (const tool::Command& c : tool::commands()) {
    std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
  }
  std::fprintf(out,
               "\n"
               "Exit status: 0 success, 1 failure, 2 wrong usage. Commands that report data\n"
               "print readable text, or JSON with --json.\n");
}

// The status of a run whose output is checked once, here, at its end: output that could not be
// written (a full disk, a closed pipe with SIGPIPE ignored) fails a run that would have
// succeeded, with the reason on standard error ("write error" alone when a write before the last
// failed: stdio keeps no reason for it).
int checkedOutput(int status) {
  errno = 0;
  const bool flushFailed = std::fflush(stdout) != 0;
  const int err = errno;
  if (!flushFailed && !std::ferror(stdout)) return status;
  std::fprintf(stderr, "zrutil: standard output: %s\n",
               err != 0 ? std::strerror(err) : "write error");
  return status == tool::kOk ? tool::kFailure : status;
}

// Runs the command line's command and gives its exit status.
int dispatch(int argc, char** argv) {
  // The user's locale, as the environment names it (LC_ALL, LC_<category>, LANG): the
  // calculator's decimal separator and the system's error texts follow it. Numbers in JSON and
  // in the curve command keep the "C" form whatever it is.
  std::setlocale(LC_ALL, "");
  // Past a file-size limit a write then fails with EFBIG, which the commands report (and clean
  // up after), instead of the signal ending the process halfway.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc < 2) {
    printUsage(stderr);
    return tool::kUsage;
  }
  const std::string cmd = argv[1];
  if (cmd == "--version" || cmd == "version") {
    std::printf("zrutil %s\n", ZRGetLibraryVersion());
    return tool::kOk;
  }
  if (cmd == "--help" || cmd == "-h") {
    printUsage(stdout);
    return tool::kOk;
  }
  if (cmd == "help") {
    if (argc < 3) {
      printUsage(stdout);
      return tool::kOk;
    }
    // Hidden: the manual page and the bash completion, which the build writes.
    if (std::strcmp(argv[2], "--man") == 0) {
      std::fputs(tool::manPage(ZRGetLibraryVersion()).c_str(), stdout);
      return tool::kOk;
    }
    if (std::strcmp(argv[2], "--completion") == 0) {
      std::fputs(tool::bashCompletion().c_str(), stdout);
      return tool::kOk;
    }
    return tool::help(argv[2]);
  }
  if (cmd.size() > 1 && cmd[0] == '-') {
    std::fprintf(stderr,
                 "zrutil: %s before a command: options go after it (zrutil COMMAND %s ...; "
                 "see zrutil --help)\n",
                 cmd.c_str(), cmd.c_str());
    return tool::kUsage;
  }
  const std::vector<std::string> args(argv + 2, argv + argc);
  // A box the library raises is one error line, answered with its default button, not the
  // transcript the library's console presenter writes for a host without a display.
  zr::platform::MessageBoxPresenter::install(
      std::make_shared<tool::ErrorLineMessageBoxPresenter>());
  // The library's diagnostics on standard error, but for the shared log's notice of a missing
  // folder: an installed tool's application directory has none (see ToolDiagnosticSink).
  zr::platform::DiagnosticSink::install(std::make_shared<tool::ToolDiagnosticSink>());
  for (const tool::Command& c : tool::commands()) {
    if (cmd != c.name) continue;
    try {
      return c.run(args);
    } catch (CException* e) {
      const std::u16string text = e->GetErrorText();
      e->Delete();
      return tool::fail(cmd, tool::utf8(text));
    } catch (const std::exception& e) {
      return tool::fail(cmd, e.what());
    }
  }
  std::fprintf(stderr, "zrutil: unknown command '%s' (see zrutil --help)\n", cmd.c_str());
  return tool::kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  return checkedOutput(dispatch(argc, argv));
}

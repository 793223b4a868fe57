// The console message box presenter: standard error instead of a window.
#include "zrutil/platform/seams/ConsoleMessageBoxPresenter.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "zrutil/platform/text/CodePage.h"

namespace zr::platform {

namespace {

// Gives the word written after the arrow for a button code. Any code outside the Button enum gives
// "?", though defaultButton only returns codes listed there.
const char* buttonName(int button) {
  switch (button) {
    case MessageBoxPresenter::kOk:
      return "OK";
    case MessageBoxPresenter::kCancel:
      return "Cancel";
    case MessageBoxPresenter::kAbort:
      return "Abort";
    case MessageBoxPresenter::kRetry:
      return "Retry";
    case MessageBoxPresenter::kIgnore:
      return "Ignore";
    case MessageBoxPresenter::kYes:
      return "Yes";
    case MessageBoxPresenter::kNo:
      return "No";
    case MessageBoxPresenter::kTryAgain:
      return "Try Again";
    case MessageBoxPresenter::kContinue:
      return "Continue";
    default:
      return "?";
  }
}

// One write per box so that boxes of several threads do not interleave.
void writeBox(const std::u16string& text, const std::u16string& caption, const std::string& tail) {
  // With caption u"Print server", text u"Disk full" and style 0x31, the box is written as "[Print
  // server] Disk full", then "  -> OK (no display)". Set 0x31 & 0xF is 1 and default bits 0 pick
  // kOk.
  std::string line;
  if (!caption.empty()) {
    line += '[';
    CodePage::appendUtf8(caption.data(), caption.size(), line);
    line += "] ";
  }
  CodePage::appendUtf8(text.data(), text.size(), line);
  line += '\n';
  line += tail;
  // Flushing puts the box on standard error before show returns or showAuto starts its wait.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

int ConsoleMessageBoxPresenter::show(const std::u16string& text, const std::u16string& caption,
                                     unsigned style) {
  // No user can be asked, so the style's default button is both written and returned.
  int answer = defaultButton(style);
  writeBox(text, caption, std::string("  -> ") + buttonName(answer) + " (no display)\n");
  return answer;
}

int ConsoleMessageBoxPresenter::showAuto(unsigned seconds, const std::u16string& text,
                                         const std::u16string& caption) {
  writeBox(text, caption, "  (closes after " + std::to_string(seconds) + " s)\n");
  // This blocks the calling thread for the full time; 0 seconds returns at once.
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  return kCancel;
}

}  // namespace zr::platform

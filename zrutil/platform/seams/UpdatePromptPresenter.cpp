// The process-wide update prompt presenter and its console default.
#include "zrutil/platform/seams/UpdatePromptPresenter.h"

#include <cstdio>

#include "zrutil/platform/base/internal/InstalledHandler.h"
#include "zrutil/platform/text/CodePage.h"

namespace zr::platform {

namespace {

// No display: the texts go to standard error in one write, and the answer is "Skip" with the
// reminder option left as it was selected.
class ConsoleUpdatePromptPresenter : public UpdatePromptPresenter {
 public:
  Answer show(const Prompt& prompt) override {
    std::string text = "[Updates Available] ";
    CodePage::appendUtf8(prompt.message.data(), prompt.message.size(), text);
    text += "\n  link: ";
    CodePage::appendUtf8(prompt.link.data(), prompt.link.size(), text);
    text += "\n  -> Skip (no display)\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    Answer answer;
    answer.showDownloadPage = false;
    answer.reminder = prompt.reminder;
    return answer;
  }
};

zr::detail::InstalledHandler<UpdatePromptPresenter>& slot() {
  // Never destroyed, so that users during static destruction still find a handler.
  static auto* s = new zr::detail::InstalledHandler<UpdatePromptPresenter>(
      []() -> std::shared_ptr<UpdatePromptPresenter> {
        return std::make_shared<ConsoleUpdatePromptPresenter>();
      });
  return *s;
}

}  // namespace

UpdatePromptPresenter::~UpdatePromptPresenter() = default;

std::shared_ptr<UpdatePromptPresenter> UpdatePromptPresenter::install(
    std::shared_ptr<UpdatePromptPresenter> presenter) {
  return slot().install(std::move(presenter));
}

std::shared_ptr<UpdatePromptPresenter> UpdatePromptPresenter::current() {
  return slot().current();
}

}  // namespace zr::platform

// The process-wide update prompt presenter and its console default.
#include "zrutil/platform/UpdatePromptPresenter.h"

#include <cstdio>
#include <mutex>

#include "zrutil/platform/CodePage.h"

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

std::mutex& presenterMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<UpdatePromptPresenter>& installed() {
  static std::shared_ptr<UpdatePromptPresenter> presenter =
      std::make_shared<ConsoleUpdatePromptPresenter>();
  return presenter;
}

}  // namespace

UpdatePromptPresenter::~UpdatePromptPresenter() = default;

std::shared_ptr<UpdatePromptPresenter> UpdatePromptPresenter::install(
    std::shared_ptr<UpdatePromptPresenter> presenter) {
  if (!presenter) presenter = std::make_shared<ConsoleUpdatePromptPresenter>();
  std::lock_guard<std::mutex> lock(presenterMutex());
  installed().swap(presenter);
  return presenter;
}

std::shared_ptr<UpdatePromptPresenter> UpdatePromptPresenter::current() {
  std::lock_guard<std::mutex> lock(presenterMutex());
  return installed();
}

}  // namespace zr::platform

// The process-wide message box presenter, the default-button rules of the button sets, and the
// application's caption.
#include "zrutil/platform/MessageBoxPresenter.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "zrutil/platform/CodePage.h"
#include "zrutil/platform/ConsoleMessageBoxPresenter.h"

namespace zr::platform {

namespace {

std::mutex& presenterMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<MessageBoxPresenter>& installed() {
  // Starts as the console presenter, and install swaps a null request for a new console presenter,
  // so current never returns null.
  static std::shared_ptr<MessageBoxPresenter> presenter =
      std::make_shared<ConsoleMessageBoxPresenter>();
  return presenter;
}

}  // namespace

MessageBoxPresenter::~MessageBoxPresenter() = default;

int MessageBoxPresenter::defaultButton(unsigned style) {
  // Rows are button sets and columns their buttons in order; 0 marks a missing button.
  static constexpr int kSets[][3] = {
      {kOk, 0, 0},                       // 0 OK
      {kOk, kCancel, 0},                 // 1 OK / Cancel
      {kAbort, kRetry, kIgnore},         // 2 Abort / Retry / Ignore
      {kYes, kNo, kCancel},              // 3 Yes / No / Cancel
      {kYes, kNo, 0},                    // 4 Yes / No
      {kRetry, kCancel, 0},              // 5 Retry / Cancel
      {kCancel, kTryAgain, kContinue}};  // 6 Cancel / Try Again / Continue
  unsigned set = style & kButtonMask;
  // An unknown set is treated as OK only.
  if (set >= std::size(kSets)) set = 0;
  unsigned which = (style & kDefaultButtonMask) >> 8;
  // A default-button index past the set's buttons falls back to its first button. For example, set
  // 4 (Yes / No) with index 2 finds 0 and returns kYes.
  if (which >= 3 || kSets[set][which] == 0) which = 0;
  return kSets[set][which];
}

std::shared_ptr<MessageBoxPresenter> MessageBoxPresenter::install(
    std::shared_ptr<MessageBoxPresenter> presenter) {
  // A null request restores the console presenter rather than leaving none installed.
  if (!presenter) presenter = std::make_shared<ConsoleMessageBoxPresenter>();
  std::lock_guard<std::mutex> lock(presenterMutex());
  // The swap leaves the previous presenter in `presenter` for the caller.
  installed().swap(presenter);
  return presenter;
}

std::shared_ptr<MessageBoxPresenter> MessageBoxPresenter::current() {
  std::lock_guard<std::mutex> lock(presenterMutex());
  return installed();
}

std::u16string MessageBoxPresenter::applicationTitle() {
  // glibc's short program name, converted from UTF-8; an empty title when it is null.
  const char* name = program_invocation_short_name;
  if (!name) return std::u16string();
  return CodePage::utf8ToUtf16(name, std::strlen(name));
}

}  // namespace zr::platform

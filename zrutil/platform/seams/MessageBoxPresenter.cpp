// The process-wide message box presenter, the default-button rules of the button sets, and the
// application's caption.
#include "zrutil/platform/seams/MessageBoxPresenter.h"

#include <cerrno>
#include <cstring>

#include "zrutil/platform/base/internal/InstalledHandler.h"
#include "zrutil/platform/seams/ConsoleMessageBoxPresenter.h"
#include "zrutil/platform/text/CodePage.h"

namespace zr::platform {

namespace {

zr::detail::InstalledHandler<MessageBoxPresenter>& slot() {
  // Never destroyed, so that users during static destruction still find a handler.
  static auto* s = new zr::detail::InstalledHandler<MessageBoxPresenter>(
      []() -> std::shared_ptr<MessageBoxPresenter> {
        return std::make_shared<ConsoleMessageBoxPresenter>();
      });
  return *s;
}

}  // namespace

MessageBoxPresenter::~MessageBoxPresenter() = default;

int MessageBoxPresenter::defaultButton(unsigned style) {
  static constexpr int kSets[][3] = {
      {kOk, 0, 0},                       // 0 OK
      {kOk, kCancel, 0},                 // 1 OK / Cancel
      {kAbort, kRetry, kIgnore},         // 2 Abort / Retry / Ignore
      {kYes, kNo, kCancel},              // 3 Yes / No / Cancel
      {kYes, kNo, 0},                    // 4 Yes / No
      {kRetry, kCancel, 0},              // 5 Retry / Cancel
      {kCancel, kTryAgain, kContinue}};  // 6 Cancel / Try Again / Continue
  unsigned set = style & kButtonMask;
  if (set >= std::size(kSets)) set = 0;
  unsigned which = (style & kDefaultButtonMask) >> 8;
  if (which >= 3 || kSets[set][which] == 0) which = 0;
  return kSets[set][which];
}

std::shared_ptr<MessageBoxPresenter> MessageBoxPresenter::install(
    std::shared_ptr<MessageBoxPresenter> presenter) {
  return slot().install(std::move(presenter));
}

std::shared_ptr<MessageBoxPresenter> MessageBoxPresenter::current() {
  return slot().current();
}

std::u16string MessageBoxPresenter::applicationTitle() {
  const char* name = program_invocation_short_name;
  if (!name) return std::u16string();
  return CodePage::utf8ToUtf16(name, std::strlen(name));
}

}  // namespace zr::platform

// Message boxes on Qt: QMessageBox with the Windows button sets, and the self-closing window.
#include "zrutil/ui/QtMessageBoxPresenter.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <iterator>

#include "zrutil/platform/seams/ConsoleMessageBoxPresenter.h"
#include "zrutil/ui/CDialog.h"
#include "zrutil/ui/internal/GuiThread.h"

using zr::platform::MessageBoxPresenter;

namespace {

constexpr unsigned kIconMask = 0xF0;
constexpr unsigned kTopmost = 0x40000;

// The buttons of each set, left to right.
constexpr int kSets[][3] = {
    {MessageBoxPresenter::kOk, 0, 0},
    {MessageBoxPresenter::kOk, MessageBoxPresenter::kCancel, 0},
    {MessageBoxPresenter::kAbort, MessageBoxPresenter::kRetry, MessageBoxPresenter::kIgnore},
    {MessageBoxPresenter::kYes, MessageBoxPresenter::kNo, MessageBoxPresenter::kCancel},
    {MessageBoxPresenter::kYes, MessageBoxPresenter::kNo, 0},
    {MessageBoxPresenter::kRetry, MessageBoxPresenter::kCancel, 0},
    {MessageBoxPresenter::kCancel, MessageBoxPresenter::kTryAgain, MessageBoxPresenter::kContinue}};

QString buttonText(int code) {
  switch (code) {
    case MessageBoxPresenter::kOk:
      return QStringLiteral("OK");
    case MessageBoxPresenter::kCancel:
      return QStringLiteral("Cancel");
    case MessageBoxPresenter::kAbort:
      return QStringLiteral("&Abort");
    case MessageBoxPresenter::kRetry:
      return QStringLiteral("&Retry");
    case MessageBoxPresenter::kIgnore:
      return QStringLiteral("&Ignore");
    case MessageBoxPresenter::kYes:
      return QStringLiteral("&Yes");
    case MessageBoxPresenter::kNo:
      return QStringLiteral("&No");
    case MessageBoxPresenter::kTryAgain:
      return QStringLiteral("&Try Again");
    default:
      return QStringLiteral("&Continue");
  }
}

QMessageBox::Icon iconOf(unsigned style) {
  switch (style & kIconMask) {
    case 0x10:
      return QMessageBox::Critical;
    case 0x20:
      return QMessageBox::Question;
    case 0x30:
      return QMessageBox::Warning;
    case 0x40:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

int showBox(const std::u16string& text, const std::u16string& caption, unsigned style) {
  QMessageBox box;
  // The text comes from hosts, files and the network: shown as it is, never read as HTML.
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdU16String(text));
  box.setWindowTitle(QString::fromStdU16String(caption));
  box.setIcon(iconOf(style));
  if (style & kTopmost) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  unsigned set = style & MessageBoxPresenter::kButtonMask;
  if (set >= std::size(kSets)) set = 0;
  // Every button is added with a role that QMessageBox does not take for Escape, except Cancel
  // (and OK alone): as on Windows, Escape and the close button answer Cancel where the set has
  // it, and do nothing in the Yes / No and Abort / Retry / Ignore boxes.
  const int defaultCode = MessageBoxPresenter::defaultButton(style);
  std::vector<std::pair<QAbstractButton*, int>> buttons;
  for (int code : kSets[set]) {
    if (code == 0) continue;
    const QMessageBox::ButtonRole role =
        code == MessageBoxPresenter::kCancel ? QMessageBox::RejectRole
        : code == MessageBoxPresenter::kOk   ? QMessageBox::AcceptRole
                                             : QMessageBox::ActionRole;
    QPushButton* button = box.addButton(buttonText(code), role);
    buttons.emplace_back(button, code);
    if (code == defaultCode) box.setDefaultButton(button);
  }
  box.activateWindow();
  box.exec();
  for (auto& [button, code] : buttons) {
    if (button == box.clickedButton()) return code;
  }
  return defaultCode;
}

// The self-closing message window: the text (control 1001) and an OK button; timer 1011 ends it
// with Cancel when the time is up.
class AutoMessageDialog : public CDialog {
 public:
  AutoMessageDialog(unsigned seconds, const std::u16string& text, const std::u16string& caption)
      : m_seconds(seconds) {
    addStatic(kTextId, text.c_str(), 0, 0, 3);
    addPushButton(IDOK, u"OK", 1, 1);
    if (!caption.empty()) SetWindowText(caption.c_str());
  }

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    const unsigned long long ms = static_cast<unsigned long long>(m_seconds) * 1000;
    SetTimer(kTimerId, static_cast<UINT>(std::min<unsigned long long>(ms, INT32_MAX)));
    return TRUE;
  }

 protected:
  void OnTimer(UINT_PTR id) override {
    if (id != kTimerId) return;
    KillTimer(kTimerId);
    EndDialog(IDCANCEL);
  }

 private:
  static constexpr int kTextId = 1001;
  static constexpr UINT_PTR kTimerId = 1011;
  unsigned m_seconds;
};

}  // namespace

int QtMessageBoxPresenter::show(const std::u16string& text, const std::u16string& caption,
                                unsigned style) {
  if (!QCoreApplication::instance()) {
    return zr::platform::ConsoleMessageBoxPresenter().show(text, caption, style);
  }
  return zr::detail::runOnGuiThread([&] { return showBox(text, caption, style); });
}

int QtMessageBoxPresenter::showAuto(unsigned seconds, const std::u16string& text,
                                    const std::u16string& caption) {
  if (!QCoreApplication::instance()) {
    return zr::platform::ConsoleMessageBoxPresenter().showAuto(seconds, text, caption);
  }
  return zr::detail::runOnGuiThread([&] {
    AutoMessageDialog dialog(seconds, text, caption);
    return static_cast<int>(dialog.DoModal());
  });
}

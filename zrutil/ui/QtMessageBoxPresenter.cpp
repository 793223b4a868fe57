// Message boxes on Qt: QMessageBox with the Windows button sets, and the self-closing window.
#include "zrutil/ui/QtMessageBoxPresenter.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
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

// The standard button of each code; NoButton for Try Again and Continue, which Qt lacks.
QMessageBox::StandardButton standardButton(int code) {
  switch (code) {
    case MessageBoxPresenter::kOk:
      return QMessageBox::Ok;
    case MessageBoxPresenter::kCancel:
      return QMessageBox::Cancel;
    case MessageBoxPresenter::kAbort:
      return QMessageBox::Abort;
    case MessageBoxPresenter::kRetry:
      return QMessageBox::Retry;
    case MessageBoxPresenter::kIgnore:
      return QMessageBox::Ignore;
    case MessageBoxPresenter::kYes:
      return QMessageBox::Yes;
    case MessageBoxPresenter::kNo:
      return QMessageBox::No;
    default:
      return QMessageBox::NoButton;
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

// The title of a box the caller gave none: the application's, as the framework's boxes show.
QString titleOf(const std::u16string& caption) {
  return caption.empty() ? QGuiApplication::applicationDisplayName()
                         : QString::fromStdU16String(caption);
}

// A box whose Escape key and close button do nothing unless it has an escape button: Qt would
// otherwise pick No or Abort for them, where a Windows box refuses to be dismissed.
class WindowsMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!escapeButton() && event->matches(QKeySequence::Cancel)) return;
    QMessageBox::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    if (!escapeButton()) {
      event->ignore();
      return;
    }
    QMessageBox::closeEvent(event);
  }
};

int showBox(const std::u16string& text, const std::u16string& caption, unsigned style) {
  WindowsMessageBox box;
  // The text comes from hosts, files and the network: shown as it is, never read as HTML.
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdU16String(text));
  box.setWindowTitle(titleOf(caption));
  box.setIcon(iconOf(style));
  if (style & kTopmost) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  unsigned set = style & MessageBoxPresenter::kButtonMask;
  if (set >= std::size(kSets)) set = 0;
  // Qt's standard buttons with their own roles (Try Again and Continue, which Qt lacks, accept
  // as Retry and Ignore do). As on Windows, Escape and the close button answer Cancel where the
  // set has it and OK in the OK box, and do nothing in the Yes / No and Abort / Retry / Ignore
  // boxes.
  const int defaultCode = MessageBoxPresenter::defaultButton(style);
  int cancelCode = 0;
  int clicked = 0;
  for (int code : kSets[set]) {
    if (code == 0) continue;
    const QMessageBox::StandardButton standard = standardButton(code);
    QAbstractButton* button =
        standard != QMessageBox::NoButton
            ? box.addButton(standard)
            : box.addButton(code == MessageBoxPresenter::kTryAgain ? QStringLiteral("&Try Again")
                                                                   : QStringLiteral("&Continue"),
                            QMessageBox::AcceptRole);
    QObject::connect(button, &QAbstractButton::clicked, [&clicked, code] { clicked = code; });
    if (code == defaultCode) box.setDefaultButton(qobject_cast<QPushButton*>(button));
    if (code == MessageBoxPresenter::kCancel || set == 0) box.setEscapeButton(button);
    if (code == MessageBoxPresenter::kCancel || code == MessageBoxPresenter::kNo) {
      cancelCode = cancelCode == MessageBoxPresenter::kCancel ? cancelCode : code;
    }
  }
  box.activateWindow();
  box.exec();
  if (clicked != 0) return clicked;
  // Closed without a button (the close button, reject(), the escape button): what cancelling
  // means in this set, never an answer of the other kind that nobody gave.
  return cancelCode != 0 ? cancelCode : defaultCode;
}

// The self-closing message window: the text (control 1001) and an OK button; timer 1011 ends it
// with Cancel when the time is up.
class AutoMessageDialog : public CDialog {
 public:
  AutoMessageDialog(unsigned seconds, const std::u16string& text, const std::u16string& caption)
      : m_seconds(seconds) {
    addStatic(kTextId, text.c_str(), 0, 0, 3);
    addPushButton(IDOK, u"OK", 1, 1);
    SetWindowText(titleOf(caption).toStdU16String().c_str());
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

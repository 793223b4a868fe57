// The "Updates Available" dialog and its presenter.
#include "zrutil/ui/APrompt4UpdateDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>
#include <functional>

#include "zrutil/ui/internal/GuiThread.h"

namespace {

using Prompt = zr::platform::UpdatePromptPresenter::Prompt;

// A static text drawn as a link that calls `onClick` when clicked and when double-clicked (as
// the Windows static control reports both; the release that ends a double-click is no click).
class LinkLabel : public QLabel {
 public:
  // Plain text keeps the link text from being read as rich text, and copying the palette's Link
  // colour into WindowText makes the label look like a link without being a real hyperlink.
  explicit LinkLabel(std::function<void()> onClick) : m_onClick(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::PlainText);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::Link));
    setPalette(p);
  }

 protected:
  // Only a left-button press arms a click; a press of any other button disarms one armed earlier.
  void mousePressEvent(QMouseEvent* event) override {
    m_pressed = event->button() == Qt::LeftButton;
  }
  // Qt sends press, release, double-click and release for a double-click, so the first release
  // already called `m_onClick` once and this event calls it a second time. Clearing `m_pressed`
  // keeps the closing release from making a third call.
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    m_pressed = false;
    if (event->button() == Qt::LeftButton && m_onClick) m_onClick();
  }
  // A click needs a left press followed by a left release inside the label; releasing after
  // dragging outside `rect()` calls nothing.
  void mouseReleaseEvent(QMouseEvent* event) override {
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click && m_onClick) m_onClick();
  }

 private:
  std::function<void()> m_onClick;
  bool m_pressed = false;
};

// Null when the dialog has no control with `id` or its widget is not a button, so callers must
// check before using it.
QAbstractButton* buttonOf(const CWnd* dialog, int id) {
  const CWnd* control = dialog->GetDlgItem(id);
  return control ? qobject_cast<QAbstractButton*>(control->GetWidget()) : nullptr;
}

}  // namespace

// The grid has the heading in row 0, the message in row 1, the link in row 2, the three options in
// rows 3 to 5 and both buttons in row 6. The texts span both columns.
APrompt4UpdateDialog::APrompt4UpdateDialog(const Prompt& prompt, CWnd* parent)
    : ADialog(parent), m_prompt(prompt) {
  SetWindowText(u"Updates Available");
  addStatic(kHeading,
            u"New updates are available. Click on the button below to open the download page.", 0,
            0, 2);
  addStatic(kMessage, u"", 1, 0, 2);
  // The link control is a plain text drawn as a link: the grid's controls are made by CDialog,
  // this one by hand under the same identifier.
  if (QDialog* dialog = GetDialog()) {
    // The lambda captures `this`, and the label lives in the dialog's own widget tree, so it can
    // only call back while the dialog exists.
    auto* link = new LinkLabel([this] { openLink(); });
    auto* layout = static_cast<QGridLayout*>(dialog->layout());
    layout->addWidget(link, 2, 0, 1, 2);
    // Giving the hand-made label the identifier `kLink` lets it be addressed like the grid's
    // controls.
    m_link.Attach(link);
    m_link.SetDlgCtrlID(kLink);
  }
  addRadioButton(kRemindDay, u"Remind me in one day", 3, 0, 2);
  addRadioButton(kRemindWeek, u"Remind me in one week", 4, 0, 2);
  addRadioButton(kRemindMonth, u"Remind me in one month", 5, 0, 2);
  addPushButton(IDOK, u"Show Download Page", 6, 0);
  addPushButton(IDCANCEL, u"Skip", 6, 1);
  // 329 x 192 dialog units in the system font.
  if (QDialog* dialog = GetDialog()) dialog->setMinimumSize(494, 312);
}

BOOL APrompt4UpdateDialog::OnInitDialog() {
  ADialog::OnInitDialog();
  SetWindowText(u"Updates Available");
  if (CWnd* message = GetDlgItem(kMessage)) message->SetWindowText(m_prompt.message.c_str());
  m_link.SetWindowText(m_prompt.linkText.c_str());
  // This is checked before the empty case, and the text is set first in either case. "HIDEME"
  // hides the link while an empty text only disables it.
  if (m_prompt.linkText == u"HIDEME") {
    m_link.ShowWindow(SW_HIDE);
  } else if (m_prompt.linkText.empty()) {
    m_link.EnableWindow(FALSE);
  }
  // A `reminder` of 0 or 2 is kept, and any other value (1, 7 or -1) becomes 1. Adding the option
  // to `kRemindDay` relies on the three identifiers 1025 to 1027 being consecutive, so 2 selects
  // 1027.
  const int option = m_prompt.reminder == 0 || m_prompt.reminder == 2 ? m_prompt.reminder : 1;
  if (QAbstractButton* button = buttonOf(this, kRemindDay + option)) button->setChecked(true);
  return TRUE;
}

// When the day option or no option is checked, the result is 0.
int APrompt4UpdateDialog::getReminder() const {
  const QAbstractButton* week = buttonOf(this, kRemindWeek);
  const QAbstractButton* month = buttonOf(this, kRemindMonth);
  if (week && week->isChecked()) return 1;
  if (month && month->isChecked()) return 2;
  return 0;
}

void APrompt4UpdateDialog::openLink() {
  // An empty link opens nothing; a failed open is not reported.
  if (m_prompt.link.empty()) return;
  QDesktopServices::openUrl(QUrl(QString::fromStdU16String(m_prompt.link)));
}

// Without a QApplication, only `reminder` is echoed back and the other answer fields keep their
// defaults.
QtUpdatePromptPresenter::Answer QtUpdatePromptPresenter::show(const Prompt& prompt) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    // No window system: the console presenter's answer.
    Answer answer;
    answer.reminder = prompt.reminder;
    return answer;
  }
  return zr::detail::runOnGuiThread([&] {
    APrompt4UpdateDialog dialog(prompt);
    Answer answer;
    // Only "Show Download Page" counts; "Skip" or closing the dialog gives false.
    answer.showDownloadPage = dialog.DoModal() == IDOK;
    answer.reminder = dialog.getReminder();
    return answer;
  });
}

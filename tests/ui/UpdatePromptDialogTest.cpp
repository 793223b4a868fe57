// The "Updates Available" dialog: its texts split from the host's message, the link hidden,
// disabled or opened by a click, the stored reminder option selected, and the answer (with the
// remind file written) when it closes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/ScratchDir.h"
#include "zrutil/host/APrompt4Update.h"
#include "zrutil/ui/APrompt4UpdateDialog.h"
#include "zrutil/ui/UiInstall.h"

namespace {

using Prompt = zr::platform::UpdatePromptPresenter::Prompt;

// Records the addresses that the desktop's opener is asked to open.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  // Registers this object for both schemes, so any QDesktopServices::openUrl in the dialog lands
  // in the open slot instead of the desktop's opener. The slot is named by a string, which needs
  // Q_OBJECT and the moc include at the end.
  UrlRecorder() {
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
  }
  // Unregisters both schemes, so no later open reaches a recorder that no longer exists.
  ~UrlRecorder() override {
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  }
  // Each opened address in call order, with repeats kept; the link test expects the same address
  // twice.
  QStringList opened;

 public slots:
  void open(const QUrl& url) { opened << url.toString(); }
};

// Runs `act` on the dialog once it is up (modal), from the event loop.
void whenShown(std::function<void(CWnd*)> act) {
  // A zero-delay timer fires only when the event loop turns. Here that is the dialog's own modal
  // loop, because the call that shows it blocks until it closes. act is copied in because this
  // function returns first.
  QTimer::singleShot(0, [act] {
    QWidget* modal = QApplication::activeModalWidget();
    // A failed ASSERT returns from this lambda only, so act never runs.
    ASSERT_NE(modal, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(modal));
    act(CWnd::FromWidget(modal));
  });
}

QString textOf(CWnd* dialog, int id) {
  CString text;
  dialog->GetDlgItem(id)->GetWindowText(text);
  return QString::fromUtf16(text.GetString());
}

bool checked(CWnd* dialog, int id) {
  // Works only on controls whose widget is a QAbstractButton, such as the reminder radio buttons.
  return qobject_cast<QAbstractButton*>(dialog->GetDlgItem(id)->GetWidget())->isChecked();
}

// A left click near the control's left edge (where a radio button's circle and text are).
void click(CWnd* dialog, int id) {
  QWidget* w = dialog->GetDlgItem(id)->GetWidget();
  // For a control 20 pixels high, the click lands at (6, 10).
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
}

// Sends a lone double-click, with no press or release before it, straight to the widget; sendEvent
// handles it before returning.
void doubleClickEvent(QWidget* w) {
  const QPointF at(6, w->height() / 2.0);
  QMouseEvent event(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

// The stored reminder picks the radio: 1 gives week, 2 month, 0 day, and 7, out of range, falls
// back to week. Whatever was stored, choosing day and OK answers reminder 0 with the download page
// wanted.
TEST(UpdatePromptDialogTest, StoredOptionIsSelectedAndTheAnswerCarriesTheChoice) {
  struct Row {
    int stored;
    int selected;
  };
  for (const Row row :
       {Row{1, APrompt4UpdateDialog::kRemindWeek}, Row{2, APrompt4UpdateDialog::kRemindMonth},
        Row{0, APrompt4UpdateDialog::kRemindDay}, Row{7, APrompt4UpdateDialog::kRemindWeek}}) {
    Prompt prompt;
    prompt.reminder = row.stored;
    bool seen = false;
    whenShown([&](CWnd* dialog) {
      seen = true;
      // Each of the three ids must be checked exactly when it equals the expected one, so only
      // that radio is on.
      for (int id : {1025, 1026, 1027}) EXPECT_EQ(checked(dialog, id), id == row.selected) << id;
      EXPECT_EQ(textOf(dialog, APrompt4UpdateDialog::kHeading),
                "New updates are available. Click on the button below to open the download "
                "page.");
      click(dialog, APrompt4UpdateDialog::kRemindDay);
      click(dialog, IDOK);
    });
    const auto answer = QtUpdatePromptPresenter().show(prompt);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(answer.showDownloadPage);
    EXPECT_EQ(answer.reminder, 0);
  }
}

// linkText "HIDEME" hides the link, an empty one shows it disabled, and any other text shows it
// enabled. Cancel answers no download page and reminder 1 in each case.
TEST(UpdatePromptDialogTest, LinkHiddenDisabledOrOpenedByAClick) {
  UrlRecorder urls;
  struct Row {
    std::u16string linkText;
    bool visible, enabled;
  };
  for (const Row& row :
       {Row{u"HIDEME", false, true}, Row{u"", true, false}, Row{u"Release notes", true, true}}) {
    Prompt prompt;
    prompt.linkText = row.linkText;
    prompt.link = u"https://example.com/notes";
    whenShown([&](CWnd* dialog) {
      CWnd* link = dialog->GetDlgItem(APrompt4UpdateDialog::kLink);
      EXPECT_EQ(link->IsWindowVisible() != 0, row.visible);
      EXPECT_EQ(link->IsWindowEnabled() != 0, row.enabled);
      // Only the visible, enabled link is clicked; the click and the double-click each open it
      // once.
      if (row.visible && row.enabled) {
        click(dialog, APrompt4UpdateDialog::kLink);
        doubleClickEvent(link->GetWidget());
      }
      click(dialog, IDCANCEL);
    });
    const auto answer = QtUpdatePromptPresenter().show(prompt);
    EXPECT_FALSE(answer.showDownloadPage);
    EXPECT_EQ(answer.reminder, 1);
  }
  // The click opened it, and the double-click once more.
  EXPECT_EQ(urls.opened, QStringList({"https://example.com/notes", "https://example.com/notes"}));
}

// The host message splits at "##" into the message, the caption after "caption:" and the link
// address. The stored 2 preselects month; choosing week, then Cancel, rewrites the file with 1 and
// returns 0.
TEST(UpdatePromptDialogTest, PromptForUpdateSplitsTheTextsAndWritesTheRemindFileOnSkip) {
  ScratchDir scratch;
  // Points the app directory at the scratch directory, where the remind file is read and written
  // under "Jobs and Settings".
  ScopedEnv appdir("ZRUTIL_APPDIR", scratch.path().c_str());
  std::filesystem::create_directories(scratch.at("Jobs and Settings"));
  const std::string remind = scratch.at("Jobs and Settings/APrompt4UpdateDialog.ini");
  std::ofstream(remind) << "RADIO_REMIND_ONE=2\nLAST_TIME_OPEN=1/1/2001\n";
  UrlRecorder urls;
  zr::ui::install();
  whenShown([&](CWnd* dialog) {
    EXPECT_EQ(textOf(dialog, APrompt4UpdateDialog::kMessage), "Version 9 is out.");
    EXPECT_EQ(textOf(dialog, APrompt4UpdateDialog::kLink), "Release notes");
    EXPECT_TRUE(checked(dialog, APrompt4UpdateDialog::kRemindMonth));
    EXPECT_FALSE(checked(dialog, APrompt4UpdateDialog::kRemindWeek));
    // Clicks the link's centre; it must open the address from the message, not the download page
    // given as the second argument.
    QTest::mouseClick(dialog->GetDlgItem(APrompt4UpdateDialog::kLink)->GetWidget(), Qt::LeftButton);
    click(dialog, APrompt4UpdateDialog::kRemindWeek);
    click(dialog, IDCANCEL);
  });
  EXPECT_EQ(promptForUpdate("Version 9 is out.##caption:Release notes##https://example.com/v9",
                            "https://example.com/download", nullptr),
            0);
  zr::ui::uninstall();
  EXPECT_EQ(urls.opened, QStringList({"https://example.com/v9"}));
  const std::string text = readAll(remind);
  // rfind at position 0 tests for a prefix: the file must start with reminder 1 followed by the
  // LAST_TIME_OPEN key, whose value is not compared.
  EXPECT_EQ(text.rfind("RADIO_REMIND_ONE=1\nLAST_TIME_OPEN=", 0), 0u) << text;
  EXPECT_EQ(isUpdatePromptedNew(), 1);
}

}  // namespace

#include "UpdatePromptDialogTest.moc"

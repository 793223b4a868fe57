// The window substitutes: handles that die with their window, controls found by identifier and
// their texts, enabling, timers, dialogs ended by their buttons and keys, the event pump.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>

#include "zrutil/platform/seams/EventPump.h"
#include "zrutil/ui/CDialog.h"
#include "zrutil/ui/CWnd.h"
#include "zrutil/ui/UiInstall.h"

namespace {

TEST(WindowHandleTest, HandleMapsToTheLiveWindowOnly) {
  auto window = std::make_unique<CWnd>();
  EXPECT_EQ(window->GetSafeHwnd(), nullptr);
  window->Attach(new QWidget, true);
  const HWND handle = window->GetSafeHwnd();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(CWnd::FromHandle(handle), window.get());
  EXPECT_EQ(CWnd::FromWidget(window->GetWidget()), window.get());

  window->DestroyWindow();
  EXPECT_EQ(CWnd::FromHandle(handle), nullptr) << "a destroyed window's handle is stale";
  // A new window never gets an old handle back, even at the same address.
  window->Attach(new QWidget, true);
  EXPECT_NE(window->GetSafeHwnd(), handle);
  EXPECT_EQ(CWnd::FromHandle(handle), nullptr);

  int notAWindow = 0;
  EXPECT_EQ(CWnd::FromHandle(reinterpret_cast<HWND>(&notAWindow)), nullptr);
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);

  window.reset();
}

TEST(WindowHandleTest, WidgetDeletedByItsParentLeavesNoDanglingWindow) {
  auto* parent = new QWidget;
  CWnd child;
  child.Attach(new QLineEdit(parent));
  const HWND handle = child.GetSafeHwnd();
  delete parent;  // Qt deletes the child widget with it
  EXPECT_EQ(child.GetWidget(), nullptr);
  EXPECT_EQ(CWnd::FromHandle(handle), nullptr);
  child.SetWindowText(u"ignored");  // a window without a widget does nothing
  EXPECT_EQ(child.GetWindowTextLength(), 0);
}

// Texts that look like markup (a data file's field names, a message from the network) are shown
// as they are, when the label is made and when its text changes.
TEST(WindowTest, StaticTextsAreShownAsTheyAre) {
  CDialog dialog;
  dialog.addStatic(1001, u"<Address>", 0, 0);
  auto* label = qobject_cast<QLabel*>(dialog.GetDlgItem(1001)->GetWidget());
  ASSERT_NE(label, nullptr);
  for (const char16_t* text : {u"<Address>", u"<b>Title</b> is missing", u"<img src=\"x.png\">"}) {
    dialog.GetDlgItem(1001)->SetWindowText(text);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), QString::fromStdU16String(text));
  }
}

TEST(WindowTest, ControlsByIdentifierWithTheirTexts) {
  CDialog dialog;
  dialog.SetWindowText(u"Size");
  dialog.addStatic(1001, u"Width", 0, 0);
  dialog.addEdit(1002, 0, 1);
  dialog.addPushButton(IDOK, u"OK", 1, 0);
  EXPECT_EQ(dialog.GetDialog()->windowTitle(), QStringLiteral("Size"));
  ASSERT_NE(dialog.GetDlgItem(1002), nullptr);
  EXPECT_EQ(dialog.GetDlgItem(4711), nullptr);

  struct Row {
    int id;
    const char16_t* text;
  } rows[] = {{1001, u"Height"}, {1002, u"25.4mm"}, {IDOK, u"Apply"}};
  for (const Row& row : rows) {
    CWnd* control = dialog.GetDlgItem(row.id);
    control->SetWindowText(row.text);
    CString text;
    control->GetWindowText(text);
    EXPECT_EQ(text, std::u16string(row.text)) << row.id;
  }
  char16_t small[4];
  EXPECT_EQ(dialog.GetDlgItem(1002)->GetWindowText(small, 4), 3);
  EXPECT_EQ(std::u16string(small), u"25.");
  EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.GetDlgItem(1002)->GetWidget())->text(),
            QStringLiteral("25.4mm"));

  CWnd* edit = dialog.GetDlgItem(1002);
  EXPECT_FALSE(edit->EnableWindow(FALSE)) << "was enabled";
  EXPECT_FALSE(edit->IsWindowEnabled());
  EXPECT_TRUE(edit->EnableWindow(TRUE)) << "was disabled";
}

class CountingWindow : public CWnd {
 public:
  int ticks = 0;
  UINT_PTR lastId = 0;

 protected:
  void OnTimer(UINT_PTR id) override {
    ++ticks;
    lastId = id;
    if (ticks == 3) KillTimer(id);
  }
};

TEST(WindowTest, TimerCallsOnTimerUntilKilled) {
  CountingWindow window;
  window.Attach(new QWidget, true);
  EXPECT_EQ(window.SetTimer(0xB001, 5), 0xB001u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.ticks >= 3; }, 5000));
  QTest::qWait(50);
  EXPECT_EQ(window.ticks, 3) << "no tick after KillTimer";
  EXPECT_EQ(window.lastId, 0xB001u);
  EXPECT_FALSE(window.KillTimer(0xB001));
  EXPECT_EQ(window.SetTimer(0, 5), 0u);
}

// Ends the modal dialog from within its event loop by `act` on the dialog's widget.
template <class Act>
void whenModal(Act act) {
  QTimer::singleShot(0, [act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal) act(modal);
  });
}

TEST(WindowTest, DialogEndsByItsButtonsAndKeys) {
  struct Row {
    const char* how;
    int expected;
  } rows[] = {
      {"ok-button", IDOK}, {"cancel-button", IDCANCEL}, {"escape", IDCANCEL}, {"enter", IDOK}};
  for (const Row& row : rows) {
    CDialog dialog;
    dialog.addEdit(1001, 0, 0, 2);
    dialog.addPushButton(IDOK, u"OK", 1, 0);
    dialog.addPushButton(IDCANCEL, u"Cancel", 1, 1);
    const std::string how = row.how;
    whenModal([&dialog, how](QWidget* modal) {
      if (how == "ok-button") {
        QTest::mouseClick(dialog.GetDlgItem(IDOK)->GetWidget(), Qt::LeftButton);
      } else if (how == "cancel-button") {
        QTest::mouseClick(dialog.GetDlgItem(IDCANCEL)->GetWidget(), Qt::LeftButton);
      } else if (how == "escape") {
        QTest::keyClick(modal, Qt::Key_Escape);
      } else {
        QTest::keyClick(dialog.GetDlgItem(1001)->GetWidget(), Qt::Key_Return);
      }
    });
    EXPECT_EQ(dialog.DoModal(), row.expected) << how;
  }
}

TEST(EventPumpTest, QtPumpProcessesEventsWhileTheTimePasses) {
  zr::ui::install();
  bool delivered = false;
  QTimer::singleShot(10, [&] { delivered = true; });
  QElapsedTimer clock;
  clock.start();
  zr::platform::EventPump::current()->pumpFor(100);
  EXPECT_TRUE(delivered);
  EXPECT_GE(clock.elapsed(), 95);
  zr::ui::uninstall();

  // The default pump only sleeps: the timer's event waits for the loop.
  delivered = false;
  QTimer::singleShot(0, [&] { delivered = true; });
  zr::platform::EventPump::current()->pumpFor(20);
  EXPECT_FALSE(delivered);
  QCoreApplication::processEvents();
  EXPECT_TRUE(delivered);
}

}  // namespace

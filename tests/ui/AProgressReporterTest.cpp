// The progress reporter: the 500 ms delay of the dialog style (on a clock the test moves), the
// text and the bar that never moves back, Escape during the pumping, the owner disabled while it
// runs, the status-pane strip and its fallback, the timer style, the events the pumping leaves
// alone, and the installed reporter.
#include "zrutil/ui/AProgressReporter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstring>

#include "zrutil/ui/CProgressDialog.h"

namespace {

// A reporter on a clock the test sets.
class ClockedReporter : public AProgressReporter {
 public:
  using AProgressReporter::AProgressReporter;
  // The clock tickCount() reports. It starts at 1000 and each test advances it by hand. In the
  // first test the reporter is begun at 1000, so the window appears when this reaches 1500.
  unsigned long long now = 1000;

 protected:
  // The reporter measures its delay through this override, so time moves only when a test changes
  // now.
  unsigned long long tickCount() const override { return now; }
};

// The visible progress window (a top-level widget holding a progress bar), or null.
QWidget* progressWindow() {
  // Only visible windows count, so a hidden leftover progress window is not found. The first
  // visible top-level widget with a QProgressBar child is returned.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->findChild<QProgressBar*>()) return w;
  }
  return nullptr;
}

QProgressBar* bar() {
  QWidget* w = progressWindow();
  return w ? w->findChild<QProgressBar*>() : nullptr;
}

// Gives the text of the first visible label, or an empty string when no window is up. An empty
// string never equals the texts expected below.
QString textLine() {
  QWidget* w = progressWindow();
  if (!w) return {};
  for (QLabel* label : w->findChildren<QLabel*>()) {
    if (label->isVisible()) return label->text();
  }
  return {};
}

TEST(AProgressReporterTest, DialogWaitsHalfASecondThenShowsTextAndBar) {
  ClockedReporter progress(eProgressDialog, FALSE, 0, nullptr, TRUE);
  progress.setPrefix(u"Saving");
  // 0 means not cancelled; during the delay setProgress only records the value.
  EXPECT_EQ(progress.setProgress(nullptr, 10), 0);
  EXPECT_EQ(progress.setProgress(nullptr, 20), 0);
  EXPECT_EQ(progressWindow(), nullptr) << "no window during the first 500 ms";
  // During the delay a wait cursor stands in for the window.
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // 1000 + 499 = 1499, one tick short of the 500 ms delay, so still no window.
  progress.now += 499;
  progress.setProgress(nullptr, 30);
  EXPECT_EQ(progressWindow(), nullptr);

  // At 1500 exactly 500 ms have passed and the window opens, so the delay ends at 500 inclusive.
  progress.now += 1;
  EXPECT_EQ(progress.setProgress(nullptr, 40), 0);
  ASSERT_NE(progressWindow(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor goes with the delay";
  // The text is the prefix, a space, the percentage and " %".
  EXPECT_EQ(textLine(), QStringLiteral("Saving 40 %"));
  EXPECT_EQ(bar()->value(), 40);

  // Traced from bar 40: 30 leaves 40 because the bar never moves back. 55 moves it to 55. -2
  // resets it to 0. 25 then moves it to 25. 150 and -1 hide the bar and keep 25. 10 shows it
  // again, still at 25.
  struct Row {
    int percent;
    int bar;
    bool barVisible;
  } rows[] = {{30, 40, true},   {55, 55, true},  {-2, 0, true}, {25, 25, true},
              {150, 25, false}, {-1, 25, false}, {10, 25, true}};
  for (const Row& row : rows) {
    progress.setProgress(nullptr, row.percent);
    EXPECT_EQ(bar()->value(), row.bar) << row.percent;
    EXPECT_EQ(bar()->isVisible(), row.barVisible) << row.percent;
  }
  progress.setProgress(nullptr, -1);
  EXPECT_EQ(textLine(), QStringLiteral("Saving")) << "a negative percentage shows the prefix alone";
  AString own(u"Writing layers");
  // A caller's own text replaces the prefix and the percentage.
  progress.setProgress(&own, 60);
  EXPECT_EQ(textLine(), QStringLiteral("Writing layers"));

  // Ending removes both the window and any wait cursor.
  progress.endProgress();
  EXPECT_EQ(progressWindow(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(AProgressReporterTest, EscapeWhileSetProgressPumpsCancels) {
  QLineEdit mainWindow;  // the key goes to another window: only the pumping sees it
  mainWindow.show();
  ClockedReporter progress(eProgressDialog, FALSE, 0, nullptr, TRUE);
  progress.setProgress(nullptr, 0);
  // 600 is past the 500 ms delay, so the next call opens the window.
  progress.now += 600;
  EXPECT_EQ(progress.setProgress(nullptr, 10), 0);
  ASSERT_NE(progressWindow(), nullptr);
  // A zero-delay timer fires only when events are processed. The next setProgress pumps events, so
  // the Escape key arrives in the middle of that call.
  QTimer::singleShot(0, [&] { QTest::keyClick(&mainWindow, Qt::Key_Escape); });
  // 1 reports the cancel seen during this call's own pumping.
  EXPECT_EQ(progress.setProgress(nullptr, 20), 1);
  EXPECT_EQ(progress.checkCancel(), 1);
  // The cancel stays set: later calls keep returning 1.
  EXPECT_EQ(progress.setProgress(nullptr, 30), 1);
  EXPECT_EQ(progress.checkCancel(), 1);
}

TEST(AProgressReporterTest, CancelButtonAndOwnerDisabledWhileRunning) {
  CWnd owner;
  owner.Attach(new QWidget, true);
  owner.ShowWindow(SW_SHOW);
  {
    // With the last argument FALSE, the owner is disabled once the window is shown.
    ClockedReporter progress(eProgressDialog, FALSE, 0, owner.GetSafeHwnd(), FALSE);
    // The cancel button then reads "OK", as checked below.
    progress.setCancelAsOK(TRUE);
    progress.setProgress(nullptr, 0);
    EXPECT_TRUE(owner.IsWindowEnabled()) << "not during the delay";
    // 1000 + 500 reaches the delay, so the next call shows the window and disables the owner.
    progress.now += 500;
    progress.setProgress(nullptr, 5);
    EXPECT_FALSE(owner.IsWindowEnabled());
    auto* cancel = progressWindow()->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("OK"));
    EXPECT_EQ(progress.checkCancel(), 0);
    // A click sets the cancel flag. It does not close the window.
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(progress.checkCancel(), 1);
    EXPECT_NE(progressWindow(), nullptr) << "cancel does not close the window";
  }  // the destructor ends the progress
  // Leaving the scope destroyed the reporter, which ended the progress and enabled the owner
  // again.
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_EQ(progressWindow(), nullptr);

  // With the last argument TRUE, the owner stays enabled while the window shows.
  ClockedReporter keep(eProgressDialog, FALSE, 0, owner.GetSafeHwnd(), TRUE);
  // The button still exists (findChild finds it) but is hidden.
  keep.hideCancel(TRUE);
  keep.setProgress(nullptr, 0);
  keep.now += 500;
  keep.setProgress(nullptr, 5);
  EXPECT_TRUE(owner.IsWindowEnabled()) << "keepOwnerEnabled";
  EXPECT_FALSE(progressWindow()->findChild<QPushButton*>()->isVisible());
}

TEST(AProgressReporterTest, StatusPaneStripOrDialogWithoutPane) {
  CWnd owner;
  owner.Attach(new QWidget, true);
  owner.GetWidget()->setGeometry(100, 100, 400, 300);
  owner.ShowWindow(SW_SHOW);

  // An empty pane rectangle makes the status-pane style fall back to a framed dialog.
  AProgressReporter::SetRectStatusPane(RECT{0, 0, 0, 0});
  {
    ClockedReporter progress(eProgressStatusPane, TRUE, 0, owner.GetSafeHwnd(), TRUE);
    progress.setProgress(nullptr, 10);  // style 0 now, but begun at once: no delay
    QWidget* w = progressWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->windowFlags() & Qt::FramelessWindowHint) << "a dialog, as style 0";
  }
  // The pane is in the owner's client coordinates. The strip's top-left is (10, 270) mapped to the
  // screen, and its width is 390 - 10 = 380.
  const CRect pane(10, 270, 390, 292);
  AProgressReporter::SetRectStatusPane(pane);
  {
    ClockedReporter progress(eProgressStatusPane, TRUE, 0, owner.GetSafeHwnd(), TRUE);
    progress.setProgress(nullptr, 10);
    QWidget* w = progressWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    const QPoint origin = owner.GetWidget()->mapToGlobal(QPoint(10, 270));
    EXPECT_EQ(w->geometry().topLeft(), origin);
    EXPECT_EQ(w->width(), 380);
    EXPECT_EQ(bar()->value(), 10);
  }
  // The pane rectangle is static, so it is cleared to keep other tests on the fallback.
  AProgressReporter::SetRectStatusPane(RECT{0, 0, 0, 0});
}

// The timer style's callback: percentages 0, 25, ... from the user data, with a text each time;
// finishes (-2) or cancels (-1) past 100 as the data says.
struct TimerScript {
  int next = 0;
  long long end = -2;
  int calls = 0;
  // What the dialog showed when the callback ended it.
  int lastBar = -1;
  QString lastText;
};

// next goes 0, 25, 50, 75, 100: five calls return 0 with "step 0" to "step 4". On the sixth call
// next is 125, so the callback records the bar and text and returns end. This gives calls 6, bar
// 100 and text "step 4".
__int64 tick(char16_t** text, int* percent, void* data) {
  auto* script = static_cast<TimerScript*>(data);
  ++script->calls;
  if (script->next > 100) {
    if (bar()) script->lastBar = bar()->value();
    script->lastText = textLine();
    return script->end;
  }
  // next / 25 gives the one digit 0 to 4.
  const std::u16string t = u"step " + std::u16string(1, char16_t(u'0' + script->next / 25));
  *text = new char16_t[t.size() + 1];
  // The copy includes the terminating zero, hence size + 1 units.
  std::memcpy(*text, t.c_str(), (t.size() + 1) * sizeof(char16_t));
  *percent = script->next;
  script->next += 25;
  return 0;
}

TEST(AProgressReporterTest, TimerDialogRunsUntilTheCallbackEndsIt) {
  for (long long end : {-2LL, -1LL}) {
    ClockedReporter progress(eProgressTimerDialog, TRUE, 0, nullptr, TRUE);
    TimerScript script;
    script.end = end;
    progress.timerInterval = 5;
    progress.timerUserData = &script;
    progress.timerCallback = tick;
    // An end of -2 makes DoModal return 1, and -1 makes it return 2.
    EXPECT_EQ(progress.DoModal(), end == -2 ? 1 : 2);
    EXPECT_EQ(script.calls, 6);
    EXPECT_EQ(script.lastBar, 100);
    EXPECT_EQ(script.lastText, QStringLiteral("step 4"));
  }
  ClockedReporter other(eProgressDialog, FALSE, 0, nullptr, TRUE);
  // DoModal on a style other than the timer dialog returns -1 without running.
  EXPECT_EQ(other.DoModal(), -1);
}

class CountingWindow : public CWnd {
 public:
  int ticks = 0;

 protected:
  // Counts every timer tick, whatever its id.
  void OnTimer(UINT_PTR) override { ++ticks; }
};

class Receiver : public QObject {
 public:
  int seen = 0;
  bool event(QEvent* e) override {
    // Counts and accepts only events of type kStopPumpFirst.
    if (e->type() == AProgressReporter::kStopPumpFirst) {
      ++seen;
      return true;
    }
    return QObject::event(e);
  }
};

// A host's stop event of a class of its own, with data and no clone(): its receiver gets that
// very object, fields and all.
class HostStopEvent : public QEvent {
 public:
  HostStopEvent(qintptr w, qintptr l)
      : QEvent(QEvent::Type(AProgressReporter::kStopPumpFirst + 1)), wParam(w), lParam(l) {}
  qintptr wParam;
  qintptr lParam;
};

class HostReceiver : public QObject {
 public:
  int whole = 0;
  int sliced = 0;
  bool event(QEvent* e) override {
    if (e->type() != AProgressReporter::kStopPumpFirst + 1) return QObject::event(e);
    // The cast succeeds only on the posted HostStopEvent itself. A plain QEvent of the same type
    // would count as sliced.
    auto* host = dynamic_cast<HostStopEvent*>(e);
    if (host && host->wParam == 1234 && host->lParam == 5678) {
      ++whole;
    } else {
      ++sliced;
    }
    return true;
  }
};

TEST(AProgressReporterTest, AHostsStopEventReachesItWhole) {
  ClockedReporter progress(eProgressWaitCursor, TRUE, 0, nullptr, TRUE);
  HostReceiver receiver;
  QCoreApplication::postEvent(&receiver, new HostStopEvent(1234, 5678));
  // pumpMessage leaves the event queued. Only processEvents delivers it.
  progress.pumpMessage();
  QCoreApplication::processEvents();
  EXPECT_EQ(receiver.whole, 1);
  EXPECT_EQ(receiver.sliced, 0);
  progress.endProgress();
}

TEST(AProgressReporterTest, PumpingLeavesTheHostsStopEventsAndDropsItsTimer) {
  ClockedReporter progress(eProgressWaitCursor, TRUE, 0, nullptr, TRUE);
  Receiver receiver;
  QCoreApplication::postEvent(&receiver,
                              new QEvent(QEvent::Type(AProgressReporter::kStopPumpFirst)));
  progress.pumpMessage();
  EXPECT_EQ(receiver.seen, 0) << "the stop event stays queued";
  QCoreApplication::processEvents();
  EXPECT_EQ(receiver.seen, 1) << "and reaches the host's own loop";

  CountingWindow dropped, other;
  dropped.Attach(new QWidget, true);
  other.Attach(new QWidget, true);
  // Timers with kDroppedTimerId are discarded by the pumping. The timer with id 7 shows that other
  // timers are still dispatched.
  dropped.SetTimer(AProgressReporter::kDroppedTimerId, 1);
  other.SetTimer(7, 1);
  QTest::qWait(5);
  // qWait may already have delivered ticks of both timers, so the counts restart before the
  // pumping loop.
  dropped.ticks = other.ticks = 0;
  // Each 2 ms sleep lets a 1 ms tick fall due before the pump.
  for (int i = 0; i < 20; ++i) {
    QTest::qSleep(2);
    progress.pumpMessage();
  }
  EXPECT_EQ(dropped.ticks, 0);
  EXPECT_GT(other.ticks, 0);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor) << "style 2";
  progress.endProgress();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

class Tracked : public AProgressReporter {
 public:
  explicit Tracked(bool& gone)
      : AProgressReporter(eProgressWaitCursor, FALSE, 0, nullptr, TRUE), gone_(gone) {}
  // Setting the flag lets the test see when the installed reporter is deleted.
  ~Tracked() override { gone_ = true; }

 private:
  bool& gone_;
};

// Installing the same pointer again keeps it. Installing another deletes the previous one, and
// nullptr deletes the current one and leaves none.
TEST(AProgressReporterTest, InstallingAReporterDeletesThePreviousOne) {
  bool firstGone = false, secondGone = false;
  auto* first = new Tracked(firstGone);
  ZRSetProgressReporter(first);
  EXPECT_EQ(ZRGetProgressReporter(), first);
  ZRSetProgressReporter(first);
  EXPECT_FALSE(firstGone) << "installing the same one again keeps it";
  ZRSetProgressReporter(new Tracked(secondGone));
  EXPECT_TRUE(firstGone);
  ZRSetProgressReporter(nullptr);
  EXPECT_TRUE(secondGone);
  EXPECT_EQ(ZRGetProgressReporter(), nullptr);
}

}  // namespace

// The Qt message boxes: each button set answers with the Windows codes, the default button
// answers Enter, Escape answers Cancel where there is one, the icons, the self-closing window,
// and boxes asked for on a worker thread shown on the GUI thread.
#include "zrutil/ui/QtMessageBoxPresenter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "zrutil/core/ZRMessageBox.h"
#include "zrutil/ui/UiInstall.h"

namespace {

// Waits (from the event loop of the box being shown) for the application's modal dialog and
// hands it to `act`.
void whenBoxShows(std::function<void(QWidget*)> act) {
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    poll->stop();
    poll->deleteLater();
    act(modal);
  });
  poll->start();
}

QAbstractButton* buttonNamed(QMessageBox* box, const QString& text) {
  for (QAbstractButton* b : box->buttons()) {
    if (b->text().remove('&') == text) return b;
  }
  return nullptr;
}

struct ClickRow {
  unsigned style;
  const char* click;
  int expected;
};

TEST(QtMessageBoxTest, ButtonSetsAnswerTheirWindowsCodes) {
  const ClickRow rows[] = {
      {0x0, "OK", 1},     {0x1, "Cancel", 2}, {0x2, "Abort", 3},      {0x2, "Retry", 4},
      {0x2, "Ignore", 5}, {0x3, "Yes", 6},    {0x3, "No", 7},         {0x3, "Cancel", 2},
      {0x4, "No", 7},     {0x5, "Retry", 4},  {0x6, "Try Again", 10}, {0x6, "Continue", 11},
      {0x7, "OK", 1},  // an unknown set shows OK
  };
  QtMessageBoxPresenter presenter;
  for (const ClickRow& row : rows) {
    QStringList shown;
    whenBoxShows([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      for (QAbstractButton* b : box->buttons()) shown << b->text().remove('&');
      QAbstractButton* button = buttonNamed(box, row.click);
      ASSERT_NE(button, nullptr) << row.click;
      QTest::mouseClick(button, Qt::LeftButton);
    });
    EXPECT_EQ(presenter.show(u"Text", u"Caption", row.style), row.expected)
        << "style " << row.style << " " << row.click;
    if (row.style == 0x6) {
      shown.sort();
      EXPECT_EQ(shown, QStringList({"Cancel", "Continue", "Try Again"}));
    }
  }
}

struct KeyRow {
  unsigned style;
  Qt::Key key;
  int expected;
};

// A message is shown as it is, though it looks like markup: a field name in angle brackets, or
// an image tag in a text from the network.
TEST(QtMessageBoxTest, TextsAreShownAsTheyAre) {
  QtMessageBoxPresenter presenter;
  for (const char16_t* text :
       {u"<Title> is missing from the data file", u"<b>bold</b>", u"<img src=\"no-such.png\">"}) {
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    whenBoxShows([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->text() == QString::fromStdU16String(text)) {
          shown = label->text();
          format = label->textFormat();
        }
      }
      QTest::keyClick(box, Qt::Key_Escape);
    });
    presenter.show(text, u"Caption", 0);
    EXPECT_EQ(shown, QString::fromStdU16String(text));
    EXPECT_EQ(format, Qt::PlainText) << QString::fromStdU16String(text).toStdString();
  }
}

TEST(QtMessageBoxTest, EnterTakesTheDefaultButtonAndEscapeCancels) {
  const KeyRow rows[] = {
      {0x000, Qt::Key_Return, 1}, {0x101, Qt::Key_Return, 2}, {0x103, Qt::Key_Return, 7},
      {0x203, Qt::Key_Return, 2}, {0x302, Qt::Key_Return, 3},  // beyond the set: the first
      {0x000, Qt::Key_Escape, 1}, {0x001, Qt::Key_Escape, 2}, {0x003, Qt::Key_Escape, 2},
      {0x005, Qt::Key_Escape, 2},
  };
  QtMessageBoxPresenter presenter;
  for (const KeyRow& row : rows) {
    whenBoxShows([&](QWidget* modal) { QTest::keyClick(modal, row.key); });
    EXPECT_EQ(presenter.show(u"Text", u"", row.style), row.expected) << "style " << row.style;
  }
}

TEST(QtMessageBoxTest, EscapeDoesNotCloseYesNoBox) {
  QtMessageBoxPresenter presenter;
  bool stillOpen = false;
  whenBoxShows([&](QWidget* modal) {
    QTest::keyClick(modal, Qt::Key_Escape);
    stillOpen = modal->isVisible();
    QTest::mouseClick(buttonNamed(qobject_cast<QMessageBox*>(modal), "Yes"), Qt::LeftButton);
  });
  EXPECT_EQ(presenter.show(u"Overwrite?", u"Save", 0x24), 6);
  EXPECT_TRUE(stillOpen);
}

// Code and UI tests find the buttons the Qt way: each has its standard button and role, the
// default button is set, and the escape button is there where Escape answers.
TEST(QtMessageBoxTest, ButtonsCarryTheirStandardButtonsAndRoles) {
  using B = QMessageBox;
  using Roles = std::vector<std::pair<B::StandardButton, B::ButtonRole>>;
  struct Row {
    unsigned style;
    Roles buttons;
    B::StandardButton defaultButton, escapeButton;
  } rows[] = {
      {0x0, {{B::Ok, B::AcceptRole}}, B::Ok, B::Ok},
      {0x1, {{B::Ok, B::AcceptRole}, {B::Cancel, B::RejectRole}}, B::Ok, B::Cancel},
      {0x102,
       {{B::Abort, B::RejectRole}, {B::Retry, B::AcceptRole}, {B::Ignore, B::AcceptRole}},
       B::Retry,
       B::NoButton},
      {0x3,
       {{B::Yes, B::YesRole}, {B::No, B::NoRole}, {B::Cancel, B::RejectRole}},
       B::Yes,
       B::Cancel},
      {0x104, {{B::Yes, B::YesRole}, {B::No, B::NoRole}}, B::No, B::NoButton},
      {0x5, {{B::Retry, B::AcceptRole}, {B::Cancel, B::RejectRole}}, B::Retry, B::Cancel},
  };
  QtMessageBoxPresenter presenter;
  // What the box showed, read the Qt way; the box is then rejected.
  struct Seen {
    Roles buttons;
    B::StandardButton defaultButton = B::NoButton, escapeButton = B::NoButton;
    std::vector<std::pair<QString, B::ButtonRole>> custom;  // buttons without a standard one
  };
  auto look = [](Seen& seen) {
    whenBoxShows([&seen](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      for (QAbstractButton* b : box->buttons()) {
        if (box->standardButton(b) == B::NoButton) {
          seen.custom.emplace_back(b->text().remove('&'), box->buttonRole(b));
        } else {
          seen.buttons.emplace_back(box->standardButton(b), box->buttonRole(b));
        }
      }
      std::sort(seen.buttons.begin(), seen.buttons.end());
      seen.defaultButton = box->standardButton(box->defaultButton());
      seen.escapeButton = box->standardButton(box->escapeButton());
      box->reject();
    });
  };
  for (Row& row : rows) {
    Seen seen;
    look(seen);
    presenter.show(u"Text", u"Caption", row.style);
    std::sort(row.buttons.begin(), row.buttons.end());
    EXPECT_EQ(seen.buttons, row.buttons) << row.style;
    EXPECT_EQ(seen.defaultButton, row.defaultButton) << row.style;
    EXPECT_EQ(seen.escapeButton, row.escapeButton) << row.style;
  }
  // Try Again and Continue, which Qt has no standard buttons for, accept as Retry does.
  Seen seen;
  look(seen);
  presenter.show(u"Text", u"Caption", 0x6);
  EXPECT_EQ(seen.buttons, (Roles{{B::Cancel, B::RejectRole}}));
  EXPECT_EQ(seen.escapeButton, B::Cancel);
  std::sort(seen.custom.begin(), seen.custom.end());
  EXPECT_EQ(seen.custom, (std::vector<std::pair<QString, B::ButtonRole>>{
                             {"Continue", B::AcceptRole}, {"Try Again", B::AcceptRole}}));
}

// A box ended without a button, by reject() or through its close button, answers what
// cancelling means for its set, never Yes, Retry or OK that nobody chose; the Yes / No and Abort
// / Retry / Ignore boxes cannot be closed by their close button, as on Windows.
TEST(QtMessageBoxTest, ARejectedBoxAnswersWhatCancellingMeans) {
  const struct {
    unsigned style;
    int rejected;  // after reject()
    bool closes;   // the close button ends it
  } rows[] = {
      {0x0, 1, true},  {0x1, 2, true},    {0x002, 3, false}, {0x102, 4, false}, {0x3, 2, true},
      {0x4, 7, false}, {0x104, 7, false}, {0x5, 2, true},    {0x6, 2, true},    {0x101, 2, true},
  };
  QtMessageBoxPresenter presenter;
  for (const auto& row : rows) {
    whenBoxShows([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(presenter.show(u"Overwrite?", u"Save", row.style), row.rejected) << row.style;

    bool stillOpen = false;
    whenBoxShows([&](QWidget* modal) {
      modal->close();
      stillOpen = modal->isVisible();
      if (stillOpen) qobject_cast<QDialog*>(modal)->reject();
    });
    EXPECT_EQ(presenter.show(u"Overwrite?", u"Save", row.style), row.rejected) << row.style;
    EXPECT_EQ(stillOpen, !row.closes) << row.style;
  }
}

// A box without a caption is titled with the application's name, as the framework's boxes are.
TEST(QtMessageBoxTest, ABoxWithoutACaptionShowsTheApplicationsTitle) {
  const QString before = QGuiApplication::applicationDisplayName();
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Print Server"));
  QtMessageBoxPresenter presenter;
  QString title, autoTitle;
  whenBoxShows([&](QWidget* modal) {
    title = modal->windowTitle();
    qobject_cast<QMessageBox*>(modal)->buttons().first()->click();
  });
  presenter.show(u"Job sent", u"", 0);
  whenBoxShows([&](QWidget* modal) {
    autoTitle = modal->windowTitle();
    qobject_cast<QDialog*>(modal)->reject();
  });
  presenter.showAuto(60, u"Job sent", u"");
  QGuiApplication::setApplicationDisplayName(before);
  EXPECT_EQ(title, QStringLiteral("Print Server"));
  EXPECT_EQ(autoTitle, QStringLiteral("Print Server"));
}

TEST(QtMessageBoxTest, IconTextAndCaptionThroughZRMessageBox) {
  zr::ui::install();
  struct Row {
    unsigned style;
    QMessageBox::Icon icon;
  } rows[] = {{0x80000010u, QMessageBox::Critical},
              {0x20, QMessageBox::Question},
              {0x30, QMessageBox::Warning},
              {0x40, QMessageBox::Information},
              {0x00, QMessageBox::NoIcon}};
  for (const Row& row : rows) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text, title;
    whenBoxShows([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      icon = box->icon();
      text = box->text();
      title = box->windowTitle();
      box->buttons().first()->click();
    });
    ZRMessageBox(u"Cutter not found", u"Plot", row.style);
    EXPECT_EQ(icon, row.icon) << row.style;
    EXPECT_EQ(text, QStringLiteral("Cutter not found"));
    EXPECT_EQ(title, QStringLiteral("Plot"));
  }
  zr::ui::uninstall();
}

TEST(QtMessageBoxTest, AutoBoxClosesItselfWithCancel) {
  QtMessageBoxPresenter presenter;
  QString text, title;
  whenBoxShows([&](QWidget* modal) {
    title = modal->windowTitle();
    for (QLabel* label : modal->findChildren<QLabel*>()) text += label->text();
  });
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(presenter.showAuto(1, u"Job sent", u"Print server"), 2);
  EXPECT_GE(clock.elapsed(), 950);
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_EQ(text, QStringLiteral("Job sent"));
  EXPECT_EQ(title, QStringLiteral("Print server"));

  // The user may close it first with its OK button.
  whenBoxShows([](QWidget* modal) {
    for (QAbstractButton* b : modal->findChildren<QAbstractButton*>()) {
      if (b->text() == QStringLiteral("OK")) QTest::mouseClick(b, Qt::LeftButton);
    }
  });
  clock.restart();
  EXPECT_EQ(presenter.showAuto(60, u"Job sent", u""), 1);
  EXPECT_LT(clock.elapsed(), 30000);
}

TEST(QtMessageBoxThreadTest, BoxOfWorkerThreadIsShownOnGuiThread) {
  QtMessageBoxPresenter presenter;
  QThread* boxThread = nullptr;
  whenBoxShows([&](QWidget* modal) {
    boxThread = QThread::currentThread();
    QTest::mouseClick(buttonNamed(qobject_cast<QMessageBox*>(modal), "No"), Qt::LeftButton);
  });
  std::atomic<int> answer{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    answer = presenter.show(u"Continue?", u"Worker", 0x4);
    done = true;
  });
  // The GUI thread keeps its loop running while the worker waits for its answer.
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
  worker.join();
  EXPECT_EQ(answer.load(), 7);
  EXPECT_EQ(boxThread, QApplication::instance()->thread());
}

}  // namespace

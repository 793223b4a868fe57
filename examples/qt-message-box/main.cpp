// A Qt test of a host with windows: after zr::ui::install() the library's message boxes are
// QMessageBoxes, which the test answers as a user would. Run it without a display with
// QT_QPA_PLATFORM=offscreen.
#include <zrutil/ui/zrutil-ui.h>
#include <zrutil/zrutil.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Hands the message box to `answer` once it shows; the box's own event loop runs the timer.
void whenBoxShows(std::function<void(QMessageBox*)> answer) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    poll->stop();
    poll->deleteLater();
    answer(box);
  });
  poll->start();
}

// The box's button that reads `text` (its '&' mnemonic marker left out).
QAbstractButton* buttonNamed(QMessageBox* box, const QString& text) {
  for (QAbstractButton* button : box->buttons()) {
    if (button->text().remove('&') == text) return button;
  }
  return nullptr;
}

}  // namespace

class MessageBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { zr::ui::install(); }  // after the QApplication, on its thread
  void cleanupTestCase() { zr::ui::uninstall(); }

  // Yes / No with the question icon (0x24): clicking No answers 7, as on Windows.
  void clickingNoAnswersSeven() {
    QString text, caption;
    whenBoxShows([&](QMessageBox* box) {
      text = box->text();
      caption = box->windowTitle();
      QTest::mouseClick(buttonNamed(box, "No"), Qt::LeftButton);
    });
    QCOMPARE(ZRMessageBox(u"Overwrite job 12?", u"Print Server", 0x24), 7);
    QCOMPARE(text, QStringLiteral("Overwrite job 12?"));
    QCOMPARE(caption, QStringLiteral("Print Server"));
  }

  // OK / Cancel (0x1): Escape answers Cancel (2); Enter takes the default button, here the
  // second (0x100), Cancel too.
  void escapeAndEnterAnswerCancel() {
    whenBoxShows([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    QCOMPARE(ZRMessageBox(u"Send the job?", u"Print Server", 0x1), 2);
    whenBoxShows([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    QCOMPARE(ZRMessageBox(u"Send the job?", u"Print Server", 0x101), 2);
  }
};

QTEST_MAIN(MessageBoxTest)
#include "main.moc"

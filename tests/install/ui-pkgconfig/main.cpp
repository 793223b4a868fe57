// A host with windows as a build system other than CMake builds it, from pkg-config's flags: a
// library message box shown by the window layer, found among the application's widgets and
// answered by a click. Qt's metatype look-up (qobject_cast) works only when the host is
// compiled with the flags Qt needs; without them the box is never found and the host hangs.
#include <zrutil/ui/zrutil-ui.h>
#include <zrutil/zrutil.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  zr::ui::install();
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&poll] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    poll.stop();
    for (QAbstractButton* button : box->buttons()) {
      if (button->text().remove('&') == QStringLiteral("No")) button->click();
    }
  });
  poll.start();
  const int answer = ZRMessageBox(u"Overwrite job 12?", u"Print Server", 0x24);
  zr::ui::uninstall();
  std::printf("%s %s\n", ZRGetLibraryVersion(), answer == 7 ? "ok" : "FAILED");
  return answer == 7 ? 0 : 1;
}

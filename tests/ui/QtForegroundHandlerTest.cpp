// Bringing this process's main window forward through the installed seam: the unowned visible
// window is activated, also when asked from a worker thread; hidden and owned windows are
// passed over, and another process's id changes nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <thread>

#include "zrutil/host/UTMisc.h"
#include "zrutil/platform/seams/ForegroundWindow.h"
#include "zrutil/ui/UiInstall.h"

namespace {

TEST(QtForegroundHandlerTest, ActivatesTheUnownedVisibleWindowOfThisProcess) {
  zr::ui::install();
  QWidget hidden;  // an unowned window that is not shown is never chosen
  QWidget main;
  main.setWindowTitle("main");
  main.show();
  QDialog owned(&main);  // shown and active, but it has an owner
  owned.show();
  owned.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&owned));

  // Another process's window is out of reach: nothing changes.
  BringProcessToForeground(static_cast<unsigned long>(getpid()) + 1);
  QTest::qWait(50);
  EXPECT_EQ(QApplication::activeWindow(), &owned);

  // Asked from a worker thread: the work is handed to the GUI thread, which keeps running.
  std::atomic<bool> done{false};
  std::thread worker([&done] {
    BringProcessToForeground(static_cast<unsigned long>(getpid()));
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
  EXPECT_EQ(QApplication::activeWindow(), &main);
  EXPECT_FALSE(hidden.isVisible());

  zr::ui::uninstall();
  EXPECT_FALSE(zr::platform::ForegroundWindow::bringToForeground(getpid()))
      << "without the window layer there is nothing to bring forward";
}

}  // namespace

// The window layer's test program: a QApplication on Qt's offscreen platform (unless the
// environment names another), then the GoogleTest suites.
#include <gtest/gtest.h>

#include <QApplication>

#include "zrutil/geometry/AUnits.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  AUnits::initialize();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The desktop tests' main: the real widgets on the offscreen platform, with
// a home and XDG folders of their own (Qt's file dialog keeps its settings
// there), removed at the end.
#include "tests/support_home.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  velk::tests::IsolateHome();
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}

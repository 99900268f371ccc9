// The main of the velk-cli tests: a home of their own (the program looks
// for games there), and a core application for QProcess.
#include "tests/support_home.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  velk::tests::IsolateHome();
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

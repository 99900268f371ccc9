// The GUI tests' main: the real widgets on the offscreen platform unless a
// display platform was asked for.
#include "tests/support_home.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Qt's model checker reports a broken model contract as a warning of its
// own category: each one fails the running test.
QtMessageHandler previousHandler = nullptr;

void FailOnModelReports(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (context.category && std::strcmp(context.category, "qt.modeltest") == 0 &&
      type != QtDebugMsg && type != QtInfoMsg) {
    ADD_FAILURE() << "the list model broke Qt's model contract: " << text.toStdString();
  }
  if (previousHandler) previousHandler(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
  velk::tests::IsolateHome();
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  previousHandler = qInstallMessageHandler(FailOnModelReports);
  return RUN_ALL_TESTS();
}

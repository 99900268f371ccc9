// velk-bare-window: the floor for the program's start-up. A bare Qt program
// that builds the main window's controls from the same layout table, with
// their images and fonts, shows the window once, paints it and exits: no
// session, no data, no dialogs. velk-startup on a game with two empty lists
// is timed beside it.
#include "app/Layout.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QWidget>

#include <cstdio>

static void InitVelkResources() { Q_INIT_RESOURCE(velk); }

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VELK"));
  InitVelkResources();

  QWidget window;
  window.setWindowIcon(QIcon(QStringLiteral(":/velk/icon.png")));
  const velk::app::MainControls controls = velk::app::BuildWindow(&window, velk::app::MainViewLayout());
  window.show();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  std::printf("controls: %d\n", int(window.children().size()));
  return controls.StatusBar ? 0 : 1;
}

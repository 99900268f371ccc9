// VELK: manages the opponent cars of the game's line-up.
#include "app/MainView.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VELK"));

  velk::app::MainView view;
  // Start-up runs before the window is first shown and may end the program.
  if (!view.Form_Load()) return 0;
  view.show();
  return app.exec();
}

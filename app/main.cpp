// VELK: manages the opponent cars of the game's line-up.
#include "app/CommandLine.h"
#include "app/MainView.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include <cstdio>

int main(int argc, char* argv[]) {
  // --help and --version are answered before the application object exists,
  // so they need no display.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const velk::app::CommandLine line =
      velk::app::ParseCommandLine(arguments, QStringLiteral(VELK_VERSION));
  if (line.action != velk::app::CommandLine::Action::Run) {
    std::FILE* out = line.action == velk::app::CommandLine::Action::Print ? stdout : stderr;
    std::fputs(line.text.toLocal8Bit().constData(), out);
    return line.exitCode;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VELK"));
  QApplication::setApplicationVersion(QStringLiteral(VELK_VERSION));
  // Wayland desktops find the icon through the desktop entry of this name.
  QGuiApplication::setDesktopFileName(QStringLiteral(VELK_APP_ID));

  // Qt's own texts (the standard dialogs' buttons) follow the desktop's
  // language; VELK's own texts stay as they are.
  QTranslator qtTexts;
  if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&qtTexts);
  }

  velk::app::MainView view;
  // A program file named on the command line answers start-up's first
  // dialog, which is then not shown.
  if (line.gamePathGiven) view.PresetProgramFile(line.gamePath);
  // Start-up runs before the window is first shown and may end the program.
  if (!view.Form_Load()) return 0;
  view.show();
  return app.exec();
}

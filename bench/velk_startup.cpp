// velk-startup GAME_EXE: the program's start as a whole process, with the
// scripted dialog picking GAME_EXE: the application and the main window are
// made, Form_Load runs, the window is shown and painted (on the offscreen
// platform unless QT_QPA_PLATFORM names another), the counts are printed and
// the process exits. A bench tool, not part of the program: it times
// start-up with full lists beside start-up with empty ones.

#include "bench/StartUp.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const bool marks = argc == 3 && std::strcmp(argv[1], "--marks") == 0;
  if (argc != 2 && !marks) {
    std::fprintf(stderr, "usage: velk-startup [--marks] GAME_EXE\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VELK"));

  const auto counts = velk::bench::StartAndPaint(QString::fromLocal8Bit(argv[argc - 1]), marks);
  if (!counts) {
    std::fprintf(stderr, "velk-startup: start-up ended the program\n");
    return 1;
  }
  std::printf("installed: %d\navailable: %d\nmarks: %s\n", counts->installed, counts->available,
              counts->marks ? "looked" : "not yet");
  return 0;
}

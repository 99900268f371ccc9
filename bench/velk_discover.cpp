// velk-discover [--skip] HOME GAME_EXE: the program's start-up as a whole
// process (as velk-startup: the scripted dialog picks GAME_EXE, the window
// is made, loaded, shown and painted) after the search for the game under
// HOME that start-up makes first; --skip leaves the search out, so that the
// two can be timed side by side.
//
// velk-discover --make-home DIR: writes the made-up home of
// DiscoveryHome.h into DIR (HOME is then DIR/home).
#include "bench/DiscoveryHome.h"

#include "bench/StartUp.h"
#include "discovery/GameDiscovery.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--make-home") == 0) {
    if (!velk::bench::WriteDiscoveryHome(QString::fromLocal8Bit(argv[2]))) {
      std::fprintf(stderr, "velk-discover: could not write the home in %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  const bool skip = argc == 4 && std::strcmp(argv[1], "--skip") == 0;
  if (argc != 3 && !skip) {
    std::fprintf(stderr,
                 "usage: velk-discover [--skip] HOME GAME_EXE\n"
                 "       velk-discover --make-home DIR\n");
    return 2;
  }
  const QString home = QString::fromLocal8Bit(argv[skip ? 2 : 1]);
  const QString exe = QString::fromLocal8Bit(argv[skip ? 3 : 2]);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  int found = -1;
  if (!skip) {
    const velk::host::Discovery discovery =
        velk::host::FindGames(home, QProcessEnvironment::systemEnvironment());
    found = int(discovery.games.size());
  }
  const auto counts = velk::bench::StartAndPaint(exe);
  if (!counts) {
    std::fprintf(stderr, "velk-discover: start-up ended the program\n");
    return 1;
  }
  std::printf("games found: %d\ninstalled: %d\n", found, counts->installed);
  return 0;
}

// velk-kill-driver: one command of the game session as a process of its
// own, for the tests that kill it at random moments and check what a
// following start finds on disk. No window and no questions.
//
//   velk-kill-driver export GAME_DIR        drops the first car of each list, then Export
//   velk-kill-driver delete GAME_DIR        drops the first Available car, then writes its file
//   velk-kill-driver import GAME_DIR FILE   imports the cars of a game data file
//   velk-kill-driver start GAME_DIR         start-up's steps: finishes a write a killed
//                                           run left half done, removes its temporary
//                                           files and loads both lists
//
// Before the command's own steps it prints "go" on a line of its own, so that
// a test can time its kill from there. Exits 0 when the command was done, 1 when a step failed (said on stderr),
// 2 on wrong arguments.
#include "session/Game.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

int Fail(const QString& what) {
  std::fprintf(stderr, "velk-kill-driver: %s\n", qPrintable(what));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: velk-kill-driver export|delete|import|start GAME_DIR [FILE]\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  const char* command = argv[1];
  QString dir = QString::fromLocal8Bit(argv[2]);
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');

  velk::Game game;
  if (!game.SetProgramFile(dir + QStringLiteral("carma2.exe"))) return Fail("no game");
  if (velk::CommandResult failure = game.FinishInterruptedWrites()) {
    return Fail(failure->error.message());
  }
  game.RemoveStaleTemporaryFiles();
  for (const velk::ListLoad& load : {game.LoadInstalled(), game.LoadAvailable()}) {
    if (load.report.error) return Fail(load.report.error->message());
  }

  if (std::strcmp(command, "start") == 0) return 0;
  // The lists are loaded: the command's own steps begin now.
  std::fputs("go\n", stdout);
  std::fflush(stdout);
  if (std::strcmp(command, "export") == 0) {
    game.RemoveCar(velk::Side::Installed, 0);
    game.RemoveCar(velk::Side::Available, 0);
    const velk::ExportReport report = game.Export();
    return report.failure ? Fail(report.failure->error.message()) : 0;
  }
  if (std::strcmp(command, "delete") == 0) {
    game.RemoveCar(velk::Side::Available, 0);
    const velk::CommandResult failure = game.UpdateAvailableFile();
    return failure ? Fail(failure->error.message()) : 0;
  }
  if (std::strcmp(command, "import") == 0 && argc == 4) {
    const velk::ImportReport report = game.ImportDataFile(QString::fromLocal8Bit(argv[3]));
    if (report.error) return Fail(report.error->message());
    if (report.carFilesFailed > 0) return Fail(report.firstCarFileError->message());
    return 0;
  }
  std::fprintf(stderr, "velk-kill-driver: unknown command %s\n", command);
  return 2;
}

// velk-kill-driver: one command of the game session as a process of its
// own, for the tests that kill it at random moments and check what a
// following start finds on disk. No window and no questions.
//
//   velk-kill-driver export GAME_DIR        drops the first car of each list, then Export,
//                                           keeping the saved games in step
//   velk-kill-driver export-paced GAME_DIR  the same, printing "renamed NAME" on a line of
//                                           its own after each file the commit puts in
//                                           place and pausing there, so that a test can
//                                           kill it between two renames
//   velk-kill-driver delete GAME_DIR        drops the first Available car, then writes its file
//   velk-kill-driver import GAME_DIR FILE   imports the cars of a game data file
//   velk-kill-driver start GAME_DIR         start-up's steps: finishes a write a killed
//                                           run left half done, removes its temporary
//                                           files and loads both lists
//
// Before the command's own steps it prints "go" on a line of its own, so that
// a test can time its kill from there. Exits 0 when the command was done, 1 when a step failed (said on stderr),
// 2 on wrong arguments.
#include "files/FileSystem.h"
#include "session/Game.h"
#include "session/ListCommit.h"

#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

using velk::host::RealFileSystem;

// The machine's file system, with a pause after each rename that puts a
// file of the commit in place, told on standard output.
class PacedRenames final : public velk::host::FileSystem {
 public:
  int Open(const QString& file, const char* path, int flags, mode_t mode, int* fd,
           QString* reason) override {
    return RealFileSystem().Open(file, path, flags, mode, fd, reason);
  }
  int Read(const QString& file, int fd, char* buffer, size_t size, size_t* got,
           QString* reason) override {
    return RealFileSystem().Read(file, fd, buffer, size, got, reason);
  }
  int Write(const QString& file, int fd, const char* data, size_t size, QString* reason) override {
    return RealFileSystem().Write(file, fd, data, size, reason);
  }
  int Sync(const QString& file, int fd, QString* reason) override {
    return RealFileSystem().Sync(file, fd, reason);
  }
  int SyncDirectory(const QString& file, const char* dir, QString* reason) override {
    return RealFileSystem().SyncDirectory(file, dir, reason);
  }
  int Copy(const QString& source, int from, const QString& file, int to, QString* reason) override {
    return RealFileSystem().Copy(source, from, file, to, reason);
  }
  int Replace(const QString& file, const char* temp, const char* target,
              QString* reason) override {
    return RealFileSystem().Replace(file, temp, target, reason);
  }
  int Rename(const QString& file, const char* from, const char* to, QString* reason) override {
    const int error = RealFileSystem().Rename(file, from, to, reason);
    const QString name = QString::fromLocal8Bit(to).section(QLatin1Char('/'), -1);
    if (error == 0 && velk::IsCommitTargetName(name)) {
      std::printf("renamed %s\n", qPrintable(name));
      std::fflush(stdout);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return error;
  }
  int RenameNoReplace(const QString& file, const char* from, const char* to,
                      QString* reason) override {
    return RealFileSystem().RenameNoReplace(file, from, to, reason);
  }
  int Link(const QString& file, const char* from, const char* to, QString* reason) override {
    return RealFileSystem().Link(file, from, to, reason);
  }
  int Unlink(const QString& file, const char* path, QString* reason) override {
    return RealFileSystem().Unlink(file, path, reason);
  }
};

int Fail(const QString& what) {
  std::fprintf(stderr, "velk-kill-driver: %s\n", qPrintable(what));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: velk-kill-driver export|export-paced|delete|import|start GAME_DIR "
                 "[FILE]\n");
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
  static PacedRenames paced;
  if (std::strcmp(command, "export-paced") == 0) {
    velk::host::UseFileSystem(&paced);
    command = "export";
  }
  if (std::strcmp(command, "export") == 0) {
    game.RemoveCar(velk::Side::Installed, 0);
    game.RemoveCar(velk::Side::Available, 0);
    const velk::ExportReport report = game.Export(velk::SavesWrite::KeepInStep());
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

// velk-addon-kill-driver: an install or an uninstall of an add-on as a
// process of its own, for the test that kills it at random moments and
// checks what a following start finds on disk. No window and no questions.
//
//   velk-addon-kill-driver install GAME_DIR ARCHIVE   plans and installs the add-on,
//                                                     replacing what differs
//   velk-addon-kill-driver uninstall GAME_DIR         uninstalls the first recorded install
//   velk-addon-kill-driver unpack GAME_DIR            unpacks the game's DATA.TWT into data/
//   velk-addon-kill-driver start GAME_DIR             start-up's steps: the lists' interrupted
//                                                     write, then the install's, then the
//                                                     stale temporary files
//
// Each command first takes the game's lock and does start-up's steps; before
// its own steps it prints "go" on a line of its own, so that a test can time
// its kill from there; an install prints "streamed" too, when every file is
// written beside its place and the renames are about to begin (an unpack
// too). Exits 0 when the command was done, 1 when a step
// failed (said on stderr), 2 on wrong arguments.
#include "session/AddonInstall.h"
#include "session/AddonPlan.h"
#include "session/DataUnpack.h"
#include "session/Game.h"
#include "session/InstallRecord.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

int Fail(const QString& what) {
  std::fprintf(stderr, "velk-addon-kill-driver: %s\n", qPrintable(what));
  return 1;
}

void Go() {
  std::fputs("go\n", stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: velk-addon-kill-driver install|uninstall|unpack|start GAME_DIR [ARCHIVE]\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  const char* command = argv[1];
  QString dir = QString::fromLocal8Bit(argv[2]);
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');

  velk::Game game;
  if (!game.SetProgramFile(dir + QStringLiteral("carma2.exe"))) return Fail("no game");
  if (auto error = game.Lock()) return Fail(error->message());
  if (velk::CommandResult failure = game.FinishInterruptedWrites()) {
    return Fail(failure->error.message());
  }
  const velk::InstallRecovery recovery = velk::FinishInterruptedInstall(game.GameDir());
  if (recovery.error) return Fail(recovery.error->message());
  if (!recovery.refusal.isEmpty()) return Fail(recovery.refusal);
  game.RemoveStaleTemporaryFiles();

  if (std::strcmp(command, "start") == 0) return 0;
  if (std::strcmp(command, "install") == 0 && argc == 4) {
    const velk::AddonPlan plan = velk::PlanAddon(QString::fromLocal8Bit(argv[3]), game.GameDir());
    if (!plan.CanInstall()) return Fail("the add-on cannot be installed");
    Go();
    bool told = false;
    const velk::AddonInstallReport report = velk::InstallAddon(
        plan, velk::ConflictAnswer::Replace, [&](int64_t done, int64_t total) {
          if (told || done < total) return;
          told = true;
          std::fputs("streamed\n", stdout);
          std::fflush(stdout);
        });
    return report.installed() ? 0 : Fail(report.error ? report.error->message() : "stopped");
  }
  if (std::strcmp(command, "unpack") == 0) {
    Go();
    bool told = false;
    const velk::DataUnpackReport report =
        velk::UnpackDataArchive(game.GameDir(), [&](int64_t done, int64_t total) {
          if (told || done < total) return;
          told = true;
          std::fputs("streamed\n", stdout);
          std::fflush(stdout);
        });
    return report.unpacked() ? 0 : Fail(report.Problem());
  }
  if (std::strcmp(command, "uninstall") == 0) {
    std::vector<velk::InstallRecord> records;
    if (auto error = velk::InstallRecords(game.GameDir()).List(records)) {
      return Fail(error->message());
    }
    if (records.empty()) return Fail("no install is recorded");
    Go();
    const velk::UninstallReport report = velk::UninstallAddon(game.GameDir(), records[0].id);
    return report.error ? Fail(report.error->message()) : 0;
  }
  std::fprintf(stderr, "velk-addon-kill-driver: unknown command %s\n", command);
  return 2;
}

// velk-import [--keep] GAME_DIR ARCHIVE PARENT: the import of a game data
// file as a whole process. A fresh game directory PARENT/velk-import-XXXXXX
// is made with copies of GAME_DIR's carma2.exe, data/opponent.txt and
// data/available.txt; a game session opens it as velk-cli does
// (session/GameStartUp.h: the interrupted writes finished, stale temporary
// files removed, case twins looked for, both lists loaded), imports ARCHIVE (every new car
// joins the Available list and gets its car file in data/), prints the
// counts and removes the directory (--keep: leaves it and prints its path).
// A bench tool, not part of the program: it times the import beside
// plain-car-files, a plain C loop that writes the same car files.
#include "bench/fresh_dir.h"
#include "session/Game.h"
#include "session/GameStartUp.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {

bool Copy(const QString& from, const QString& to) {
  if (QFile::copy(from, to)) return true;
  std::fprintf(stderr, "velk-import: cannot copy %s to %s\n", qPrintable(from), qPrintable(to));
  return false;
}

// Start-up's notices, on standard error.
class Notices : public velk::StartUpListener {
 public:
  void Notice(const QString& text) override {
    std::fprintf(stderr, "velk-import: %s\n", qPrintable(text));
  }
};

int Run(const QString& gameDir, const QString& archive, const QString& root) {
  if (!Copy(gameDir + QStringLiteral("/carma2.exe"), root + QStringLiteral("/carma2.exe")) ||
      ::mkdir(QFile::encodeName(root + QStringLiteral("/data")).constData(), 0777) != 0 ||
      !Copy(gameDir + QStringLiteral("/data/opponent.txt"), root + QStringLiteral("/data/opponent.txt")) ||
      !Copy(gameDir + QStringLiteral("/data/available.txt"), root + QStringLiteral("/data/available.txt"))) {
    return 1;
  }

  // Start-up as velk-cli opens a game for a command that writes: the lock
  // held for the run, no question asked.
  velk::Game game;
  Notices notices;
  const velk::StartUpOutcome opened =
      velk::OpenGame(game, root + QStringLiteral("/carma2.exe"),
                     velk::StartUpOptions::CommandLine(true, true), notices);
  if (!opened.opened) {
    std::fprintf(stderr, "velk-import: %s\n", qPrintable(opened.endText));
    return 1;
  }

  const velk::ImportReport report = game.ImportDataFile(archive);
  if (report.error) std::fprintf(stderr, "velk-import: %s\n", qPrintable(report.error->message()));
  if (report.outcome != velk::ImportOutcome::Scanned) return 1;
  std::printf("new cars: %d\nduplicates: %d\n", report.added, report.duplicates);
  if (report.carFilesFailed) {
    std::printf("car files failed: %d (first: %s)\n", report.carFilesFailed,
                qPrintable(report.firstCarFileError->message()));
  }
  return report.error || report.carFilesFailed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool keep = argc > 1 && std::strcmp(argv[1], "--keep") == 0;
  if (argc != 4 + int(keep)) {
    std::fprintf(stderr, "usage: velk-import [--keep] GAME_DIR ARCHIVE PARENT\n");
    return 2;
  }
  char** args = argv + 1 + int(keep);
  char root[4096];
  if (MakeFreshDir(args[2], "velk-import", root, sizeof root) != 0) {
    std::fprintf(stderr, "velk-import: cannot make a directory in %s: %s\n", args[2],
                 std::strerror(errno));
    return 1;
  }
  const int status = Run(QString::fromLocal8Bit(args[0]), QString::fromLocal8Bit(args[1]),
                         QString::fromLocal8Bit(root));
  if (keep) {
    std::printf("kept: %s\n", root);
  } else if (RemoveTree(root) != 0) {
    std::fprintf(stderr, "velk-import: cannot remove %s: %s\n", root, std::strerror(errno));
    return 1;
  }
  return status;
}

// Running the real velk-cli as a process on a temporary game, and the game
// session in-process on a twin of that game for what the window writes.
#pragma once

#include "session/Game.h"
#include "tests/support_cars.h"
#include "tests/support_core.h"
#include "tests/support_gamedir.h"

#include <QProcess>
#include <QStringList>

#include <map>
#include <string>

#ifndef VELK_CLI_PATH
#error "VELK_CLI_PATH must name the velk-cli binary"
#endif

namespace velk::tests {

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs velk-cli with arguments in the test's environment (its own HOME and
// XDG directories) and waits for it.
inline CliRun RunCli(const QStringList& arguments, int timeoutMs = 120000) {
  QProcess process;
  process.setProgram(QStringLiteral(VELK_CLI_PATH));
  process.setArguments(arguments);
  process.start();
  CliRun run;
  if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
    process.kill();
    process.waitForFinished();
    run.err = "velk-cli did not finish";
    return run;
  }
  run.status = process.exitCode();
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

// Every file under a game directory with its bytes (TempDir::files).
using Snapshot = std::map<QString, std::string>;

// A game: "carma2.exe", its data directory and the list files given
// (nullptr: no available.txt).
struct CliGame {
  CliGame(const std::string& opponents, const std::string* available) {
    dir.write(QStringLiteral("carma2.exe"), "MZ");
    GiveCarsTheirFiles(dir.root(), kInventedFileNames);
    dir.write(QStringLiteral("data/opponent.txt"), opponents);
    if (available) dir.write(QStringLiteral("data/available.txt"), *available);
  }
  QString game() const { return dir.path(QStringLiteral("carma2.exe")); }
  // velk-cli --game <this game> arguments...
  CliRun Run(const QStringList& arguments) const {
    return RunCli(QStringList{QStringLiteral("--game"), game()} + arguments);
  }
  std::string file(const char* relative) const { return dir.read(QString::fromLatin1(relative)); }

  TempDir dir;
};

// The same game files in a second directory, loaded by the session as the
// window's start-up loads them; the test changes it and calls Export or
// WriteLists, then compares the files.
struct SessionTwin {
  explicit SessionTwin(const CliGame& original) {
    for (const auto& [name, bytes] : original.dir.files()) dir.write(name, bytes);
    game.SetProgramFile(dir.path(QStringLiteral("carma2.exe")));
    game.LoadInstalled();
    game.LoadAvailable();
  }
  std::string file(const char* relative) const { return dir.read(QString::fromLatin1(relative)); }

  TempDir dir;
  Game game;
};

}  // namespace velk::tests

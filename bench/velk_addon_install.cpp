// velk-addon-install ARCHIVE PARENT: the install of an add-on as a whole
// process, into a fresh game directory PARENT/velk-addon-XXXXXX (the
// program, an empty line-up, data/cars/). A game session opens it as
// velk-cli does (session/GameStartUp.h), the interrupted installs are
// finished, the archive is planned and installed (every file flushed and
// renamed into place under the journal), the counts are printed, and the
// directory and the install's record are removed.
//
// velk-addon-install --make-tree DIR FILES BYTES: writes the add-on's files
// into DIR, to be packed by bsdtar: a car folder of FILES files of BYTES
// bytes each (bytes that deflate packs about 2.6 to 1), the car's picture and
// its ".C2C".
//
// A bench tool, not part of the program: bench/addon_install.sh times it
// beside bsdtar -x of the same archive followed by a flush of each file.
#include "bench/fresh_dir.h"
#include "session/AddonInstall.h"
#include "session/AddonPlan.h"
#include "session/Game.h"
#include "session/GameStartUp.h"
#include "session/InstallRecord.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool WriteFile(const QString& path, const std::string& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly) && f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size())) {
    return true;
  }
  std::fprintf(stderr, "velk-addon-install: cannot write %s\n", qPrintable(path));
  return false;
}

// Bytes of a made-up binary file: runs of a few repeated bytes between
// random ones, so that deflate packs them about 2.6 to 1.
std::string Bytes(uint32_t seed, size_t size) {
  std::string bytes;
  bytes.reserve(size);
  uint32_t x = seed * 2654435761u + 1;
  while (bytes.size() < size) {
    x = x * 1103515245u + 12345u;
    const char c = char(x >> 24);
    bytes.append((x >> 8) % 4 == 0 ? size_t((x >> 12) % 24) + 1 : 1, c);
  }
  bytes.resize(size);
  return bytes;
}

int MakeTree(const QString& dir, int files, size_t size) {
  const QString car = dir + QStringLiteral("/Bench Car/data/cars/BENCH1");
  const QString pictures = dir + QStringLiteral("/Bench Car/data/intrface/carimage/BENCH1CI");
  if (!QDir().mkpath(car) || !QDir().mkpath(pictures)) return 1;
  bool ok = WriteFile(car + QStringLiteral("/BENCH1.TXT"), "VERSION 1\r\nBENCH1.TXT\r\n");
  for (int i = 1; ok && i < files; ++i) {
    ok = WriteFile(car + QStringLiteral("/PART%1.DAT").arg(i, 4, 10, QLatin1Char('0')),
                   Bytes(uint32_t(i), size));
  }
  ok = ok && WriteFile(pictures + QStringLiteral("/BENCH1A.TIF"), Bytes(0, 20000));
  ok = ok && WriteFile(dir + QStringLiteral("/Bench Car/Bench Car.C2C"),
                       "// OPPONENT \r\nBench Driver\r\nBENCH.\r\nBench Car\r\n3\r\n50000\r\n"
                       "all\r\nBENCH1.TXT\r\n200 km/h\r\n1000 kg\r\n4 s\r\nA bench car.\r\n");
  return ok ? 0 : 1;
}

class Notices : public velk::StartUpListener {
 public:
  void Notice(const QString& text) override {
    std::fprintf(stderr, "velk-addon-install: %s\n", qPrintable(text));
  }
};

int Install(const QString& archive, const QString& root) {
  if (!WriteFile(root + QStringLiteral("/carma2.exe"), "MZ") ||
      !QDir().mkpath(root + QStringLiteral("/data/cars")) ||
      !WriteFile(root + QStringLiteral("/data/opponent.txt"), "0\r\nEND\r\n")) {
    return 1;
  }
  velk::Game game;
  Notices notices;
  const velk::StartUpOutcome opened =
      velk::OpenGame(game, root + QStringLiteral("/carma2.exe"),
                     velk::StartUpOptions::CommandLine(true, true), notices);
  if (!opened.opened) {
    std::fprintf(stderr, "velk-addon-install: %s\n", qPrintable(opened.endText));
    return 1;
  }
  const velk::InstallRecovery recovery = velk::FinishInterruptedInstall(game.GameDir());
  if (recovery.error) std::fprintf(stderr, "velk-addon-install: %s\n", qPrintable(recovery.error->message()));
  const velk::AddonPlan plan = velk::PlanAddon(archive, game.GameDir());
  if (!plan.CanInstall()) {
    std::fprintf(stderr, "velk-addon-install: the add-on cannot be installed\n");
    return 1;
  }
  const velk::AddonInstallReport report = velk::InstallAddon(plan, velk::ConflictAnswer::Keep);
  if (!report.installed()) {
    std::fprintf(stderr, "velk-addon-install: %s\n",
                 report.error ? qPrintable(report.error->message()) : "stopped");
    return 1;
  }
  std::printf("files written: %lld\n", static_cast<long long>(report.written.size()));
  QDir(velk::InstallRecords(game.GameDir()).folder()).removeRecursively();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--make-tree") == 0) {
    return MakeTree(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
                    size_t(std::atoll(argv[4])));
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: velk-addon-install ARCHIVE PARENT\n"
                         "       velk-addon-install --make-tree DIR FILES BYTES\n");
    return 2;
  }
  char root[4096];
  if (MakeFreshDir(argv[2], "velk-addon", root, sizeof root) != 0) {
    std::fprintf(stderr, "velk-addon-install: cannot make a directory in %s: %s\n", argv[2],
                 std::strerror(errno));
    return 1;
  }
  const int status = Install(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(root));
  if (RemoveTree(root) != 0) {
    std::fprintf(stderr, "velk-addon-install: cannot remove %s: %s\n", root, std::strerror(errno));
    return 1;
  }
  return status;
}

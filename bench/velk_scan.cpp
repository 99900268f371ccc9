// velk-scan ARCHIVE [INSTALLED_LIST [AVAILABLE_LIST]]: loads the lists (as
// start-up loads "data\opponent.txt" and "data\available.txt"), scans
// ARCHIVE for opponent blocks as the import command does, with car files
// written into a temporary game directory that is removed afterwards, prints
// the counts and exits. A bench tool, not part of the program: it lets the
// import be timed as a whole process beside other line-scanning tools.
#include "cars/CarRecord.h"
#include "cars/CarStore.h"
#include "session/ImportScan.h"
#include "cars/OpponentListFile.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Counts the car-file events the window would report with a message.
class Counter : public velk::ImportListener {
 public:
  void CarFileExists(const velk::CarRecord&, const QString&) override { ++exists; }
  void CarFileNameRefused(const velk::CarRecord&) override { ++refused; }
  void CarFileFailed(const velk::CarRecord&, const velk::host::FileError& error) override {
    if (failed++ == 0) std::fprintf(stderr, "velk-scan: %s\n", qPrintable(error.message()));
  }
  int exists = 0;
  int refused = 0;
  int failed = 0;
};

bool Load(const char* path, velk::CarStore& store, velk::ListVariant variant) {
  const velk::ListReadReport report =
      velk::ReadOpponentList(QString::fromLocal8Bit(path), store, variant);
  if (report.error) {
    std::fprintf(stderr, "velk-scan: %s\n", qPrintable(report.error->message()));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: velk-scan ARCHIVE [INSTALLED_LIST [AVAILABLE_LIST]]\n");
    return 2;
  }
  velk::CarStore installed;
  velk::CarStore available;
  velk::CarRecord importRecord;
  if (argc > 2 && !Load(argv[2], installed, velk::ListVariant::Installed)) return 1;
  if (argc > 3 && !Load(argv[3], available, velk::ListVariant::Available)) return 1;

  // The game directory the car files go to: GameDir + "data\".
  QTemporaryDir game;
  if (!game.isValid() || !QDir(game.path()).mkdir(QStringLiteral("data"))) {
    std::fprintf(stderr, "velk-scan: cannot make a temporary game directory\n");
    return 1;
  }
  const QString gameDir = game.path() + QLatin1Char('/');

  Counter counter;
  const velk::ImportReport report =
      velk::ImportFromDataFile(QString::fromLocal8Bit(argv[1]), gameDir,
                               velk::ImportStores{installed, available, importRecord}, counter);
  if (report.error) {
    std::fprintf(stderr, "velk-scan: %s\n", qPrintable(report.error->message()));
  }
  if (report.outcome != velk::ImportOutcome::Scanned) {
    if (report.outcome == velk::ImportOutcome::NotValid) std::printf("Not a valid file!\n");
    return 1;
  }
  std::printf("new cars: %d\nduplicates: %d\n", report.added, report.duplicates);
  if (report.didNotFit) std::printf("did not fit: %d\n", report.didNotFit);
  if (report.tooLong) std::printf("field line too long: %d\n", report.tooLong);
  if (report.cutShort) std::printf("last block cut short\n");
  if (counter.exists) std::printf("car file existed: %d\n", counter.exists);
  if (counter.refused) std::printf("no car file (name): %d\n", counter.refused);
  if (counter.failed) std::printf("car file failed: %d\n", counter.failed);
  return report.error || counter.failed ? 1 : 0;
}

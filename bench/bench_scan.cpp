// The import scan of the synthetic 128 MiB archive (4000 opponent blocks
// among binary bytes):
//   BM_ScanNewCars      into empty stores: 4000 new cars, 4000 car files
//                       written into a fresh temporary game directory;
//   BM_ScanDuplicates   into stores that hold all 4000 already, 2000 in each
//                       list (Arg 4000) or each list full at 4097 cars with
//                       2097 others (Arg 8194): every block a duplicate and
//                       no car file written.
#include "bench/BenchData.h"

#include "cars/CarStore.h"
#include "session/ImportScan.h"
#include "cars/OpponentListFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace velk::bench {
namespace {

constexpr int kArchiveCars = 4000;

int64_t ArchiveBytes() { return QFileInfo(DataPath("archive.twt")).size(); }

void BM_ScanNewCars(benchmark::State& state) {
  const QString archive = DataPath("archive.twt");
  ImportListener listener;
  for (auto _ : state) {
    state.PauseTiming();
    auto game = std::make_unique<QTemporaryDir>();
    QDir(game->path()).mkdir(QStringLiteral("data"));
    auto installed = std::make_unique<CarStore>();
    auto available = std::make_unique<CarStore>();
    CarRecord record;
    const QString gameDir = game->path() + QLatin1Char('/');
    state.ResumeTiming();

    const ImportReport report = ImportFromDataFile(
        archive, gameDir, ImportStores{*installed, *available, record}, listener);

    state.PauseTiming();
    const bool ok = report.outcome == ImportOutcome::Scanned && report.added == kArchiveCars &&
                    report.duplicates == 0 &&
                    QDir(game->path() + QStringLiteral("/data")).entryList(QDir::Files).size() ==
                        kArchiveCars;
    game.reset();
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("the scan did not add 4000 cars with their car files");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * ArchiveBytes());
}
BENCHMARK(BM_ScanNewCars)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanDuplicates(benchmark::State& state) {
  const bool full = state.range(0) > kArchiveCars;
  CarStore installed;
  CarStore available;
  CarRecord record;
  ReadOpponentList(DataPath(full ? "lists/full-installed.txt" : "lists/dup-installed.txt"),
                   installed, ListVariant::Installed);
  ReadOpponentList(DataPath(full ? "lists/full-available.txt" : "lists/dup-available.txt"),
                   available, ListVariant::Available);
  if (installed.count() + available.count() != state.range(0)) {
    state.SkipWithError("the lists did not load");
    return;
  }
  // Car files would go here; none may be written.
  QTemporaryDir game;
  QDir(game.path()).mkdir(QStringLiteral("data"));
  const QString gameDir = game.path() + QLatin1Char('/');
  const QString archive = DataPath("archive.twt");
  ImportListener listener;
  for (auto _ : state) {
    const ImportReport report = ImportFromDataFile(
        archive, gameDir, ImportStores{installed, available, record}, listener);
    if (report.outcome != ImportOutcome::Scanned || report.added != 0 ||
        report.duplicates != kArchiveCars) {
      state.SkipWithError("the scan did not find 4000 duplicates");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * ArchiveBytes());
  state.SetLabel(full ? "stores of 8194 cars" : "stores of the archive's 4000 cars");
}
BENCHMARK(BM_ScanDuplicates)->Arg(4000)->Arg(8194)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velk::bench

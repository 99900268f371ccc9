// Keeping both full lists (4097 cars each) in the game's history, as every
// write of the lists does first: when the lists are as a group already
// holds them (each kept file found in place and checked against the bytes),
// and when the game's list is new each time (its kept file written, the
// manifest rewritten, the group dropped past the newest 50 removed).
#include "bench/BenchData.h"

#include "session/ListHistory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace velk::bench {
namespace {

// A game whose two lists are the full lists of the benchmark data, with
// its history in a data home of its own.
struct HistoryGame {
  HistoryGame() : savedDataHome(qgetenv("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data-home")).toLocal8Bit());
    QDir().mkpath(dir.path() + QStringLiteral("/game/data"));
    installed = dir.path() + QStringLiteral("/game/data/opponent.txt");
    available = dir.path() + QStringLiteral("/game/data/available.txt");
    ok = QFile::copy(DataPath("lists/full-installed.txt"), installed) &&
         QFile::copy(DataPath("lists/full-available.txt"), available);
  }
  ~HistoryGame() { qputenv("XDG_DATA_HOME", savedDataHome); }

  QByteArray savedDataHome;
  QTemporaryDir dir;
  QString installed;
  QString available;
  bool ok = false;
};

void BM_KeepUnchangedLists(benchmark::State& state) {
  HistoryGame game;
  if (!game.ok) {
    state.SkipWithError("the full lists of the benchmark data are missing");
    return;
  }
  const ListHistory history(game.dir.path() + QStringLiteral("/game"));
  for (auto _ : state) {
    const HistoryKeep kept = history.Keep(game.installed, game.available, HistoryLists{true, true});
    if (kept.error) {
      state.SkipWithError(qPrintable(kept.error->message()));
      break;
    }
  }
}
BENCHMARK(BM_KeepUnchangedLists)->Unit(benchmark::kMillisecond);

void BM_KeepANewGamesList(benchmark::State& state) {
  HistoryGame game;
  if (!game.ok) {
    state.SkipWithError("the full lists of the benchmark data are missing");
    return;
  }
  const ListHistory history(game.dir.path() + QStringLiteral("/game"));
  QFile list(game.installed);
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Another version of the game's list: a comment line of its own at the end.
    if (!list.open(QIODevice::Append)) {
      state.SkipWithError("the game's list cannot be changed");
      break;
    }
    list.write("// " + QByteArray::number(++n) + "\r\n");
    list.close();
    state.ResumeTiming();
    const HistoryKeep kept = history.Keep(game.installed, game.available, HistoryLists{true, false});
    if (kept.error) {
      state.SkipWithError(qPrintable(kept.error->message()));
      break;
    }
  }
}
BENCHMARK(BM_KeepANewGamesList)->Unit(benchmark::kMillisecond)->Iterations(120);

}  // namespace
}  // namespace velk::bench

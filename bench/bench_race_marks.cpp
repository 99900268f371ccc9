// Whether the game can race the cars, on the game of two full lists whose
// 8,194 cars each have a folder data/cars/B/ or a pack data/cars/B.TWT
// (game-full of the bench data):
//   BM_MarksFirstLook      the marks of both lists of a window just started:
//                          the session's index reads data/cars/, every
//                          folder, every pack's table and every car file's
//                          name line (what follows the first paint);
//   BM_MarksAgain          the same window's marks again, as after a move or
//                          an import: every folder, pack and car file stamped;
//   BM_ExportCheck         what the Export box checks before it asks, through
//                          the session's index after the marks: the new list
//                          read as the game reads it, the races, DATA.TWT and
//                          each installed car's files;
//   BM_ExportCheckOwnIndex the same through an index of its own, as velk-cli
//                          move checks;
//   BM_ExportCheckCarsPart the part of BM_ExportCheck that looks at the
//                          archive and the cars' files, alone.
#include "bench/BenchData.h"

#include "app/MainView.h"
#include "cars/OpponentListFile.h"
#include "game/CarFiles.h"
#include "game/CarFilesCheck.h"
#include "game/ListChecks.h"
#include "tests/support_dialogs.h"
#include "tests/support_probe.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace velk::bench {
namespace {

// A window started on game-full, its lists filled, no mark looked at yet.
std::unique_ptr<app::MainView> StartedWindow() {
  velk::tests::ScriptPath(DataPath("game-full/carma2.exe"));
  auto view = std::make_unique<app::MainView>();
  if (!view->Form_Load()) return nullptr;
  return view;
}

// No car is marked: every car of game-full has its files.
bool NoneMarked(const app::MainView& view) {
  for (const Side side : {Side::Installed, Side::Available}) {
    const app::MainViewProbe probe = app::Probe(view);
    if (!probe.MarksLooked(side) || probe.Store(side).count() != CarStore::kCapacity) return false;
    for (int row = 0; row < probe.Store(side).count(); ++row) {
      if (!probe.Mark(side, row).isEmpty()) return false;
    }
  }
  return true;
}

void BM_MarksFirstLook(benchmark::State& state) {
  velk::tests::ScriptedScope scripted;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<app::MainView> view = StartedWindow();
    state.ResumeTiming();
    if (!view) return state.SkipWithError("start-up ended the program");
    app::Probe(*view).RefreshMarks();
    state.PauseTiming();
    const bool ok = NoneMarked(*view);
    view.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
    if (!ok) return state.SkipWithError("a car was marked, or a list not looked at");
  }
  state.SetItemsProcessed(state.iterations() * 2 * CarStore::kCapacity);
}
BENCHMARK(BM_MarksFirstLook)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MarksAgain(benchmark::State& state) {
  velk::tests::ScriptedScope scripted;
  std::unique_ptr<app::MainView> view = StartedWindow();
  if (!view) return state.SkipWithError("start-up ended the program");
  app::Probe(*view).RefreshMarks();
  for (auto _ : state) app::Probe(*view).RefreshMarks();
  if (!NoneMarked(*view)) state.SkipWithError("a car was marked, or a list not looked at");
  state.SetItemsProcessed(state.iterations() * 2 * CarStore::kCapacity);
}
BENCHMARK(BM_MarksAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportCheck(benchmark::State& state) {
  velk::tests::ScriptedScope scripted;
  std::unique_ptr<app::MainView> view = StartedWindow();
  if (!view) return state.SkipWithError("start-up ended the program");
  app::MainViewProbe probe = app::Probe(*view);
  probe.RefreshMarks();
  Game& game = probe.game();
  size_t findings = 0;
  for (auto _ : state) {
    const std::vector<GameFinding> found = CheckListBeforeWrite(
        game.GameDir(), game.Store(Side::Installed), game.Count(Side::Installed), &game.CarFiles());
    findings = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  // The cars' texts run over the game's room: those warnings, no car's files.
  state.counters["findings"] = double(findings);
  state.SetItemsProcessed(state.iterations() * CarStore::kCapacity);
}
BENCHMARK(BM_ExportCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportCheckOwnIndex(benchmark::State& state) {
  const QString gameDir = DataPath("game-full/");
  auto store = std::make_unique<CarStore>();
  ReadOpponentList(gameDir + QStringLiteral("data/opponent.txt"), *store, ListVariant::Installed);
  if (store->count() != CarStore::kCapacity) {
    return state.SkipWithError("the game's list did not read as 4097 cars");
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(CheckListBeforeWrite(gameDir, *store, store->count()).data());
  }
  state.SetItemsProcessed(state.iterations() * CarStore::kCapacity);
}
BENCHMARK(BM_ExportCheckOwnIndex)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportCheckCarsPart(benchmark::State& state) {
  velk::tests::ScriptedScope scripted;
  std::unique_ptr<app::MainView> view = StartedWindow();
  if (!view) return state.SkipWithError("start-up ended the program");
  app::MainViewProbe probe = app::Probe(*view);
  probe.RefreshMarks();
  Game& game = probe.game();
  for (auto _ : state) {
    KeptFindings<GameFinding> found;
    AddArchiveFindingsBeforeWrite(game.GameDir(), found);
    AddCarFilesFindingsBeforeWrite(game.GameDir(), game.Store(Side::Installed),
                                   game.Count(Side::Installed), &game.CarFiles(), found);
    if (!found.empty()) return state.SkipWithError("a car of the bench game lacks its files");
  }
  state.SetItemsProcessed(state.iterations() * CarStore::kCapacity);
}
BENCHMARK(BM_ExportCheckCarsPart)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velk::bench

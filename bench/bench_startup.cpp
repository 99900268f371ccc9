// Start-up with two full lists (4097 cars each) and with two empty lists, on
// the offscreen platform with the scripted dialog picking the game:
//   BM_StartUp   the window made, Form_Load, the window shown and painted:
//                what the user waits for once the program has started;
//   BM_FormLoad  Form_Load alone, on a window made beforehand.
#include "bench/BenchData.h"

#include "app/MainView.h"
#include "tests/support_probe.h"
#include "dialogs/Dialogs.h"
#include "dialogs/FileDialog.h"
#include "tests/support_dialogs.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QListView>

#include <benchmark/benchmark.h>

#include <memory>

namespace velk::bench {
namespace {

const char* GameExe(int64_t cars) {
  return cars == 0 ? "game-empty/carma2.exe" : "game-full/carma2.exe";
}

// True when both lists show the expected number of entries.
bool Filled(const app::MainView& view, int64_t cars) {
  return app::Probe(view).InstalledCount() == cars && app::Probe(view).AvailableCount() == cars &&
         app::Probe(view).List(app::Side::Installed)->model()->rowCount() == cars &&
         app::Probe(view).List(app::Side::Available)->model()->rowCount() == cars;
}

void Paint(app::MainView& view) {
  view.show();
  // The first expose paints the window; the lists lay out their rows on a
  // posted event first.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

void BM_StartUp(benchmark::State& state) {
  const int64_t cars = state.range(0);
  const QString exe = DataPath(GameExe(cars));
  velk::tests::ScriptedScope scripted;
  for (auto _ : state) {
    velk::tests::ScriptPath(exe);
    auto view = std::make_unique<app::MainView>();
    const bool started = view->Form_Load();
    if (started) Paint(*view);
    state.PauseTiming();
    const bool ok = started && Filled(*view, cars);
    view.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("start-up did not fill both lists");
      break;
    }
  }
  state.SetLabel(cars == 0 ? "two empty lists" : "two lists of 4097 cars");
}
BENCHMARK(BM_StartUp)->Arg(0)->Arg(4097)->Unit(benchmark::kMillisecond);

void BM_FormLoad(benchmark::State& state) {
  const int64_t cars = state.range(0);
  const QString exe = DataPath(GameExe(cars));
  velk::tests::ScriptedScope scripted;
  for (auto _ : state) {
    state.PauseTiming();
    velk::tests::ScriptPath(exe);
    auto view = std::make_unique<app::MainView>();
    state.ResumeTiming();
    const bool started = view->Form_Load();
    state.PauseTiming();
    const bool ok = started && Filled(*view, cars);
    view.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("start-up did not fill both lists");
      break;
    }
  }
  state.SetLabel(cars == 0 ? "two empty lists" : "two lists of 4097 cars");
}
BENCHMARK(BM_FormLoad)->Arg(0)->Arg(4097)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velk::bench

// Finding the game on the made-up home of DiscoveryHome.h, beside the
// program's start-up (the window made, Form_Load, shown and painted, on the
// game with two empty lists):
//   BM_Discovery              the search alone;
//   BM_StartUpWithDiscovery   the search and then start-up, as the window
//                             starts when it looks for the game first;
//   BM_StartUpOnly            the same start-up without the search.
#include "bench/BenchData.h"
#include "bench/DiscoveryHome.h"

#include "app/MainView.h"
#include "dialogs/Dialogs.h"
#include "dialogs/FileDialog.h"
#include "tests/support_dialogs.h"
#include "discovery/GameDiscovery.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace velk::bench {
namespace {

// The made-up home, written once for the whole run.
const QString& Home() {
  static QTemporaryDir dir;
  static const QString home = [] {
    return dir.isValid() && WriteDiscoveryHome(dir.path()) ? dir.path() + QStringLiteral("/home")
                                                          : QString();
  }();
  return home;
}

bool FoundBoth(const host::Discovery& found) { return found.games.size() == 2 && !found.cutShort; }

void BM_Discovery(benchmark::State& state) {
  if (Home().isEmpty()) return state.SkipWithError("could not write the made-up home");
  int visited = 0;
  for (auto _ : state) {
    const host::Discovery found = host::FindGames(Home(), QProcessEnvironment());
    if (!FoundBoth(found)) return state.SkipWithError("the two games were not found");
    visited = found.entriesVisited;
  }
  state.counters["entries"] = visited;
}
BENCHMARK(BM_Discovery)->Unit(benchmark::kMillisecond);

void StartUp(benchmark::State& state, bool discover) {
  if (Home().isEmpty()) return state.SkipWithError("could not write the made-up home");
  const QString exe = DataPath("game-empty/carma2.exe");
  velk::tests::ScriptedScope scripted;
  for (auto _ : state) {
    if (discover) {
      const host::Discovery found = host::FindGames(Home(), QProcessEnvironment());
      benchmark::DoNotOptimize(
          host::StartDirectory(found.dirs(), host::WineDriveC(QProcessEnvironment()), Home()));
      if (!FoundBoth(found)) return state.SkipWithError("the two games were not found");
    }
    velk::tests::ScriptPath(exe);
    auto view = std::make_unique<app::MainView>();
    const bool started = view->Form_Load();
    if (started) {
      view->show();
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
    state.PauseTiming();
    view.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
    if (!started) return state.SkipWithError("start-up ended the program");
  }
}

void BM_StartUpWithDiscovery(benchmark::State& state) { StartUp(state, true); }
void BM_StartUpOnly(benchmark::State& state) { StartUp(state, false); }
BENCHMARK(BM_StartUpWithDiscovery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velk::bench

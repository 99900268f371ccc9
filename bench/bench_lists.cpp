// The list files and the car names: reading and writing a full list of 4097
// cars, and the tidy name and car key of every car of two full lists.
#include "bench/BenchData.h"

#include "cars/CarName.h"
#include "cars/CarStore.h"
#include "game/GameReading.h"
#include "game/ListChecks.h"
#include "cars/OpponentListFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace velk::bench {
namespace {

// The full Installed list, read once.
const CarStore& FullList() {
  static CarStore store;
  static bool loaded = false;
  if (!loaded) {
    ReadOpponentList(DataPath("lists/full-installed.txt"), store, ListVariant::Installed);
    loaded = true;
  }
  return store;
}

void BM_ReadOpponentList(benchmark::State& state) {
  const QString path = DataPath("lists/full-installed.txt");
  CarStore store;
  for (auto _ : state) {
    const ListReadReport report = ReadOpponentList(path, store, ListVariant::Installed);
    if (report.error || store.count() != CarStore::kCapacity) {
      state.SkipWithError("the full list did not read as 4097 cars");
      break;
    }
    benchmark::DoNotOptimize(store.slot(store.count() - 1).Line11.data());
  }
  state.SetItemsProcessed(state.iterations() * CarStore::kCapacity);
}
BENCHMARK(BM_ReadOpponentList)->Unit(benchmark::kMillisecond);

// The game's reading of the full list beside VELK's, as start-up checks the
// list on disk: both readings over the file's bytes and their comparison.
void BM_CheckListForGame(benchmark::State& state) {
  const CarStore& store = FullList();
  if (store.count() != CarStore::kCapacity) {
    state.SkipWithError("the full list did not read as 4097 cars");
    return;
  }
  const std::string_view bytes = store.text();
  for (auto _ : state) {
    const GameListCheck check = CheckListForGame(bytes);
    if (!check.game.starts) {
      state.SkipWithError("the game does not start on the full list");
      break;
    }
    benchmark::DoNotOptimize(check.findings.data());
  }
  state.SetItemsProcessed(state.iterations() * CarStore::kCapacity);
}
BENCHMARK(BM_CheckListForGame)->Unit(benchmark::kMillisecond);

// The same on a list of 4097 cars the game takes without a word: the
// start-up cost of every well-formed list.
void BM_CheckListForGameClean(benchmark::State& state) {
  CarStore store;
  for (int i = 0; i < CarStore::kCapacity; ++i) {
    CarRecord car;
    car.DriverName = "Driver " + std::to_string(i);
    car.ShortDriverName = "D" + std::to_string(i);
    car.CarName = "Car number " + std::to_string(i);
    car.Strength = std::to_string(1 + i % 5);
    car.CostToBuy = std::to_string(10000 + i);
    car.NetAvailability = "all";
    car.FileName = "CAR" + std::to_string(i) + ".TXT";
    car.Line8 = "Top speed 180 km/h";
    car.Line9 = "Weight 1500 kg";
    car.Line10 = "0-100 km/h in 7.4 s";
    car.Line11 = "An invented car of the benchmarks, number " + std::to_string(i) + ".";
    AppendCar(store, car);
  }
  const std::string bytes = OpponentListText(store, store.count());
  for (auto _ : state) {
    const GameListCheck check = CheckListForGame(bytes);
    if (!check.game.starts || !check.findings.empty()) {
      state.SkipWithError("the game does not take the clean list without a word");
      break;
    }
    benchmark::DoNotOptimize(check.game.opponents.data());
  }
  state.SetItemsProcessed(state.iterations() * CarStore::kCapacity);
}
BENCHMARK(BM_CheckListForGameClean)->Unit(benchmark::kMillisecond);

// Start-up's one-pass look at the full list: both readers side by side.
void BM_GameReadsAsVelk(benchmark::State& state) {
  const CarStore& store = FullList();
  const std::string_view bytes = store.text();
  for (auto _ : state) {
    if (!GameReadsAsVelk(bytes)) {
      state.SkipWithError("the game does not read the full list as VELK does");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * CarStore::kCapacity);
}
BENCHMARK(BM_GameReadsAsVelk)->Unit(benchmark::kMillisecond);

// The start-up's first look, errors only, at the full list of the
// benchmark data (whose long texts would be many warnings).
void BM_CheckListForGameErrorsOnly(benchmark::State& state) {
  const CarStore& store = FullList();
  const std::string_view bytes = store.text();
  for (auto _ : state) {
    benchmark::DoNotOptimize(CheckListForGame(bytes, GameCheckScope::Errors).findings.data());
  }
  state.SetItemsProcessed(state.iterations() * CarStore::kCapacity);
}
BENCHMARK(BM_CheckListForGameErrorsOnly)->Unit(benchmark::kMillisecond);

// What Export checks before it writes: the new list's bytes made in memory
// and read as the game reads them (no race list).
void BM_CheckListBeforeWrite(benchmark::State& state) {
  const CarStore& store = FullList();
  QTemporaryDir dir;
  const QString gameDir = dir.path() + QLatin1Char('/');
  for (auto _ : state) {
    benchmark::DoNotOptimize(CheckListBeforeWrite(gameDir, store, store.count()).data());
  }
  state.SetItemsProcessed(state.iterations() * CarStore::kCapacity);
}
BENCHMARK(BM_CheckListBeforeWrite)->Unit(benchmark::kMillisecond);

void BM_WriteOpponentList(benchmark::State& state) {
  const CarStore& store = FullList();
  if (store.count() != CarStore::kCapacity) {
    state.SkipWithError("the full list did not read as 4097 cars");
    return;
  }
  QTemporaryDir dir;
  // The name the export writes under; each run replaces the last one.
  const QString path = dir.path() + QStringLiteral("/data/AVAILABLE.TXT");
  QDir().mkpath(dir.path() + QStringLiteral("/data"));
  for (auto _ : state) {
    if (auto error = WriteOpponentList(store, store.count(), path)) {
      state.SkipWithError(qPrintable(error->message()));
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * store.count());
}
BENCHMARK(BM_WriteOpponentList)->Unit(benchmark::kMillisecond);

// The car names of both full lists (8194 names, some with TABs, end blanks
// and other letter case).
const std::vector<std::string>& AllNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    CarStore store;
    for (const char* list : {"lists/full-installed.txt", "lists/full-available.txt"}) {
      ReadOpponentList(DataPath(list), store, ListVariant::Installed);
      for (int k = 0; k < store.count(); ++k) out.emplace_back(store.slot(k).CarName);
    }
    return out;
  }();
  return names;
}

template <std::string (*Fn)(std::string_view)>
void BM_Names(benchmark::State& state) {
  const std::vector<std::string>& names = AllNames();
  if (names.empty()) {
    state.SkipWithError("no names");
    return;
  }
  for (auto _ : state) {
    for (const std::string& name : names) benchmark::DoNotOptimize(Fn(name));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}
BENCHMARK(BM_Names<TidyName>)->Name("BM_TidyName/8194")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Names<CarKey>)->Name("BM_CarKey/8194")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velk::bench

// Where the game finds the cars' files, on a game of 8,194 cars (two full
// lists) whose cars each have a folder data/cars/B/ or a pack
// data/cars/B.TWT, half and half:
//   BM_CarFilesFirstLook   a fresh index: data/cars/ listed, every folder
//                          listed, every pack's table and every car file's
//                          name line read;
//   BM_CarFilesSecondLook  the same index at the next check: every folder,
//                          pack and car file stamped, nothing read again;
//   BM_CarFilesSameCheck   the same index within one check: no system call.
#include "game/CarFiles.h"
#include "game/Pack.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace velk::bench {
namespace {

constexpr int kCars = 8194;

std::string FileNameOf(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "CAR%05d.TXT", i);
  return name;
}

std::vector<PackMember> Members(const std::string& fileName) {
  const std::string base = fileName.substr(0, fileName.size() - 4);
  return {{fileName, "// an invented car\r\nVERSION 1\r\n" + fileName + "\r\n// and the rest\r\n"},
          {base + ".ACT", "actor " + base},
          {base + ".DAT", "model " + base},
          {base + ".MAT", "material " + base}};
}

bool Write(const QString& path, const std::string& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

// The game directory, made once for the whole program; empty on failure.
const QString& Game() {
  static std::unique_ptr<QTemporaryDir> dir;
  static QString root;
  if (dir) return root;
  dir = std::make_unique<QTemporaryDir>();
  const QString cars = dir->path() + QStringLiteral("/data/cars/");
  bool ok = QDir().mkpath(cars);
  for (int i = 0; ok && i < kCars; ++i) {
    const std::string fileName = FileNameOf(i);
    const QString base = QString::fromStdString(fileName.substr(0, fileName.size() - 4));
    const std::vector<PackMember> members = Members(fileName);
    if (i % 2) {
      ok = Write(cars + base + QStringLiteral(".TWT"), PackBytes(members));
      continue;
    }
    ok = QDir().mkpath(cars + base);
    for (const PackMember& m : members)
      ok = ok && Write(cars + base + QLatin1Char('/') + QString::fromStdString(m.name), m.bytes);
  }
  if (ok) root = dir->path() + QLatin1Char('/');
  return root;
}

// Looks at every car; false when one is not found whole.
bool LookAtAll(CarFilesIndex& index) {
  bool all = true;
  for (int i = 0; i < kCars; ++i) {
    const CarFilesLook look = index.Look(FileNameOf(i));
    all = all && look.problems.empty();
    benchmark::DoNotOptimize(look.found.data());
  }
  return all;
}

void BM_CarFilesFirstLook(benchmark::State& state) {
  if (Game().isEmpty()) return state.SkipWithError("the game folder could not be made");
  for (auto _ : state) {
    CarFilesIndex index(Game());
    if (!LookAtAll(index)) return state.SkipWithError("a car's files were not found");
  }
  state.SetItemsProcessed(state.iterations() * kCars);
}
BENCHMARK(BM_CarFilesFirstLook)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CarFilesSecondLook(benchmark::State& state) {
  if (Game().isEmpty()) return state.SkipWithError("the game folder could not be made");
  CarFilesIndex index(Game());
  LookAtAll(index);
  const CarFilesWork before = index.work();
  for (auto _ : state) {
    index.Refresh();
    if (!LookAtAll(index)) return state.SkipWithError("a car's files were not found");
  }
  if (index.work().listings != before.listings || index.work().packTables != before.packTables ||
      index.work().carFiles != before.carFiles)
    state.SkipWithError("the second look read again what did not change");
  state.SetItemsProcessed(state.iterations() * kCars);
}
BENCHMARK(BM_CarFilesSecondLook)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CarFilesSameCheck(benchmark::State& state) {
  if (Game().isEmpty()) return state.SkipWithError("the game folder could not be made");
  CarFilesIndex index(Game());
  LookAtAll(index);
  const uint64_t stamps = index.work().stamps;
  for (auto _ : state) {
    if (!LookAtAll(index)) return state.SkipWithError("a car's files were not found");
  }
  if (index.work().stamps != stamps) state.SkipWithError("a look within one check took a stamp");
  state.SetItemsProcessed(state.iterations() * kCars);
}
BENCHMARK(BM_CarFilesSameCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velk::bench

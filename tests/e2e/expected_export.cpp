// velk-e2e-expected OUTDIR INDEX: the two list files that Export must write
// on a fresh demo game after the car at INDEX of "Cars Available" was moved
// to the end of "Cars Installed": OUTDIR/opponent.txt (the demo's installed
// cars and the moved one) and OUTDIR/available.txt (the other available
// cars), built from the demo generator's cars with the program's own list
// writer. tools/e2e.sh compares the program's files with them.
#include "cars/CarStore.h"
#include "cars/OpponentListFile.h"
#include "tools/DemoGame.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>

namespace {

void Fill(velk::CarStore& store, const std::vector<velk::CarRecord>& cars) {
  for (const velk::CarRecord& car : cars) velk::AppendCar(store, car);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velk-e2e-expected OUTDIR INDEX\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  const int index = std::atoi(argv[2]);
  std::vector<velk::CarRecord> available = velk::demo::AvailableCars();
  if (index < 0 || index >= int(available.size())) {
    std::fprintf(stderr, "velk-e2e-expected: the demo has %d available cars\n",
                 int(available.size()));
    return 2;
  }
  std::vector<velk::CarRecord> installed = velk::demo::InstalledCars();
  installed.push_back(available[size_t(index)]);
  available.erase(available.begin() + index);

  if (!QDir().mkpath(out)) {
    std::fprintf(stderr, "velk-e2e-expected: could not create %s\n", argv[1]);
    return 1;
  }
  velk::CarStore installedStore, availableStore;
  Fill(installedStore, installed);
  Fill(availableStore, available);
  for (const auto& [store, name] : {std::pair{&installedStore, "opponent.txt"},
                                    std::pair{&availableStore, "available.txt"}}) {
    const QString path = out + QLatin1Char('/') + QLatin1String(name);
    if (auto error = velk::WriteOpponentList(*store, store->count(), path)) {
      std::fprintf(stderr, "velk-e2e-expected: %s\n", qPrintable(error->message()));
      return 1;
    }
  }
  return 0;
}

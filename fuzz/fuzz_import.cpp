// The import scan on any data file. The first input byte picks the read
// block (16 to 270 bytes, or the scan's default for 255), the second the
// line-start search and the cars already in the lists (a few, or an
// Available list with 0 to 3 free slots,
// for one input in four); the rest is the data file. The cars found, the counts and what the window is told match
// a plain line-by-line reading, and each car with a file name gets its car
// file, which reads back as that car.
#include "FuzzSupport.h"
#include "reference/ImportReference.h"
#include "cars/CarFile.h"
#include "cars/CarFileName.h"
#include "cars/CarStore.h"
#include "session/ImportScan.h"
#include "files/Files.h"
#include "files/LineReader.h"

#include <QDir>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velk {
namespace {


CarRecord Named(const std::string& name) {
  CarRecord r;
  r.DriverName = "Driver " + name;
  r.CarName = name;
  return r;
}

}  // namespace
}  // namespace velk

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velk;
  if (size < 2) return 0;
  static CarStore installed, available;
  const size_t bufferSize = data[0] == 255 ? kImportBufferSize : size_t(16) + data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  // The cars in the lists before the scan.
  static const std::vector<CarRecord> kFillers = [] {
    std::vector<CarRecord> fillers;
    for (int i = 0; i < CarStore::kCapacity; ++i) fillers.push_back(Named("Filler " + std::to_string(i)));
    return fillers;
  }();
  static const CarRecord kEagle = Named("Eagle"), kBus = Named("Big Bus"), kTank = Named("TANK");
  std::vector<const CarRecord*> installedBefore, availableBefore;
  if (data[1] & 0x04) installedBefore.push_back(&kEagle);
  if (data[1] & 0x08) installedBefore.push_back(&kBus);
  if (data[1] & 0x10) availableBefore.push_back(&kTank);
  if ((data[1] & 0x30) == 0x30) {
    for (const CarRecord& filler : kFillers) {
      if (int(availableBefore.size()) == CarStore::kCapacity - (data[1] >> 6)) break;
      availableBefore.push_back(&filler);
    }
  }
  installed.Clear();
  available.Clear();
  for (const CarRecord* r : installedBefore) AppendCar(installed, *r);
  for (const CarRecord* r : availableBefore) AppendCar(available, *r);
  std::vector<CarRecord> installedCars, availableCars;
  for (const CarRecord* r : installedBefore) installedCars.push_back(*r);
  for (const CarRecord* r : availableBefore) availableCars.push_back(*r);
  const tests::ExpectedScan want = tests::ReferenceScan(bytes, installedCars, availableCars);
  const std::vector<CarRecord> newCars(want.available.begin() + availableCars.size(),
                                       want.available.end());

  // A fresh game directory for every input: no car file is there yet.
  QDir game(fuzz::ScratchRoot() + QStringLiteral("game"));
  game.removeRecursively();
  VELK_FUZZ_CHECK(game.mkpath(QStringLiteral("data")));
  const QString gameDir = game.path() + QLatin1Char('/');
  const QString dataFile = gameDir + QStringLiteral("DATA.TWT");
  fuzz::WriteBytes(dataFile, bytes);

  CarRecord work;
  tests::RecordingListener recorder;
  const ImportReport got = ImportFromDataFile(dataFile, gameDir, ImportStores{installed, available, work},
                                              recorder, bufferSize);

  VELK_FUZZ_CHECK(!got.error);
  VELK_FUZZ_CHECK(got.outcome == want.outcome);
  VELK_FUZZ_CHECK(got.added == want.added);
  VELK_FUZZ_CHECK(got.duplicates == want.duplicates);
  VELK_FUZZ_CHECK(got.didNotFit == want.didNotFit);
  VELK_FUZZ_CHECK(got.tooLong == want.tooLong);
  VELK_FUZZ_CHECK(got.cutShort == want.cutShort);
  VELK_FUZZ_CHECK(recorder.events == want.events);
  VELK_FUZZ_CHECK(installed.count() == int(installedBefore.size()));
  const size_t before = availableBefore.size();
  VELK_FUZZ_CHECK(available.count() == int(before + newCars.size()));
  for (size_t i = 0; i < before; ++i) VELK_FUZZ_CHECK(available.slot(int(i)) == *availableBefore[i]);
  for (size_t i = 0; i < newCars.size(); ++i) {
    VELK_FUZZ_CHECK(available.slot(int(before + i)) == newCars[i]);
  }
  // Every new car whose name can name a file has its car file.
  for (const CarRecord& car : newCars) {
    if (!CanBeCarFileName(car.CarName)) continue;
    const CarFileRead file = ReadCarFile(host::ResolvePath(CarFilePath(gameDir, car)));
    VELK_FUZZ_CHECK(!file.error && !file.incomplete);
    VELK_FUZZ_CHECK(file.record == car);
  }
  return 0;
}

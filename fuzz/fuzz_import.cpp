// The import scan on any data file. The first input byte picks the read
// block (16 to 270 bytes, or the scan's default for 255), the second the
// line-start search and the cars already in the lists (a few, or an
// Available list with 0 to 3 free slots); the rest is the data file. The cars found, the counts and what the window is told match
// a plain line-by-line reading, and each car with a file name gets its car
// file, which reads back as that car.
#include "FuzzSupport.h"
#include "ImportReference.h"
#include "cars/CarFile.h"
#include "cars/CarFileName.h"
#include "cars/CarStore.h"
#include "cars/ImportScan.h"
#include "host/Files.h"
#include "host/LineReader.h"

#include <QDir>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velk {
namespace {

class Recorder : public ImportListener {
 public:
  void ScanStarted() override { events.push_back("started"); }
  void CarAdded(const CarRecord& car) override { events.push_back("added " + car.CarName); }
  void CarFileExists(const CarRecord& car, const QString&) override {
    events.push_back("exists " + car.CarName);
  }
  void CarFileNameRefused(const CarRecord& car) override {
    events.push_back("refused " + car.CarName);
  }
  void CarFileFailed(const CarRecord& car, const host::FileError& error) override {
    events.push_back("failed " + car.CarName + ": " + error.message().toStdString());
  }
  std::vector<std::string> events;
};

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
  host::seam::SetLineStartSearch(data[1] % 3);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  std::vector<CarRecord> installedBefore, availableBefore;
  if (data[1] & 0x04) installedBefore.push_back(Named("Eagle"));
  if (data[1] & 0x08) installedBefore.push_back(Named("Big Bus"));
  if (data[1] & 0x10) availableBefore.push_back(Named("TANK"));
  if (data[1] & 0x20) {
    while (int(availableBefore.size()) < CarStore::kCapacity - (data[1] >> 6)) {
      availableBefore.push_back(Named("Filler " + std::to_string(availableBefore.size())));
    }
  }
  installed.set_count(0);
  available.set_count(0);
  for (const CarRecord& r : installedBefore) AppendCar(installed, r);
  for (const CarRecord& r : availableBefore) AppendCar(available, r);

  // A fresh game directory for every input: no car file is there yet.
  QDir game(fuzz::ScratchRoot() + QStringLiteral("game"));
  game.removeRecursively();
  VELK_FUZZ_CHECK(game.mkpath(QStringLiteral("data")));
  const QString gameDir = game.path() + QLatin1Char('/');
  const QString dataFile = gameDir + QStringLiteral("DATA.TWT");
  fuzz::WriteBytes(dataFile, bytes);

  CarRecord work;
  Recorder recorder;
  const ImportReport got = ImportFromDataFile(dataFile, gameDir, ImportStores{installed, available, work},
                                              recorder, bufferSize);
  host::seam::SetLineStartSearch(-1);
  const fuzz::ExpectedScan want = fuzz::ReferenceScan(bytes, installedBefore, availableBefore);

  VELK_FUZZ_CHECK(!got.error);
  VELK_FUZZ_CHECK(got.outcome == want.outcome);
  VELK_FUZZ_CHECK(got.added == want.added);
  VELK_FUZZ_CHECK(got.duplicates == want.duplicates);
  VELK_FUZZ_CHECK(got.didNotFit == want.didNotFit);
  VELK_FUZZ_CHECK(got.tooLong == want.tooLong);
  VELK_FUZZ_CHECK(got.cutShort == want.cutShort);
  VELK_FUZZ_CHECK(recorder.events == want.events);
  VELK_FUZZ_CHECK(installed.count() == int(installedBefore.size()));
  VELK_FUZZ_CHECK(available.count() == int(want.available.size()));
  for (size_t i = 0; i < want.available.size(); ++i) {
    VELK_FUZZ_CHECK(available.slot(int(i)) == want.available[i]);
  }
  // Every new car whose name can name a file has its car file.
  for (size_t i = availableBefore.size(); i < want.available.size(); ++i) {
    const CarRecord& car = want.available[i];
    if (!CanBeCarFileName(car.CarName)) continue;
    const CarFileRead file = ReadCarFile(host::ResolvePath(CarFilePath(gameDir, car)));
    VELK_FUZZ_CHECK(!file.error && !file.incomplete);
    VELK_FUZZ_CHECK(file.record == car);
  }
  return 0;
}

// Shared pieces of the import tests: opponent blocks, a listener that
// records what the window would be told, and a game directory with stores.
#pragma once

#include "cars/CarStore.h"
#include "session/ImportScan.h"
#include "support_core.h"
#include "reference/ImportReference.h"

#include <QDir>

#include <string>
#include <vector>

namespace velk::tests {

// A header and the eleven field lines of a car called name.
inline std::string Block(const std::string& name, const std::string& header = "// OPPONENT 0",
                         const std::string& eol = "\r\n") {
  const std::string fields[CarRecord::kFieldCount] = {
      "Driver " + name, "Drv", name, "3", "120000", "1", "car.txt", "8", "9", "10", "11 " + name};
  std::string out = header + eol;
  for (const auto& f : fields) out += f + eol;
  return out;
}

inline CarRecord NamedCar(const std::string& name) {
  CarRecord r;
  r.CarName = name;
  r.DriverName = "Driver " + name;
  return r;
}

inline std::string Names(const CarStore& s) {
  std::string out;
  for (int i = 0; i < s.count(); ++i) out += std::string(i ? "," : "") + std::string(s.slot(i).CarName);
  return out;
}


// A game directory with its data directory, both stores and the working
// record; Run scans a data file written into the game directory.
struct ImportBench {
  ImportBench() { QDir().mkpath(game.path("data")); }

  void Fill(CarStore& store, const std::vector<std::string>& names) {
    for (const auto& n : names) AppendCar(store, NamedCar(n));
  }

  ImportReport Run(const std::string& content, size_t bufferSize = kImportBufferSize) {
    game.write("DATA.TWT", content);
    return RunFile(game.path("DATA.TWT"), bufferSize);
  }
  ImportReport RunFile(const QString& path, size_t bufferSize = kImportBufferSize) {
    return ImportFromDataFile(path, game.root(), ImportStores{installed, available, record},
                              listener, bufferSize);
  }

  TempDir game;
  CarStore installed;
  CarStore available;
  CarRecord record;
  RecordingListener listener;
};

}  // namespace velk::tests

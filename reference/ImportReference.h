// The import scan step by step, as plainly as it can be written: the whole
// file split into lines, every line examined in turn, each car's key looked
// up among the keys of both lists. The scan's tests and its fuzz target check
// the streaming scan against it. No test framework: the fuzz target uses it
// too.
#pragma once

#include "cars/CarFileName.h"
#include "cars/CarName.h"
#include "cars/CarStore.h"
#include "session/ImportScan.h"
#include "reference/Lines.h"

#include <QString>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velk::tests {

struct ExpectedScan {
  ImportOutcome outcome = ImportOutcome::Scanned;
  int added = 0;
  int duplicates = 0;
  int didNotFit = 0;
  int tooLong = 0;
  bool cutShort = false;
  // "started", "added NAME", "refused NAME", "exists NAME" in the order the
  // listener hears them.
  std::vector<std::string> events;
  // The Available list after the run: the cars before it, then the new ones.
  std::vector<CarRecord> available;
};

// Records the scan's events as ReferenceScan writes them.
class RecordingListener : public ImportListener {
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

inline std::string UpperGame(std::string s) {
  for (char& c : s) c = UpperGameChar(c);
  return s;
}

// The scan of bytes into the lists as they are before the run.
// existingFileKey: the key of the one car whose car file is on disk before
// the run, if there is one.
inline ExpectedScan ReferenceScan(std::string_view bytes, const std::vector<CarRecord>& installed,
                                  std::vector<CarRecord> available,
                                  const std::optional<std::string>& existingFileKey = {}) {
  ExpectedScan e;
  const std::vector<std::string> lines = SplitLines(bytes);
  size_t next = 0;
  auto atEnd = [&] { return next >= lines.size(); };

  std::string current;
  while (!atEnd()) {
    current = lines[next++];
    // "// OPPONENT", one or more blanks, "0".
    const std::string upper = UpperGame(current);
    const size_t digit = upper.find_first_not_of(' ', 11);
    if (upper.substr(0, 12) == "// OPPONENT " && digit != std::string::npos && upper[digit] == '0') {
      break;
    }
  }
  if (atEnd()) {
    e.outcome = ImportOutcome::NotValid;
    e.available = std::move(available);
    return e;
  }
  e.events.push_back("started");
  // Keys of both lists, of the cars added and of the new cars that did not fit.
  std::set<std::string> keys;
  for (const CarRecord& r : available) keys.insert(CarKey(r.CarName));
  for (const CarRecord& r : installed) keys.insert(CarKey(r.CarName));
  for (;;) {
    if (UpperGame(current).substr(0, 5) == "// OP") {
      CarRecord record;
      bool cut = false, tooLong = false;
      for (int f = 0; f < CarRecord::kFieldCount; ++f) {
        if (atEnd()) {
          cut = true;
          break;
        }
        record.field(f) = lines[next++];
        if (record.field(f).size() > kMaxFieldBytes) tooLong = true;
      }
      if (cut) {
        e.cutShort = true;
        break;
      }
      if (tooLong) {
        ++e.tooLong;
      } else {
        const std::string key = CarKey(record.CarName);
        if (keys.count(key)) {
          ++e.duplicates;
        } else if (int(available.size()) == CarStore::kCapacity) {
          ++e.didNotFit;
          keys.insert(key);
        } else {
          available.push_back(record);
          keys.insert(key);
          ++e.added;
          e.events.push_back("added " + record.CarName);
          if (!CanBeCarFileName(record.CarName)) {
            e.events.push_back("refused " + record.CarName);
          } else if (key == existingFileKey) {
            e.events.push_back("exists " + record.CarName);
          }
        }
      }
    }
    if (atEnd()) break;
    current = lines[next++];
    if (atEnd()) break;
  }
  e.available = std::move(available);
  return e;
}

}  // namespace velk::tests

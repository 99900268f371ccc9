// The import scan step by step: the whole file split into lines, every line
// examined in turn, each car's key looked up among the keys of both lists. The
// fuzz target checks the streaming scan against it.
#pragma once

#include "FuzzSupport.h"
#include "cars/CarFileName.h"
#include "cars/CarName.h"
#include "cars/CarStore.h"
#include "cars/ImportScan.h"

#include <set>
#include <string>
#include <vector>

namespace velk::fuzz {

struct ExpectedScan {
  ImportOutcome outcome = ImportOutcome::Scanned;
  int added = 0;
  int duplicates = 0;
  int didNotFit = 0;
  int tooLong = 0;
  bool cutShort = false;
  // "started", "added NAME", "refused NAME" in the order the window hears them.
  std::vector<std::string> events;
  std::vector<CarRecord> newCars;  // the cars appended to the Available list, in order
};

inline std::string UpperGame(std::string s) {
  for (char& c : s) c = UpperGameChar(c);
  return s;
}

// The scan of bytes into the lists as they are before the run; no car file
// is on disk yet.
inline ExpectedScan ReferenceScan(std::string_view bytes, const CarStore& installed,
                                  const CarStore& available) {
  ExpectedScan e;
  const std::vector<std::string> lines = SplitLines(bytes);
  size_t next = 0;
  auto atEnd = [&] { return next >= lines.size(); };

  std::string current;
  while (!atEnd()) {
    current = lines[next++];
    if (UpperGame(current).substr(0, 13) == "// OPPONENT 0") break;
  }
  if (atEnd()) {
    e.outcome = ImportOutcome::NotValid;
    return e;
  }
  e.events.push_back("started");
  // Keys of both lists and of the new cars that did not fit.
  std::set<std::string> keys;
  for (int i = 0; i < available.count(); ++i) keys.insert(CarKey(available.slot(i).CarName));
  for (int i = 0; i < installed.count(); ++i) keys.insert(CarKey(installed.slot(i).CarName));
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
        } else if (available.count() + int(e.newCars.size()) == CarStore::kCapacity) {
          ++e.didNotFit;
          keys.insert(key);
        } else {
          e.newCars.push_back(record);
          keys.insert(key);
          ++e.added;
          e.events.push_back("added " + record.CarName);
          if (!CanBeCarFileName(record.CarName)) e.events.push_back("refused " + record.CarName);
        }
      }
    }
    if (atEnd()) break;
    current = lines[next++];
    if (atEnd()) break;
  }
  return e;
}

}  // namespace velk::fuzz

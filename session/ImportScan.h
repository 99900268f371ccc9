// Bringing cars in from the game's files: the scan of a game data file
// (the archive data.twt or an opponent.txt) for opponent blocks, and the
// import of one car file. No widgets: the window follows a scan through an
// ImportListener and reports from the returned summary.
#pragma once

#include "cars/CarRecord.h"
#include "cars/CarStore.h"
#include "files/Files.h"

#include <QString>

#include <cstddef>
#include <functional>

namespace velk {

// A block with a field line longer than this is not imported.
inline constexpr size_t kMaxFieldBytes = host::kMaxLineBytes;

// The scan's read block; tests pass small sizes to put line ends and
// headers across block boundaries.
inline constexpr size_t kImportBufferSize = size_t(1) << 20;

// Told of each step of a scan that the window shows as it happens. Each call
// may block (a modal message); the scan goes on when it returns.
class ImportListener {
 public:
  virtual ~ImportListener() = default;
  // The start line was found and the scan begins.
  virtual void ScanStarted() {}
  // car was appended to the Available store as its last car.
  virtual void CarAdded(const CarRecord& car) { (void)car; }
  // A car file exists at path already; it was left as it is.
  virtual void CarFileExists(const CarRecord& car, const QString& path) {
    (void)car;
    (void)path;
  }
  // The car's name cannot be a file name (CanBeCarFileName): no car file.
  virtual void CarFileNameRefused(const CarRecord& car) { (void)car; }
  // The car file could not be written. The report counts these and keeps
  // the first, so that a front end can tell of them once.
  virtual void CarFileFailed(const CarRecord& car, const host::FileError& error) {
    (void)car;
    (void)error;
  }
};

enum class ImportOutcome {
  Scanned,   // the start line was found and the scan ran
  NotValid,  // no start line, or the start line is the file's last line
  Failed,    // the file could not be opened, or a read failed before the scan
};

struct ImportReport {
  ImportOutcome outcome = ImportOutcome::Scanned;
  int added = 0;       // new cars appended to the Available store
  int duplicates = 0;  // blocks whose car is in a store already
  int didNotFit = 0;   // new cars left out because the Available store was full
  int tooLong = 0;     // blocks left out for a field line over kMaxFieldBytes
  bool cutShort = false;  // the file ended within a block; that block was left out
  host::FileStatus error;  // a failure to open or read the data file
  // Another program changed the file while it was read (error says so too);
  // the cars taken from it before the scan's end stay.
  bool changedWhileRead = false;
  // Car files that could not be written (their cars were added), and the
  // first of them: its car's name and the failure.
  int carFilesFailed = 0;
  std::string firstFailedCar;
  host::FileStatus firstCarFileError;
  // The car files were written, but the flush of the data directory that
  // makes their names last failed.
  host::FileStatus carFilesSyncError;
};

// How a new car joins the Available store: false when the store is full.
// Empty: AppendCar on the store itself. The game session passes its own,
// which tells the lists just before and just after.
using AppendToAvailable = std::function<bool(CarView)>;

struct ImportStores {
  CarStore& installed;
  CarStore& available;
  // The working record: each block's eleven lines are read into it.
  CarRecord& importRecord;
  AppendToAvailable append = {};
  // False: each new car is added but no car file is looked for or written
  // (a dry run that only tells what would change).
  bool writeCarFiles = true;
};

// Scans the file at path from its start line (the first line that
// IsFirstRecordHeader), line by line to the end, by kImportRules
// (ListFormat.h): each header (IsRecordHeader) starts a block of the next
// eleven lines, taken whatever they hold; other lines are skipped, and the
// file's last line is never examined. A block's car is a duplicate when a car
// of either store, one added earlier in this run included, has its CarKey;
// else it is appended to the Available store (through stores.append) and given a car file in
// gameDir + "data\", never replacing one. The file is streamed: memory stays
// bounded whatever it holds.
ImportReport ImportFromDataFile(const QString& path, const QString& gameDir,
                                const ImportStores& stores, ImportListener& listener,
                                size_t bufferSize = kImportBufferSize);

enum class CarFileImport {
  Added,     // the car is the Available store's new last car
  Missing,   // no file at the path (an empty path included)
  TooShort,  // the file holds fewer than twelve lines
  Full,      // the Available store holds kCapacity cars
  Failed,    // the file could not be opened or read
};

struct CarFileImportReport {
  CarFileImport outcome = CarFileImport::Added;
  host::FileStatus error;  // for Failed
};

// Reads the car file at path and appends its car to available; no
// duplicate test. Nothing changes unless the outcome is Added.
CarFileImportReport ImportCarFile(const QString& path, CarStore& available,
                                  const AppendToAvailable& append = {});

}  // namespace velk

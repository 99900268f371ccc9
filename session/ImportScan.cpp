#include "session/ImportScan.h"

#include "cars/CarFile.h"
#include "cars/CarFileName.h"
#include "cars/CarKeyIndex.h"
#include "cars/CarName.h"
#include "cars/ListFormat.h"
#include "files/LineReader.h"

#include <QFileInfo>

#include <optional>
#include <string>
#include <vector>

namespace velk {
namespace {

// The letters of both headers are ASCII, and the only bytes whose game upper
// case is an ASCII letter are that letter's two cases; so the reader's
// ASCII-folded compare gives what upper-casing the line would
// (IsRecordHeader).
static_assert(kImportRules.start == BlockStart::AfterFirstHeader);

// Passes to the line after the first record's header; false when there is
// none.
bool SkipToStartLine(host::LineReader& reader) {
  std::string line;
  while (reader.SkipToLineStartingWith(kCarFileHeader, line, size_t(host::kMaxLineBytes))) {
    if (IsFirstRecordHeader(line)) return true;
  }
  return false;
}

enum class Block { Complete, TooLong, CutShort };

// Reads the eleven lines after a header into record.
Block ReadBlock(host::LineReader& reader, CarRecord& record) {
  static_assert(kImportRules.cutShort == CutShort::LeftOut &&
                kImportRules.overLongLine == OverLongLine::LeavesTheBlockOut);
  const FieldsTaken taken = TakeFields<kImportRules>(
      [&] { return reader.AtEnd(); },
      // One byte over the limit is enough to tell a line that is too long.
      [&](int f) {
        return reader.ReadLinePrefix(record.field(f), kMaxFieldBytes + 1) <= kMaxFieldBytes;
      });
  if (taken.cutShort) return Block::CutShort;
  return taken.overLong ? Block::TooLong : Block::Complete;
}

class Scan {
 public:
  Scan(const QString& gameDir, const ImportStores& stores, ImportListener& listener,
       ImportReport& report)
      : gameDir_(gameDir), stores_(stores), listener_(listener), report_(report) {
    // The data directory is read once for the run; the car files are made
    // in batches.
    if (stores_.writeCarFiles) {
      listing_.emplace(host::ResolvePath(gameDir_ + QStringLiteral("data")));
      batch_.emplace(*listing_, [this](uint64_t tag, const host::FileError& error) {
        CarFileFailed(waiting_[size_t(tag)], error);
      });
    }
    // Rebuilt for every run from both stores as they are now, so no other
    // command needs to keep it up to date.
    known_.AddStore(stores_.available);
    known_.AddStore(stores_.installed);
  }

  void HandleCar() {
    CarRecord& record = stores_.importRecord;
    std::string key = CarKey(record.CarName);
    if (known_.ContainsKey(key)) {
      ++report_.duplicates;
      return;
    }
    const bool fits = stores_.append ? stores_.append(record) : AppendCar(stores_.available, record);
    // A car that did not fit counts once; its later copies are duplicates
    // as they would have been had it fitted.
    known_.AddKey(std::move(key));
    if (!fits) {
      ++report_.didNotFit;
      return;
    }
    ++report_.added;
    listener_.CarAdded(record);

    if (!CanBeCarFileName(record.CarName)) {
      listener_.CarFileNameRefused(record);
      return;
    }
    if (!listing_) return;
    const QString name = CarFileName(record);
    const QString onDisk = listing_->Find(name);
    if (!onDisk.isEmpty()) {
      listener_.CarFileExists(record, listing_->path() + onDisk);
      return;
    }
    if (auto error = batch_->Add(name, CarFileText(record), waiting_.size())) {
      CarFileFailed(record, *error);
      return;
    }
    waiting_.push_back(record);
    if (batch_->full()) PlaceBatch();
  }

  // The car files still waiting are put in place, and the new names reach
  // the disk with one flush of the data directory (each file's content was
  // flushed before it took its name).
  void Finish() {
    if (!batch_) return;
    PlaceBatch();
    report_.carFilesSyncError = batch_->Finish();
  }

 private:
  const QString& gameDir_;
  const ImportStores& stores_;
  ImportListener& listener_;
  ImportReport& report_;

  void PlaceBatch() {
    batch_->Place();
    waiting_.clear();
  }

  void CarFileFailed(const CarRecord& car, const host::FileError& error) {
    if (report_.carFilesFailed++ == 0) {
      report_.firstFailedCar = car.CarName;
      report_.firstCarFileError = error;
    }
    listener_.CarFileFailed(car, error);
  }

  CarKeyIndex known_;
  std::optional<host::DirectoryListing> listing_;
  std::optional<host::NewFileBatch> batch_;
  // The cars whose files wait in the batch, by their tag.
  std::vector<CarRecord> waiting_;
};

// What was read is not one state of the file when another program wrote it
// meanwhile: the scan tells so.
void TellIfChanged(const host::LineReader& reader, const QString& path, ImportReport& report) {
  if (!reader.changedWhileRead()) return;
  report.changedWhileRead = true;
  report.error = host::FileError{QStringLiteral("read"), host::ResolvePath(path),
                                 QStringLiteral("the file changed while it was read")};
}

}  // namespace

ImportReport ImportFromDataFile(const QString& path, const QString& gameDir,
                                const ImportStores& stores, ImportListener& listener,
                                size_t bufferSize) {
  ImportReport report;
  host::LineReader reader(bufferSize);
  if (auto error = reader.Open(path)) {
    report.outcome = ImportOutcome::Failed;
    report.error = error;
    return report;
  }

  // The start line must have a line after it, or there is nothing to scan.
  if (!SkipToStartLine(reader) || reader.AtEnd()) {
    report.error = reader.error();
    if (!report.error) TellIfChanged(reader, path, report);
    report.outcome = report.error ? ImportOutcome::Failed : ImportOutcome::NotValid;
    return report;
  }
  listener.ScanStarted();

  Scan scan(gameDir, stores, listener, report);
  // The start line is the first header. After a block, the next line
  // examined is the next one that is not the file's last; of those only a
  // header matters, so the reader passes straight to the next header and
  // the scan stops when that header is the last line.
  do {
    const Block block = ReadBlock(reader, stores.importRecord);
    if (block == Block::CutShort) {
      report.cutShort = true;
      break;
    }
    if (block == Block::TooLong) {
      ++report.tooLong;
    } else {
      scan.HandleCar();
    }
  } while (reader.SkipToLineStartingWith(kRecordHeaderStart) && !reader.AtEnd());
  scan.Finish();

  report.error = reader.error();
  if (!report.error) TellIfChanged(reader, path, report);
  return report;
}

CarFileImportReport ImportCarFile(const QString& path, CarStore& available,
                                  const AppendToAvailable& append) {
  CarFileImportReport report;
  // Something that is there but not a file (a FIFO, a folder, a device) is
  // refused by the reader with its reason; only nothing at all is missing.
  if (!host::Exists(path) && (path.isEmpty() || !QFileInfo::exists(host::ResolvePath(path)))) {
    report.outcome = CarFileImport::Missing;
    return report;
  }
  if (available.full()) {
    report.outcome = CarFileImport::Full;
    return report;
  }
  CarFileRead read = ReadCarFile(path);
  if (read.error) {
    report.outcome = CarFileImport::Failed;
    report.error = read.error;
  } else if (read.incomplete) {
    report.outcome = CarFileImport::TooShort;
  } else if (read.tooLongLine) {
    report.outcome = CarFileImport::Failed;
    report.error = host::FileError{QStringLiteral("read"), host::ResolvePath(path),
                                   QStringLiteral("line %1 is longer than %2 bytes")
                                       .arg(read.tooLongLine)
                                       .arg(host::kMaxLineBytes)};
  } else if (append) {
    append(read.record);
  } else {
    AppendCar(available, read.record);
  }
  return report;
}

}  // namespace velk

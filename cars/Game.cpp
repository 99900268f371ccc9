/*
 * Holds a session's Installed and Available car lists and carries out the commands on them:
 * loading, moving, removing, importing and writing back to the game's directory. SetProgramFile
 * comes first, since the directory it derives is put in front of the file names used here. Each
 * change to a list made here runs between an "about to" and a "done" call on the listener, so a
 * view can follow the rows. The load methods remember the resolved paths, and the write methods go
 * back to those paths. File errors come back in the results, and the first one ends the command.
 */
#include "cars/Game.h"

#include "cars/CarFile.h"

namespace velk {
namespace {

// The game's files, written the game's way after GameDir. Names that differ
// only in letter case are one file each.
const QString kOpponentFile = QStringLiteral("data\\opponent.txt");
// Used for writing only while no path is remembered from LoadInstalled; otherwise the list goes
// back to the path it was read from.
const QString kOpponentWrite = QStringLiteral("data\\Opponent.txt");
const QString kOpponentBackup = QStringLiteral("data\\opponent.old");
const QString kAvailableFile = QStringLiteral("data\\available.txt");
const QString kAvailableWrite = QStringLiteral("data\\AVAILABLE.TXT");
const QString kAvailableBackup = QStringLiteral("data\\available.old");
const QString kArchive = QStringLiteral("data.twt");
const QString kArchiveBackup = QStringLiteral("data.old");

StepFailure Failed(const char* step, const host::FileError& error) {
  return StepFailure{QString::fromLatin1(step), error};
}

}  // namespace

// Passes the import's events on to the session's listener, and makes every
// new car join the Available list through the session, so that the list is
// told before and after.
class Game::Adapter : public ImportListener {
 public:
  // Both arguments are kept as references, so the adapter must not outlive the import call that
  // creates it.
  Adapter(Game& game, const QString& path) : game_(game), path_(path) {}

  void ScanStarted() override {
    game_.Status(QStringLiteral("Parsing file ") + path_);
    game_.listener_->ScanStarted();
  }
  void CarAdded(const CarRecord& car) override { game_.listener_->CarAdded(car); }
  void CarFileExists(const CarRecord& car, const QString& path) override {
    game_.listener_->CarFileExists(car, path);
  }
  void CarFileNameRefused(const CarRecord& car) override {
    game_.listener_->CarFileNameRefused(car);
  }
  void CarFileFailed(const CarRecord& car, const host::FileError& error) override {
    game_.listener_->CarFileFailed(car, error);
  }

 private:
  Game& game_;
  const QString& path_;
};

// Starting on silent_ keeps listener_ from being null, so events are sent without a check;
// SetListener keeps this up by turning null into silent_.
Game::Game() : listener_(&silent_) {}

void Game::SetListener(GameListener* listener) { listener_ = listener ? listener : &silent_; }

void Game::Status(const QString& text) { listener_->StatusChanged(text); }

// ---- start-up ----------------------------------------------------------------

bool Game::SetProgramFile(const QString& path) {
  if (path.size() < kProgramNameLength) return false;
  // Only the length of the program name counts here, not its spelling. What is left is joined
  // directly to names such as "data.twt", so it has to keep its trailing separator.
  gameDir_ = path.left(path.size() - kProgramNameLength);
  return true;
}

bool Game::HasOpponentList() const { return host::Exists(gameDir_ + kOpponentFile); }

bool Game::HasArchive() const { return host::Exists(gameDir_ + kArchive); }

CommandResult Game::MoveArchiveAside() {
  // Copying comes before deleting, so a failed copy leaves the archive where it was.
  if (auto error = host::CopyFile(gameDir_ + kArchive, gameDir_ + kArchiveBackup)) {
    return Failed("copy DATA.TWT to DATA.OLD", *error);
  }
  if (auto error = host::DeleteFile(gameDir_ + kArchive)) {
    return Failed("delete DATA.TWT", *error);
  }
  return std::nullopt;
}

ListLoad Game::Load(Side side, const QString& path, ListVariant variant) {
  ListLoad load;
  load.path = host::ResolvePath(path);
  listener_->ListAboutToBeReloaded(side);
  load.report = ReadOpponentList(load.path, MutableStore(side), variant);
  // Sent after a failed read too, so that every ListAboutToBeReloaded gets its partner.
  listener_->ListReloaded(side);
  return load;
}

ListLoad Game::LoadInstalled() {
  Status(QStringLiteral("Loading in default DATA.TWT"));
  ListLoad load = Load(Side::Installed, gameDir_ + kOpponentFile, ListVariant::Installed);
  // Remembered even when the read reported an error; WriteLists then backs up and writes this
  // path.
  opponentPath_ = load.path;
  if (!load.report.error && !load.report.tooMany) {
    Status(QStringLiteral("Cars loaded and parsed"));
  }
  return load;
}

ListLoad Game::LoadAvailable() {
  const QString file = gameDir_ + kAvailableFile;
  if (!host::Exists(file)) {
    // A missing list is first created as an empty file. If that fails, Load is not run: the
    // listener hears of no reload and availablePath_ keeps its value.
    if (auto error = host::WriteEmptyFile(file)) {
      ListLoad load;
      load.path = error->path;
      load.report.error = error;
      return load;
    }
  }
  ListLoad load = Load(Side::Available, file, ListVariant::Available);
  availablePath_ = load.path;
  return load;
}

// ---- changing the stores ----------------------------------------------------------

bool Game::Append(Side side, const CarRecord& car) {
  CarStore& store = MutableStore(side);
  // Checked before the listener is told, so that no append is announced and then refused;
  // AppendCar's own result needs no look after this.
  if (store.full()) return false;
  // The count before the append is the new car's index: with 3 cars in the list, the new one is
  // row 3.
  const int row = store.count();
  listener_->CarAboutToBeAppended(side, row);
  AppendCar(store, car);
  listener_->CarAppended(side, row);
  return true;
}

// Expects an index already checked by the caller, as MoveCar and RemoveCar do. A valid index is
// below an int16_t count, so the cast loses nothing.
void Game::Remove(Side side, int index) {
  listener_->CarAboutToBeRemoved(side, index);
  RemoveCarAt(MutableStore(side), int16_t(index));
  listener_->CarRemoved(side, index);
}

MoveOutcome Game::MoveCar(Side from, int index) {
  if (index < 0 || index >= Count(from)) return MoveOutcome::NothingToMove;
  const Side to = OtherSide(from);
  // Testing for room first means a refused move changes neither list. A move that goes ahead puts
  // the car last on the other side.
  if (Store(to).full()) return MoveOutcome::TargetFull;
  // The append copies the car before the removal overwrites its slot.
  Append(to, Car(from, index));
  Remove(from, index);
  return MoveOutcome::Moved;
}

bool Game::RemoveCar(Side side, int index) {
  if (index < 0 || index >= Count(side)) return false;
  Remove(side, index);
  return true;
}

// ---- writing the lists ------------------------------------------------------------

QString Game::AvailablePath() const {
  // The loaded path counts only while its file still exists; after a write has deleted it, or
  // before any load, the default name is used.
  if (!availablePath_.isEmpty() && host::Exists(availablePath_)) return availablePath_;
  return gameDir_ + kAvailableWrite;
}

CommandResult Game::UpdateAvailableFile() {
  Status(QStringLiteral("Backing up AVAILABLE.TXT"));
  // An Export or a deletion that emptied the list removed the file; then
  // there is nothing to back up and the earlier backup stays.
  const QString file = AvailablePath();
  if (host::Exists(file)) {
    // A failed backup ends the update before the list's file is touched.
    if (auto error = host::CopyFile(file, gameDir_ + kAvailableBackup)) {
      return Failed("back up AVAILABLE.TXT", *error);
    }
  }
  Status(QStringLiteral("Backed up AVAILABLE.TXT"));
  // An empty Available list is never written: its file goes instead.
  if (Count(Side::Available) == 0) {
    if (auto error = host::DeleteFile(file)) return Failed("delete AVAILABLE.TXT", *error);
    return std::nullopt;
  }
  if (auto error = WriteOpponentList(available_, available_.count(), file)) {
    return Failed("write AVAILABLE.TXT", *error);
  }
  return std::nullopt;
}

ExportReport Game::Export() { return WriteLists(ListSet{}); }

ExportReport Game::WriteLists(ListSet which) {
  ExportReport report;
  if (!which.installed) {
    // Taken from the count before the update runs, so it has to be read together with failure.
    report.availableDeleted = which.available && Count(Side::Available) == 0;
    if (which.available) report.failure = UpdateAvailableFile();
    return report;
  }
  const QString opponent = opponentPath_.isEmpty() ? gameDir_ + kOpponentWrite : opponentPath_;
  Status(QStringLiteral("Backing up OPPONENT.TXT"));
  // Without a backup nothing is written, and the Available list is left alone as well.
  if (auto error = host::CopyFile(opponent, gameDir_ + kOpponentBackup)) {
    report.failure = Failed("back up OPPONENT.TXT", *error);
    return report;
  }
  Status(QStringLiteral("Backed up OPPONENT.TXT"));
  if (auto error = WriteOpponentList(installed_, installed_.count(), opponent)) {
    report.failure = Failed("write OPPONENT.TXT", *error);
    return report;
  }
  Status(QStringLiteral("File successfully written"));
  if (!which.available) return report;
  // Reached only once the installed list has been written, so a failure there leaves the Available
  // file as it was.
  report.availableDeleted = Count(Side::Available) == 0;
  report.failure = UpdateAvailableFile();
  return report;
}

// ---- imports -------------------------------------------------------------------

ImportReport Game::ImportDataFile(const QString& path, size_t bufferSize) {
  Adapter adapter(*this, path);
  // New cars join through Append, which tells the listener before and after each one and returns
  // false when the list is full.
  ImportStores stores{installed_, available_, importRecord_,
                      [this](const CarRecord& car) { return Append(Side::Available, car); }};
  return ImportFromDataFile(path, gameDir_, stores, adapter, bufferSize);
}

CarFileImportReport Game::ImportCarFile(const QString& path) {
  // The velk:: is needed: inside this method the bare name would find the member itself, not the
  // free function.
  return velk::ImportCarFile(path, available_, [this](const CarRecord& car) {
    return Append(Side::Available, car);
  });
}

}  // namespace velk

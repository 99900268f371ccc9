#include "session/Game.h"

#include "cars/CarFile.h"
#include "game/Saves.h"
#include "session/ListCommit.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace velk {
namespace {

// The game's files, written the game's way after GameDir. Names that differ
// only in letter case are one file each.
const QString kOpponentFile = QStringLiteral("data\\opponent.txt");
const QString kOpponentWrite = QStringLiteral("data\\Opponent.txt");
const QString kOpponentBackup = QStringLiteral("data\\opponent.old");
const QString kAvailableFile = QStringLiteral("data\\available.txt");
const QString kAvailableWrite = QStringLiteral("data\\AVAILABLE.TXT");
const QString kAvailableBackup = QStringLiteral("data\\available.old");
const QString kSavesBackup = QStringLiteral("data\\SAVEDGAMES.OLD");
const QString kArchive = QStringLiteral("data.twt");
const QString kArchiveBackup = QStringLiteral("data.old");
const QString kDataDir = QStringLiteral("data");

// True when opening the file fails because there is no such file (a look,
// not a step of the command: no fault of the file services is spent on it).
bool CannotBeFound(const QString& path) {
  const int fd = ::open(QFile::encodeName(host::ResolvePath(path)).constData(),
                        O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0) {
    ::close(fd);
    return false;
  }
  return errno == ENOENT;
}

StepFailure Failed(const char* step, const host::FileError& error) {
  return StepFailure{QString::fromLatin1(step), error, {}, {}};
}

// A list put back as it was kept, byte for byte, written in full beside its
// name.
host::FileStatus PrepareBytes(const QString& path, const std::string& bytes,
                              host::PreparedFile& prepared) {
  host::TextWriter writer;
  if (auto error = writer.Open(path)) return error;
  writer.Write(bytes);
  return writer.Prepare(prepared);
}

// The bytes of the list file at path, no more than a list file may hold.
host::FileStatus ReadListBytes(const QString& path, std::string& bytes) {
  host::InputFile file;
  host::FileText text;
  host::FileStatus error = file.Open(path);
  if (!error) error = file.ReadAll(text, size_t(kMaxListFileBytes));
  if (!error) bytes.assign(text.data(), text.size());
  return error;
}

// The plan made at the commit is not the one the player was asked about:
// the saves file holds other bytes now, or the same bytes are rewritten
// otherwise (the list on disk is another). Plans that rewrite nothing need
// no question.
bool SavesDueAgain(const SavesPlan& asked, const SavesPlan& now) {
  if (!asked.rewrites() && !now.rewrites()) return false;
  return now.saves.exists != asked.saves.exists || now.saves.bytes != asked.saves.bytes ||
         now.bytes != asked.bytes || now.texts() != asked.texts();
}

}  // namespace

// Passes the import's events on to the session's listener, and makes every
// new car join the Available list through the session, so that the list is
// told before and after.
class Game::Adapter : public ImportListener {
 public:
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

Game::Game() : listener_(&silent_) {}

void Game::SetListener(GameListener* listener) { listener_ = listener ? listener : &silent_; }

void Game::Status(const QString& text) { listener_->StatusChanged(text); }

// ---- the game's lock ---------------------------------------------------------------

host::FileStatus Game::Lock() {
  if (lock_.held()) return std::nullopt;
  bool waited = false;
  host::FileStatus error = lock_.Acquire(host::ResolvePath(gameDir_), lockWait_, [&] {
    waited = true;
    listener_->WaitingForLock();
  });
  if (waited) listener_->LockWaitOver();
  return error;
}

void Game::Unlock() { lock_.Release(); }

// ---- start-up ----------------------------------------------------------------

bool Game::SetProgramFile(const QString& path) {
  if (path.size() < kProgramNameLength) return false;
  gameDir_ = path.left(path.size() - kProgramNameLength);
  return true;
}

void Game::TellHistory(const HistoryKeep& kept) {
  if (kept.setAside) listener_->HistorySetAside(*kept.setAside);
  if (kept.error && !kept.refused) listener_->HistoryNotKept(*kept.error);
}

CommandResult Game::FinishInterruptedWrites() {
  const CommitReport finished = FinishInterruptedCommit(DataDir());
  TellHistory(finished.history);
  if (!finished.setAside.isEmpty()) {
    return StepFailure{QStringLiteral("finish the write of the lists that an earlier run left "
                                      "half done"),
                       host::FileError{QStringLiteral("follow"),
                                       DataDir() + QLatin1Char('/') + kCommitMarkerName,
                                       QStringLiteral("%1; nothing was changed by it, and it "
                                                      "was set aside as %2")
                                           .arg(finished.refusal, finished.setAside)},
                       {},
                       {}};
  }
  if (!finished.error) return std::nullopt;
  return StepFailure{QStringLiteral("finish the write of the lists that an earlier run left "
                                    "half done"),
                     *finished.error, finished.replaced, finished.notReplaced};
}

int Game::RemoveStaleTemporaryFiles() {
  return host::RemoveStaleTemporaries(host::ResolvePath(gameDir_)) +
         host::RemoveStaleTemporaries(DataDir());
}

std::vector<CaseTwinFinding> Game::FindCaseTwins() const {
  std::vector<CaseTwinFinding> found;
  // The files of one directory, each as the game writes it after GameDir;
  // each directory is read once for all of them.
  const auto look = [&](const QString& dir, const QStringList& files) {
    QStringList names;
    for (const QString& file : files) names << file.mid(file.lastIndexOf(QLatin1Char('\\')) + 1);
    const std::vector<QStringList> twins = host::CaseTwins(dir, names);
    const QString base = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    for (qsizetype i = 0; i < files.size(); ++i) {
      if (twins[size_t(i)].size() < 2) continue;
      CaseTwinFinding finding;
      for (const QString& twin : twins[size_t(i)]) finding.names << base + twin;
      finding.used = host::ResolvePath(gameDir_ + files[i]);
      found.push_back(finding);
    }
  };
  look(host::ResolvePath(gameDir_), {kDataDir, kArchive, kArchiveBackup});
  look(DataDir(), {kOpponentFile, kAvailableFile, kOpponentBackup, kAvailableBackup});
  return found;
}

bool Game::HasOpponentList() const { return host::Exists(gameDir_ + kOpponentFile); }

bool Game::HasAvailableList() const { return host::Exists(gameDir_ + kAvailableFile); }

bool Game::HasArchive() const { return host::Exists(gameDir_ + kArchive); }

CommandResult Game::MoveArchiveAside() {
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
  listener_->ListReloaded(side);
  return load;
}

ListLoad Game::LoadInstalled() {
  Status(QStringLiteral("Loading in default DATA.TWT"));
  const host::FileStamp before = host::StampOf(gameDir_ + kOpponentFile);
  ListLoad load = Load(Side::Installed, gameDir_ + kOpponentFile, ListVariant::Installed);
  opponentPath_ = load.path;
  KnowLoaded(Side::Installed, load, before);
  if (!load.report.error && !load.report.tooMany && !load.report.tooLarge &&
      load.report.longLine == 0) {
    Status(QStringLiteral("Cars loaded and parsed"));
  }
  return load;
}

ListLoad Game::LoadAvailable() {
  const QString file = gameDir_ + kAvailableFile;
  if (!HasAvailableList()) {
    if (auto error = host::WriteEmptyFile(file)) {
      ListLoad load;
      load.path = error->path;
      load.report.error = error;
      return load;
    }
  }
  const host::FileStamp before = host::StampOf(file);
  ListLoad load = Load(Side::Available, file, ListVariant::Available);
  availablePath_ = load.path;
  KnowLoaded(Side::Available, load, before);
  return load;
}

void Game::KnowLoaded(Side side, const ListLoad& load, const host::FileStamp& before) {
  // The store keeps the file's bytes as they were read.
  const host::FileStamp after = host::StampOf(load.path);
  Known(side).Reset(ContentOf(Store(side).text()),
                    before == after ? std::optional<host::FileStamp>(after) : std::nullopt);
}

// ---- changing the stores ----------------------------------------------------------

bool Game::Append(Side side, CarView car) {
  CarStore& store = MutableStore(side);
  if (store.full()) return false;
  const int row = store.count();
  listener_->CarAboutToBeAppended(side, row);
  AppendCar(store, car);
  listener_->CarAppended(side, row);
  return true;
}

void Game::Remove(Side side, int index) {
  listener_->CarAboutToBeRemoved(side, index);
  RemoveCarAt(MutableStore(side), int16_t(index));
  listener_->CarRemoved(side, index);
}

MoveOutcome Game::MoveCar(Side from, int index) {
  if (index < 0 || index >= Count(from)) return MoveOutcome::NothingToMove;
  const Side to = OtherSide(from);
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

QString Game::OpponentPath() const {
  return opponentPath_.isEmpty() ? host::ResolvePath(gameDir_ + kOpponentWrite) : opponentPath_;
}

QString Game::AvailablePath() const {
  if (!availablePath_.isEmpty() && host::Exists(availablePath_)) return availablePath_;
  return host::ResolvePath(gameDir_ + kAvailableWrite);
}

QString Game::DataDir() const { return host::ResolvePath(gameDir_ + kDataDir); }

CommandResult Game::UpdateAvailableFile() { return WriteLists(ListSet{false, true}).failure; }

ExportReport Game::Export(const SavesWrite& saves) { return WriteLists(ListSet{}, saves); }

void Game::AcceptChanges(const std::vector<ChangedList>& changed) {
  for (const ChangedList& list : changed) Known(list.side).Add(list.seen);
  if (commitPending_ && !changed.empty()) dropPending_ = true;
}

ListsOnDisk Game::ReadListsOnDisk() const {
  ListsOnDisk disk;
  const std::pair<Side, QString> lists[] = {{Side::Installed, OpponentPath()},
                                            {Side::Available, AvailablePath()}};
  for (const auto& [side, path] : lists) {
    CarStore& store = side == Side::Installed ? *disk.installed : *disk.available;
    ChangedList seen{side, path, {}};
    if (!CannotBeFound(path)) {
      const ListReadReport read = ReadOpponentList(
          path, store, side == Side::Installed ? ListVariant::Installed : ListVariant::Available);
      if (read.error || read.tooLarge || read.longLine) {
        const QString why = read.tooLarge ? QStringLiteral("the file is too large for a list")
                                          : QStringLiteral("a line is too long for a list");
        disk.error = read.error ? read.error : host::FileError{QStringLiteral("read"), path, why};
        return disk;
      }
      seen.seen = ContentOf(store.text());
    }
    disk.seen.push_back(seen);
  }
  return disk;
}

void Game::TakeListsOnDisk(ListsOnDisk& disk) {
  for (Side side : {Side::Installed, Side::Available}) {
    listener_->ListAboutToBeReloaded(side);
    swap(MutableStore(side), side == Side::Installed ? *disk.installed : *disk.available);
    listener_->ListReloaded(side);
  }
  for (const ChangedList& list : disk.seen) Known(list.side).Reset(list.seen);
  if (commitPending_) dropPending_ = true;
}

ExportReport Game::WriteLists(ListSet which, const SavesWrite& saves) {
  return WriteListsFrom(which, nullptr, saves);
}

SavesPlan Game::PlanSaves(const std::string* nextList) const {
  SavesReading saves = ReadSavesFile(gameDir_);
  // Saves that are not followed need no list.
  if (!saves.followable()) return PlanSavesUpdate(std::move(saves), {}, {});
  // A list that cannot be read now is one of no car: the write reads it
  // again and stops there.
  std::string onDisk;
  static_cast<void>(ReadListBytes(OpponentPath(), onDisk));
  const std::string next = nextList ? *nextList : OpponentListText(installed_, installed_.count());
  return PlanSavesUpdate(std::move(saves), CarsAsGameHolds(onDisk), CarsAsGameHolds(next));
}

ExportReport Game::RestoreLists(const std::optional<RestoredList>& installed,
                                const std::optional<RestoredList>& available,
                                const SavesWrite& saves) {
  if (installed && installed->absent) {
    ExportReport report;
    report.failure =
        StepFailure{QStringLiteral("restore OPPONENT.TXT"),
                    host::FileError{QStringLiteral("restore"), OpponentPath(),
                                    QStringLiteral("the game's list cannot be removed")},
                    {},
                    {}};
    return report;
  }
  const std::optional<RestoredList> restored[] = {installed, available};
  return WriteListsFrom(ListSet{installed.has_value(), available.has_value()}, restored, saves);
}

ExportReport Game::WriteListsFrom(ListSet which, const std::optional<RestoredList>* restored,
                                  const SavesWrite& saves) {
  ExportReport report;
  // The lock is held from the check of the lists until the new files are
  // in place; a front end that holds it already keeps it.
  const bool lockedHere = !Locked();
  if (auto error = Lock()) {
    report.lockBusy = LockBusy();
    report.failure = Failed("lock the game's lists", *error);
    return report;
  }
  struct Unlocker {
    Game& game;
    bool unlock;
    ~Unlocker() {
      if (unlock) game.Unlock();
    }
  } unlocker{*this, lockedHere};

  // A write of this run that stopped half way covers its lists too: each
  // must still hold the session's bytes, old or new.
  if (commitPending_) {
    which.installed = which.installed || (dropPending_ && pendingLists_.installed);
    which.available = which.available || (dropPending_ && pendingLists_.available);
  }
  // The names are taken before the write that stopped half way is finished,
  // which may create or delete a list file.
  const QString opponent = OpponentPath();
  const QString available = AvailablePath();
  // Another program's change is never overwritten.
  if (!ListsAreOurs(which, opponent, available, report)) return report;
  // Then the write that stopped half way is finished (or dropped).
  if (commitPending_ && !EndPendingCommit(report)) return report;

  // Everything that needs room on the disk is written first, each file in
  // full beside its name; nothing is in place yet.
  ListCommit commit(DataDir());
  commit.SetHistoryUse(historyUse_);
  ListContent newOpponent;
  ListContent newAvailable;
  if (which.installed && !PrepareInstalled(commit, opponent, restored, newOpponent, report)) {
    return report;
  }
  if (which.available && !PrepareAvailable(commit, available, restored, newAvailable, report)) {
    return report;
  }
  if (!PrepareSaves(commit, which, opponent, restored, saves, report)) return report;

  // Then all of them go in place as one step.
  PutInPlace(commit, which, newOpponent, newAvailable, report);
  return report;
}

bool Game::ListsAreOurs(ListSet which, const QString& opponent, const QString& available,
                        ExportReport& report) {
  // Each list must hold bytes the session read or wrote.
  std::vector<std::pair<Side, QString>> checked;
  if (which.installed || (commitPending_ && pendingLists_.installed)) {
    checked.emplace_back(Side::Installed, opponent);
  }
  if (which.available || (commitPending_ && pendingLists_.available)) {
    checked.emplace_back(Side::Available, available);
  }
  for (const auto& [side, path] : checked) {
    bool ours = false;
    ListContent seen;
    if (auto error = Known(side).Check(path, ours, seen)) {
      report.failure = Failed(side == Side::Installed ? "read OPPONENT.TXT" : "read AVAILABLE.TXT",
                              *error);
      return false;
    }
    if (!ours) {
      // A list deleted is named as it was read.
      const bool gone = side == Side::Available && !seen.exists && !availablePath_.isEmpty();
      report.changedElsewhere.push_back(ChangedList{side, gone ? availablePath_ : path, seen});
    }
  }
  if (report.changedElsewhere.empty()) return true;
  const ChangedList& first = report.changedElsewhere.front();
  report.failure = StepFailure{
      first.side == Side::Installed ? QStringLiteral("replace OPPONENT.TXT")
                                    : QStringLiteral("replace AVAILABLE.TXT"),
      host::FileError{QStringLiteral("replace"), first.path,
                      QStringLiteral("another program changed it since VELK read or wrote it")},
      {},
      {}};
  return false;
}

bool Game::EndPendingCommit(ExportReport& report) {
  // Finishing it would put the files prepared before over another
  // program's list and its backup when the player chose to replace that
  // list meanwhile: then it is dropped.
  const CommitReport finished =
      dropPending_ ? DropInterruptedCommit(DataDir()) : FinishInterruptedCommit(DataDir());
  TellHistory(finished.history);
  if (finished.error || !finished.setAside.isEmpty()) {
    const host::FileError error =
        finished.error
            ? *finished.error
            : host::FileError{QStringLiteral("follow"), finished.setAside, finished.refusal};
    report.failure = StepFailure{QStringLiteral("put the files of the last write in place"), error,
                                 finished.replaced, finished.notReplaced};
    return false;
  }
  commitPending_ = false;
  dropPending_ = false;
  return true;
}

bool Game::PrepareInstalled(ListCommit& commit, const QString& opponent,
                            const std::optional<RestoredList>* restored, ListContent& written,
                            ExportReport& report) {
  Status(QStringLiteral("Backing up OPPONENT.TXT"));
  host::PreparedFile backup;
  if (auto error =
          host::PrepareCopy(opponent, host::ResolvePath(gameDir_ + kOpponentBackup), backup)) {
    report.failure = Failed("back up OPPONENT.TXT", *error);
    return false;
  }
  commit.AddReplacement(backup);
  Status(QStringLiteral("Backed up OPPONENT.TXT"));
  host::PreparedFile list;
  host::FileStatus error = restored
                               ? PrepareBytes(opponent, restored[0]->bytes, list)
                               : PrepareOpponentList(installed_, installed_.count(), opponent, list);
  if (!error) {
    commit.AddReplacement(list);
    error = ReadContent(list.temp, written);
  }
  if (error) {
    report.failure = Failed("write OPPONENT.TXT", *error);
    return false;
  }
  Status(QStringLiteral("File successfully written"));
  return true;
}

bool Game::PrepareAvailable(ListCommit& commit, const QString& available,
                            const std::optional<RestoredList>* restored, ListContent& written,
                            ExportReport& report) {
  Status(QStringLiteral("Backing up AVAILABLE.TXT"));
  // An Export or a deletion that emptied the list removed the file; then
  // there is nothing to back up and the earlier backup stays.
  // A name that a cache still shows after the file went (FUSE keeps
  // names for a while) is no file either: it cannot be opened.
  const bool exists = host::Exists(available) && !CannotBeFound(available);
  if (exists) {
    host::PreparedFile backup;
    if (auto error =
            host::PrepareCopy(available, host::ResolvePath(gameDir_ + kAvailableBackup), backup)) {
      report.failure = Failed("back up AVAILABLE.TXT", *error);
      return false;
    }
    commit.AddReplacement(backup);
  }
  Status(QStringLiteral("Backed up AVAILABLE.TXT"));
  // An empty Available list is never written: its file goes instead.
  report.availableDeleted = restored ? restored[1]->absent : Count(Side::Available) == 0;
  if (report.availableDeleted) {
    if (exists) commit.AddDeletion(available);
    return true;
  }
  host::PreparedFile list;
  host::FileStatus error = restored
                               ? PrepareBytes(available, restored[1]->bytes, list)
                               : PrepareOpponentList(available_, available_.count(), available, list);
  if (!error) {
    commit.AddReplacement(list);
    error = ReadContent(list.temp, written);
  }
  if (error) {
    report.failure = Failed("write AVAILABLE.TXT", *error);
    return false;
  }
  return true;
}

bool Game::PrepareSaves(ListCommit& commit, ListSet which, const QString& opponent,
                        const std::optional<RestoredList>* restored, const SavesWrite& saves,
                        ExportReport& report) {
  if (saves.use == SavesWrite::Use::PutBack) return PutBackSaves(commit, saves.bytes, report);
  // Only the game's list names places; without a saves file, then or now,
  // there is nothing to follow.
  if (saves.use != SavesWrite::Use::KeepInStep || !which.installed) return true;
  if (!host::Exists(host::ResolvePath(gameDir_ + QStringLiteral("data\\SAVEDGAMES.ARS"))) &&
      !(saves.asked && saves.asked->saves.exists)) {
    return true;
  }
  std::string onDisk;
  if (auto error = ReadListBytes(opponent, onDisk)) {
    report.failure = Failed("read OPPONENT.TXT", *error);
    return false;
  }
  const std::string next =
      restored ? restored[0]->bytes : OpponentListText(installed_, installed_.count());
  bool changed = false;
  SavesPlan plan = ReplanSavesUpdate(gameDir_, saves.asked ? *saves.asked : SavesPlan{},
                                     CarsAsGameHolds(onDisk), CarsAsGameHolds(next), changed);
  if (saves.asked && SavesDueAgain(*saves.asked, plan)) {
    report.failure = Failed(
        "update SAVEDGAMES.ARS",
        host::FileError{QStringLiteral("update"), plan.saves.path,
                        QStringLiteral("the saved games are not as VELK showed them when it "
                                       "asked (the game saved since, or the list changed)")});
    report.savesAgain = std::move(plan);
    return false;
  }
  if (plan.rewrites()) {
    if (!StageSavesBackup(commit, plan.saves, report)) return false;
    host::PreparedFile file;
    if (auto error = PrepareSavesFile(plan, file)) {
      report.failure = Failed("write SAVEDGAMES.ARS", *error);
      return false;
    }
    commit.AddReplacement(file);
    report.savesWritten = true;
  }
  report.saves = std::move(plan);
  return true;
}

bool Game::PutBackSaves(ListCommit& commit, const std::string& bytes, ExportReport& report) {
  const SavesReading now = ReadSavesFile(gameDir_);
  // A file VELK cannot follow is never written, not even to put one back.
  if (now.exists && !now.followable()) {
    report.failure = Failed("restore SAVEDGAMES.ARS",
                            host::FileError{QStringLiteral("restore"), now.path, now.problem()});
    return false;
  }
  if (!StageSavesBackup(commit, now, report)) return false;
  host::PreparedFile file;
  if (auto error = PrepareBytes(now.path, bytes, file)) {
    report.failure = Failed("write SAVEDGAMES.ARS", *error);
    return false;
  }
  commit.AddReplacement(file);
  report.savesWritten = true;
  return true;
}

bool Game::StageSavesBackup(ListCommit& commit, const SavesReading& now, ExportReport& report) {
  Status(QStringLiteral("Backing up SAVEDGAMES.ARS"));
  // The backup holds the very bytes the new file is made from.
  if (now.exists) {
    host::PreparedFile backup;
    report.savesBackup = host::ResolvePath(gameDir_ + kSavesBackup);
    if (auto error = PrepareBytes(report.savesBackup, now.bytes, backup)) {
      report.failure = Failed("back up SAVEDGAMES.ARS", *error);
      return false;
    }
    commit.AddReplacement(backup);
  }
  Status(QStringLiteral("Backed up SAVEDGAMES.ARS"));
  return true;
}

void Game::PutInPlace(ListCommit& commit, ListSet which, const ListContent& newOpponent,
                      const ListContent& newAvailable, ExportReport& report) {
  const CommitReport done = commit.Commit();
  TellHistory(done.history);
  // The files are read again at the next check: whatever stands there
  // then counts only if it holds these bytes.
  const auto know = [&](Side side, const ListContent& content) {
    if (done.error) {
      Known(side).Add(content);  // the old bytes, or the new ones
    } else {
      Known(side).Reset(content);
    }
  };
  if (which.installed) know(Side::Installed, newOpponent);
  if (which.available) know(Side::Available, newAvailable);
  if (!done.error) return;
  report.savesWritten = false;
  report.historyRefused = done.history.refused;
  commitPending_ = done.pending;
  pendingLists_ = which;
  report.failure = StepFailure{done.history.refused ? QStringLiteral("keep the lists in the history")
                                                   : QStringLiteral("put the new files in place"),
                               *done.error, done.replaced, done.notReplaced};
  if (!done.pending) report.failure->notReplaced.clear();
}

// ---- imports -------------------------------------------------------------------

ImportReport Game::ImportDataFile(const QString& path, size_t bufferSize, bool writeCarFiles) {
  Adapter adapter(*this, path);
  ImportStores stores{installed_, available_, importRecord_,
                      [this](CarView car) { return Append(Side::Available, car); }};
  stores.writeCarFiles = writeCarFiles;
  return ImportFromDataFile(path, gameDir_, stores, adapter, bufferSize);
}

CarFileImportReport Game::ImportCarFile(const QString& path) {
  return velk::ImportCarFile(path, available_, [this](CarView car) {
    return Append(Side::Available, car);
  });
}

}  // namespace velk

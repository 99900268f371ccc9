// One game session: the game directory, both car stores and the import's
// working record, and every file and store step of start-up and of the
// commands. It asks nothing and shows nothing: a front end (the window, the
// command-line program) asks the player's questions, calls the step that
// follows and shows the report. Each step tells the listener what the
// player would see change while it runs (status texts, list changes, the
// import's per-car events).
#pragma once

#include "cars/CarRecord.h"
#include "cars/CarStore.h"
#include "session/GameListener.h"
#include "session/ImportScan.h"
#include "session/ListHistory.h"
#include "session/ListIdentity.h"
#include "cars/OpponentListFile.h"
#include "files/Files.h"
#include "files/GameLock.h"
#include "game/SavesChange.h"

#include "files/FileStamp.h"

#include <chrono>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velk {

class CarFilesIndex;
class ListCommit;

// A file step of a command failed and the command stopped there.
struct StepFailure {
  QString step;  // what could not be done, as a message says it: "write OPPONENT.TXT"
  host::FileError error;
  // When the failure came while the new files were being put in place: the
  // files that were replaced (or deleted) and those that were not; the
  // latter wait beside their names and are put in place by the next start
  // or the next write of the lists. Both empty: no file was changed.
  QStringList replaced;
  QStringList notReplaced;
};
using CommandResult = std::optional<StepFailure>;  // empty: every step was done

// The report of FinishInterruptedWrites that a marker not written by a
// commit of ours (or not for the files there) was set aside unobeyed: no
// file was changed, and the run goes on.
inline bool MarkerSetAside(const StepFailure& failure) {
  return failure.error.operation == QLatin1String("follow") && failure.replaced.isEmpty() &&
         failure.notReplaced.isEmpty();
}

// One list file read at start-up.
struct ListLoad {
  QString path;  // the file as found on disk
  ListReadReport report;
};

enum class MoveOutcome {
  Moved,
  NothingToMove,  // no car at that index (nothing selected)
  TargetFull,     // the other list holds CarStore::kCapacity cars already
};

// Which list files a write replaces.
struct ListSet {
  bool installed = true;
  bool available = true;
};

// Names in one directory that differ only in letter case, for a file the
// program uses: the game under Wine cannot tell them apart either.
struct CaseTwinFinding {
  QStringList names;  // full paths, in the order the directory lists them
  QString used;       // the one the program reads and writes (as Wine does)
};

// What a restore puts into one list file: its bytes, or no file at all
// (absent).
struct RestoredList {
  bool absent = false;
  std::string bytes;
};

// A list file another program changed since the session read it or last
// wrote it.
struct ChangedList {
  Side side = Side::Installed;
  QString path;
  ListContent seen;  // what it holds now (nothing: the other program deleted it)
};

// Both list files as they stand on disk, read as VELK reads them.
struct ListsOnDisk {
  std::unique_ptr<CarStore> installed = std::make_unique<CarStore>();
  std::unique_ptr<CarStore> available = std::make_unique<CarStore>();
  // Both lists and what each file holds now (nothing: no file), for
  // AcceptChanges or TakeListsOnDisk.
  std::vector<ChangedList> seen;
  host::FileStatus error;  // a list could not be read: nothing else is set

  const CarStore& Store(Side side) const {
    return side == Side::Installed ? *installed : *available;
  }
};

// What a write of the lists does to the game's saved games
// "data\SAVEDGAMES.ARS" (game/Saves.h). They are replaced by the same
// commit as the lists, backed up to "data\SAVEDGAMES.OLD" and kept in the
// history, so that lists and saves change together or not at all.
struct SavesWrite {
  enum class Use {
    // The saves file is left as it is.
    Leave,
    // When the game's list is written, each save keeps its cars
    // (PlanSavesUpdate's rules), planned at the commit, under the lock, on
    // the saves file and the game's list as they stand then.
    KeepInStep,
    // The saves file gets `bytes` (a restore of kept saves), whatever the
    // lists do.
    PutBack,
  };
  Use use = Use::Leave;
  // KeepInStep: the plan the player was asked about (Game::PlanSaves). When
  // the plan made at the commit is not that one (the game saved meanwhile,
  // or the list on disk is another now), nothing is written and the
  // report's savesAgain holds the new plan. None: the plan made at the
  // commit is written, asking nothing.
  std::optional<SavesPlan> asked;
  std::string bytes;  // PutBack: the saves file's new bytes

  static SavesWrite Leave() { return {}; }
  static SavesWrite KeepInStep(std::optional<SavesPlan> asked = std::nullopt) {
    return {Use::KeepInStep, std::move(asked), {}};
  }
  static SavesWrite PutBack(std::string bytes) { return {Use::PutBack, std::nullopt, std::move(bytes)}; }
};

struct ExportReport {
  CommandResult failure;
  // The Available list was empty: its file was deleted, not written.
  bool availableDeleted = false;
  // Another program held the game's lock for the whole wait; nothing was
  // written (failure says so too).
  bool lockBusy = false;
  // The lists that another program changed; nothing was written (failure
  // names the first). Game::AcceptChanges lets the next write replace them.
  std::vector<ChangedList> changedElsewhere;
  // The lists could not be kept in the history while it holds no first
  // version of one the write replaces (session/ListHistory.h); nothing was
  // written (failure says why). SetHistoryUse(HistoryUse::Skip) writes
  // without the history.
  bool historyRefused = false;
  // KeepInStep with the game's list written: the saved games as planned at
  // the commit (what it changed, what it left as it is and why).
  std::optional<SavesPlan> saves;
  // The saves file was replaced (KeepInStep that rewrote a record, or
  // PutBack), its old bytes backed up to savesBackup (empty when there was
  // no file to back up).
  bool savesWritten = false;
  QString savesBackup;
  // The plan made at the commit is not the one the player was asked about;
  // nothing was written (failure says so too): ask again about this one.
  std::optional<SavesPlan> savesAgain;
};

class Game {
 public:
  // The length of "carma2.exe": the part of the chosen path that is dropped.
  static constexpr int kProgramNameLength = 10;
  // The most cars a list holds.
  static constexpr int kListCapacity = CarStore::kCapacity;

  Game();
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // The listener told of every later step; null for none. Not owned.
  void SetListener(GameListener* listener);

  // ---- the game's lock ------------------------------------------------------------

  // The lock every VELK program takes on the game (files/GameLock.h) before
  // it reads or changes the lists; the session is this process's one
  // holder. Lock waits up to LockWait() while another program holds it (the
  // listener is told while it waits) and fails after that, busy() then
  // true. A session that holds it already is not locked again. A write
  // takes the lock for itself when the session does not hold it, and gives
  // it up when done; a front end that holds it (velk-cli, for its whole
  // run; the window, for start-up's reading) keeps it for the write.
  [[nodiscard]] host::FileStatus Lock();
  void Unlock();
  bool Locked() const { return lock_.held(); }
  bool LockBusy() const { return lock_.busy(); }
  void SetLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }
  std::chrono::milliseconds LockWait() const { return lockWait_; }

  // ---- start-up, in this order ----------------------------------------------

  // Sets GameDir to the program file's path without its last 10 characters
  // (the name itself is never compared). False, and nothing set, when the
  // path is shorter than that.
  bool SetProgramFile(const QString& path);
  // The game directory with its final separator; every game file is GameDir
  // followed by a name written the game's way ("data\\opponent.txt").
  const QString& GameDir() const { return gameDir_; }

  // Finishes a write of the lists that a killed run left half done (the
  // files it had prepared are put in place), before anything is read.
  CommandResult FinishInterruptedWrites();
  // Removes the temporary files that runs no longer alive left in the game
  // and data directories; returns how many.
  int RemoveStaleTemporaryFiles();
  // The files the program uses that have case twins beside them.
  std::vector<CaseTwinFinding> FindCaseTwins() const;

  // Whether the game's list "data\opponent.txt" exists (the archive has
  // been unpacked), whether the tool's "data\available.txt" exists, and
  // whether the archive "data.twt" is still there.
  bool HasOpponentList() const;
  bool HasAvailableList() const;
  bool HasArchive() const;
  // Moves the archive aside by a copy to "data.old" and a delete, so that it
  // exists under one of its two names at every moment.
  CommandResult MoveArchiveAside();

  // Reads "data\opponent.txt" into the Installed store, with the status texts
  // "Loading in default DATA.TWT" before and "Cars loaded and parsed" after a
  // read that succeeded. The name found on disk is kept for the whole run.
  ListLoad LoadInstalled();
  // Creates "data\available.txt" empty when it is missing, then reads it into
  // the Available store. The name found on disk is kept for the whole run.
  ListLoad LoadAvailable();

  // ---- the cars -----------------------------------------------------------------

  const CarStore& Store(Side side) const {
    return side == Side::Installed ? installed_ : available_;
  }
  int16_t Count(Side side) const { return Store(side).count(); }
  // The car at row index, 0 <= index < Count(side).
  // The view is valid until the next change to that list.
  CarView Car(Side side, int index) const { return Store(side).slot(index); }
  // The import's working record: the last block read.
  const CarRecord& ImportRecord() const { return importRecord_; }

  // ---- commands -----------------------------------------------------------------

  // Moves the car at index of `from` to the end of the other list: a copy
  // joins the other list, then the car leaves its own.
  MoveOutcome MoveCar(Side from, int index);

  // Removes the car at index from the list, in memory only. False when there
  // is no car at that index.
  bool RemoveCar(Side side, int index);

  // Appends a copy of car to the end of the list, in memory only (an
  // add-on's lines). False when the list is full.
  bool AddCar(Side side, const CarRecord& car) { return Append(side, car); }

  // Writes the Available list to its file after a deletion: "data\available.txt"
  // is backed up to "data\available.old" (a missing file is no failure: the
  // earlier backup stays), then replaced by the list, or deleted when the
  // list is empty. Status texts "Backing up AVAILABLE.TXT" and "Backed up
  // AVAILABLE.TXT".
  CommandResult UpdateAvailableFile();

  // Writes both lists: the game's list is backed up to "data\opponent.old"
  // and replaced by the Installed list; then the Available list as
  // UpdateAvailableFile does; then the saved games as `saves` says. Status
  // texts "Backing up OPPONENT.TXT", "Backed up OPPONENT.TXT", "File
  // successfully written", then those of the Available list, then (when the
  // saves file is replaced) "Backing up SAVEDGAMES.ARS" and "Backed up
  // SAVEDGAMES.ARS".
  ExportReport Export(const SavesWrite& saves = SavesWrite::Leave());

  // Writes the lists named in `which` the way Export writes them: each
  // file backed up, then replaced (an empty Available list's file deleted).
  // All or nothing: every backup and new list is written in full beside its
  // name first, and only then are they put in place (ListCommit), so the
  // files on disk are the old set or the new set; the saved games are
  // written by the same commit (SavesWrite). A list file whose bytes
  // another program changed since the session read it or last wrote it (a
  // new stamp alone is no change) is not replaced, and nothing is; after a
  // write that failed, the old and the new bytes both count as the
  // session's. The write holds the game's lock from that check until the
  // files are in place. Export is WriteLists({true, true}).
  ExportReport WriteLists(ListSet which, const SavesWrite& saves = SavesWrite::Leave());

  // Puts earlier versions of the lists back (velk-cli restore): each list
  // given is replaced by its bytes as they are, or deleted when it is
  // absent, through the same steps as WriteLists (the file another program
  // changed is not replaced, each file is backed up, all or nothing, the
  // lists replaced kept in the history). A list not given is left alone.
  // The stores are not changed: load the lists again to see what was put
  // back. The game's list cannot be absent. The saved games follow `saves`
  // (KeepInStep follows the game's list put back).
  ExportReport RestoreLists(const std::optional<RestoredList>& installed,
                            const std::optional<RestoredList>& available,
                            const SavesWrite& saves = SavesWrite::Leave());

  // What writing the Installed list (or the game's list nextList, for a
  // restore) would do to the saved games: the saves file and the game's
  // list on disk read now, without the lock, for the question before the
  // write (SavesWrite::KeepInStep).
  SavesPlan PlanSaves(const std::string* nextList = nullptr) const;

  // The player chose to replace what another program wrote: the lists as
  // they were seen then count as the session's own, so the next write
  // replaces them (and keeps them as the backups). A list changed once
  // more since is still refused.
  void AcceptChanges(const std::vector<ChangedList>& changed);

  // Both list files as they stand on disk now (after another program's
  // change), read as start-up reads them. Nothing of the session changes.
  ListsOnDisk ReadListsOnDisk() const;
  // The player chose the lists on disk over the lists shown: both stores
  // become disk's (the listener is told as for a load), and what the files
  // held then counts as the session's own, so the next write replaces them.
  void TakeListsOnDisk(ListsOnDisk& disk);

  // Whether the writes keep the lists in the history (the default) or, the
  // player's choice, go without it.
  void SetHistoryUse(HistoryUse use) { historyUse_ = use; }

  // Scans a game data file for new cars (ImportFromDataFile): each joins
  // the Available list and, unless writeCarFiles is false, gets a car file
  // in "data\". The status text "Parsing file " + path when the scan begins.
  ImportReport ImportDataFile(const QString& path, size_t bufferSize = kImportBufferSize,
                              bool writeCarFiles = true);

  // Reads one car file and appends its car to the Available list; no
  // duplicate test.
  CarFileImportReport ImportCarFile(const QString& path);

  // ---- the cars' own files ----------------------------------------------------

  // Where the game finds each car's own files (game/CarFiles.h), kept for
  // the session so that a look reads again only what changed: made for
  // GameDir on first use, and made anew when GameDir changes. A caller
  // that looks at the cars calls its Refresh once before the look.
  CarFilesIndex& CarFiles();

 private:
  class Adapter;

  CarStore& MutableStore(Side side) { return side == Side::Installed ? installed_ : available_; }
  // The only ways a store changes after start-up; the listener is told just
  // before and just after.
  bool Append(Side side, CarView car);
  void Remove(Side side, int index);
  ListLoad Load(Side side, const QString& path, ListVariant variant);
  // WriteLists, with the lists' new content taken from `restored` (one per
  // list, the Installed list first) when it is given, else from the stores.
  ExportReport WriteListsFrom(ListSet which, const std::optional<RestoredList>* restored,
                              const SavesWrite& saves);
  // The steps of WriteListsFrom, in its order, the lock held. Each returns
  // false when the write stops there, with report saying why.
  // Each list the write covers, and each a write of this run that stopped
  // half way covered, still holds bytes the session read or wrote; the
  // lists that do not are report.changedElsewhere. opponent and available
  // name the list files.
  bool ListsAreOurs(ListSet which, const QString& opponent, const QString& available,
                    ExportReport& report);
  // The write of this run that stopped half way is finished, or dropped
  // when the player chose to replace another program's list meanwhile.
  bool EndPendingCommit(ExportReport& report);
  // The backup of the list file at path and the new list written in full
  // beside their names and added to commit; written is what the new list
  // holds. The Available list's backup is made only when its file exists,
  // and an empty list (report.availableDeleted) is a deletion.
  bool PrepareInstalled(ListCommit& commit, const QString& path,
                        const std::optional<RestoredList>* restored, ListContent& written,
                        ExportReport& report);
  bool PrepareAvailable(ListCommit& commit, const QString& path,
                        const std::optional<RestoredList>* restored, ListContent& written,
                        ExportReport& report);
  // The saved games as `saves` says, written in full beside their name with
  // their backup and added to commit (last: they follow the lists). For
  // KeepInStep the saves file and the game's list at `opponent` are read
  // again here, under the lock; a plan that is not the one asked about
  // stops the write (report.savesAgain).
  bool PrepareSaves(ListCommit& commit, ListSet which, const QString& opponent,
                    const std::optional<RestoredList>* restored, const SavesWrite& saves,
                    ExportReport& report);
  // The saves file put back to bytes (SavesWrite::PutBack), and the backup
  // of the saves file `now` as read, each added to commit.
  bool PutBackSaves(ListCommit& commit, const std::string& bytes, ExportReport& report);
  bool StageSavesBackup(ListCommit& commit, const SavesReading& now, ExportReport& report);
  // The prepared files put in place as one step; the bytes of the lists in
  // `which` become the session's own (after a failure both the old and the
  // new). A failure after the first file went in place leaves the write
  // pending, finished by the next write.
  void PutInPlace(ListCommit& commit, ListSet which, const ListContent& newOpponent,
                  const ListContent& newAvailable, ExportReport& report);
  // Tells the listener when a commit could not keep the lists in the history.
  void TellHistory(const HistoryKeep& kept);
  void Status(const QString& text);
  // The list files as found at start-up, else the names they are written
  // under.
  QString OpponentPath() const;
  QString AvailablePath() const;
  QString DataDir() const;
  ListIdentity& Known(Side side) {
    return side == Side::Installed ? opponentKnown_ : availableKnown_;
  }
  // After a list was read: its bytes are the session's own.
  void KnowLoaded(Side side, const ListLoad& load, const host::FileStamp& before);

  QString gameDir_;
  CarStore installed_;
  CarStore available_;
  CarRecord importRecord_;
  QString opponentPath_;
  QString availablePath_;
  // What the session read from each list file or last wrote to it.
  ListIdentity opponentKnown_;
  ListIdentity availableKnown_;
  host::GameLock lock_;
  std::chrono::milliseconds lockWait_ = host::GameLock::kDefaultWait;
  // A write of this run stopped while its files were being put in place.
  bool commitPending_ = false;
  // The lists that write covered.
  ListSet pendingLists_{false, false};
  // The player chose to replace another program's list while that write
  // waited: it is dropped, not finished, and the next write writes every
  // list it covered.
  bool dropPending_ = false;
  HistoryUse historyUse_ = HistoryUse::Keep;
  GameListener* listener_ = nullptr;
  GameListener silent_;
  std::unique_ptr<CarFilesIndex> carFiles_;
  QString carFilesDir_;  // the GameDir carFiles_ was made for
};

}  // namespace velk

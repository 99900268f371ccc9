// Installing an add-on whose plan (AddonPlan.h) allows it, taking one out
// again, and finishing either when a run was killed in the middle.
//
// All or nothing: every file of the add-on is streamed from the archive to
// a temporary file of ours beside its place and flushed; the install's
// record (InstallRecord.h) is kept; then the journal (InstallJournal.h)
// names every prepared file and all are renamed into place. A run killed
// at any moment leaves the game without the add-on or, once the journal
// names every prepared file, with all of it after FinishInterruptedInstall.
// A limit passed while streaming, a failure, or a file changed since the
// plan was made stops the install before any rename: every temporary file
// goes and no file of the game has changed.
//
// The caller holds the game's lock (Game::Lock) for the whole of each call.
// The cars' lines are not put in any list here: the session adds them to
// Cars Available (or takes them out of the lists) through its commit.
#pragma once

#include "cars/CarRecord.h"
#include "files/Files.h"
#include "session/AddonPlan.h"
#include "session/InstallJournal.h"
#include "session/InstallRecord.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace velk {

// What becomes of the files whose place holds a file with other bytes
// (TargetState::Differs). Cancel is not installing at all.
enum class ConflictAnswer {
  Keep,     // the file on disk stays; the add-on's is not written
  Replace,  // the add-on's file replaces it; its bytes are kept in the record
};

// Told of the bytes streamed so far and of the bytes the plan declares.
using InstallProgress = std::function<void(int64_t done, int64_t total)>;

struct AddonInstallReport {
  // The step that failed; nothing was installed unless pending is set.
  host::FileStatus error;
  // A limit passed while streaming: nothing was installed.
  AddonStop stop = AddonStop::None;
  QString stopEntry;
  // The failure came while the files were renamed into place: the journal
  // stays, and the next FinishInterruptedInstall puts the rest in place.
  bool pending = false;
  int record = 0;  // the install's record, when it was installed
  // The lines of the cars whose files were placed: for the session to add
  // to Cars Available.
  std::vector<CarRecord> cars;
  // Paths relative to the game folder, as on disk.
  QStringList written;   // new files
  QStringList found;     // already there with the same bytes
  QStringList replaced;  // files of other bytes replaced (Replace)
  QStringList kept;      // files of other bytes left as they were (Keep)
  QStringList madeFolders;

  bool installed() const { return !error && stop == AddonStop::None; }
};

// Installs what the plan places (plan.CanInstall() must be true). A file
// whose place has changed since the plan in a way the plan did not name (a
// file appeared, or one of the same bytes changed) stops the install: no
// file is ever replaced that the player was not asked about.
AddonInstallReport InstallAddon(const AddonPlan& plan, ConflictAnswer answer,
                                const InstallProgress& progress = {});

struct UninstallReport {
  host::FileError failure() const { return *error; }
  host::FileStatus error;  // the step that failed
  bool pending = false;    // as for the install: the next start finishes it
  // The cars of the install: for the session to take out of both lists
  // through its commit.
  std::vector<CarRecord> cars;
  QStringList removed;   // files the install wrote, removed
  QStringList restored;  // files it replaced, their old bytes put back
  QStringList changed;   // files changed since the install: kept
  QStringList shared;    // files another recorded install also holds: kept
  QStringList removedFolders;
};

// Takes out the install recorded as `record` in the game in gameDir: the
// files it wrote that still hold its bytes are removed, the files it
// replaced get their old bytes back, a file changed since is kept (and
// named), a file another recorded install also holds is kept, the folders
// it made are removed when empty, and the record goes. All or nothing, as
// the install.
UninstallReport UninstallAddon(const QString& gameDir, int record);

struct InstallRecovery {
  host::FileStatus error;
  bool found = false;       // a journal was there
  bool rolledBack = false;  // its run had not prepared every file: none was put in place
  bool finished = false;    // its run was putting the files in place: now all are
  JournalKind kind = JournalKind::Install;
  int record = 0;
  // A journal that was not obeyed (outside its bounds, or not for the files
  // and the record there): why, and the name it was set aside under.
  // Nothing was changed by it.
  QString refusal;
  QString setAside;
};

// The call for start-up, under the game's lock, after the lists' own
// (FinishInterruptedWrites) and before the stale temporary files are
// removed: finishes or rolls back an install or uninstall that a killed
// run left in the game in gameDir. No journal: nothing to do.
InstallRecovery FinishInterruptedInstall(const QString& gameDir);

}  // namespace velk

// Replacing the list files, the game's saved games and their backups as one
// step: every new file is written in full and flushed beside its name first,
// and only then are they all put in place by renames. Before the first
// rename a small marker of ours in the data directory names the prepared
// files, so that a run killed between two renames is finished by the next
// start: the two lists and the saved games on disk are always all old or
// all new, never some of each.
#pragma once

#include "files/Files.h"
#include "session/ListHistory.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace velk {

// The marker's name in the data directory: one of ours (it starts with a
// dot and ends in neither ".txt" nor ".C2C").
inline const QString kCommitMarkerName = QStringLiteral(".velk-commit");

// True for the names a commit may put in place or delete: the two list
// files, the saved games "SAVEDGAMES.ARS" and their backups, in any letter
// case. A marker naming anything
// else (one planted by someone else) is not obeyed.
bool IsCommitTargetName(const QString& name);

struct CommitReport {
  host::FileStatus error;  // the step that failed, if one did
  // The files put in place (or deleted), and those that were not, by their
  // paths, in the order of the commit.
  QStringList replaced;
  QStringList notReplaced;
  // The failure came after the marker was written: the files not replaced
  // wait beside their names and the next start puts them in place.
  bool pending = false;
  // A marker that was not obeyed (not one this program wrote, or its
  // prepared files are not the ones it was written for): why, and the name
  // it was set aside under, unread past that point. Nothing was deleted or
  // installed by it.
  QString refusal;
  QString setAside;
  // What keeping the lists in the history came to (session/ListHistory.h):
  // when it was refused, nothing was changed (error says why).
  HistoryKeep history;
};

class ListCommit {
 public:
  // All files of the commit lie in dataDir (a resolved path, '/' separated,
  // with or without a final '/').
  explicit ListCommit(const QString& dataDir);
  // Discards every prepared file that was not put in place, unless the
  // commit is pending.
  ~ListCommit();
  ListCommit(const ListCommit&) = delete;
  ListCommit& operator=(const ListCommit&) = delete;

  // A file written in full beside its target (host::PrepareCopy,
  // TextWriter::Prepare); the commit puts it in place. The target's name
  // must be one IsCommitTargetName takes.
  void AddReplacement(const host::PreparedFile& prepared);
  // A file the commit deletes (an emptied Available list's file).
  void AddDeletion(const QString& path);
  // Whether the commit keeps the lists in the history first (the default).
  void SetHistoryUse(HistoryUse use) { historyUse_ = use; }

  // Keeps the lists about to be replaced in the game's history (a refusal
  // changes nothing), writes the marker, then renames each prepared file
  // over its target and deletes the files named, in the order they were
  // added, then removes the marker. A failure before the first rename changes no file (and the
  // prepared files are discarded); one after it leaves the marker and the
  // files not yet in place for the next start.
  CommitReport Commit();

 private:
  struct Step {
    QString temp;    // empty for a deletion
    QString target;  // full path
  };
  QString dir_;
  std::vector<Step> steps_;
  bool pending_ = false;
  bool done_ = false;
  HistoryUse historyUse_ = HistoryUse::Keep;
};

// Finishes a commit that a killed run left half done in dataDir: the lists
// still to be replaced are kept in the history (unless the killed run kept
// them), then the files its marker names that still wait beside their
// targets are put in place and
// the deletions are made, then the marker is removed. No marker: nothing to
// do. A marker this program could not have written, or one whose prepared
// files are not the very files it names (session/CommitMarker.h), is not
// obeyed at all: it is renamed aside (refusal and setAside say so) and no
// file is deleted or installed.
CommitReport FinishInterruptedCommit(const QString& dataDir);

// Drops that commit instead: the prepared files that still wait are
// removed, and so is the marker; no list or backup is touched. For a run
// that is about to write every list the commit covered anew. A marker that
// is not one of ours is set aside as FinishInterruptedCommit sets it aside.
CommitReport DropInterruptedCommit(const QString& dataDir);

}  // namespace velk

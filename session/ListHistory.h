// The history of a game's two list files and its saved games. Whenever a
// write of the lists replaces or deletes "data\opponent.txt" or
// "data\available.txt", both lists as they stood just before are kept
// outside the game, in $XDG_DATA_HOME/velk/history/ (by default
// ~/.local/share/velk/history/): one folder per game, named by a hash of the
// game directory's real path, holding a manifest (manifest.json) and the
// kept files, each named by the hash of its bytes so that equal versions are
// kept once. Whenever the write replaces the saved games
// "data\SAVEDGAMES.ARS" too, the group keeps them as well. The folder and
// its files are reached without following links (session/HistoryFolder.h).
//
// The versions kept by one write form a group. The group that holds the
// first version of a list that VELK ever replaced is kept for good; of the
// others the newest kKeptGroups. Only velk-cli's history and restore read
// the history.
//
// A manifest is taken only in the exact shape VELK writes; any other is
// set aside unread as manifest.json.refused (then -2, ...) and a new
// history begins beside it; it never deletes the kept files that stood in
// the folder when it began, only those its own groups brought.
//
// While the history holds no first version of a list that a write
// replaces, a write whose lists cannot be kept is refused (nothing
// changes); once it does, a history that cannot be written never stops a
// write (the failure is reported and the write goes on).
#pragma once

#include "cars/CarStore.h"
#include "session/GameListener.h"
#include "files/Files.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

// One list file as it stood just before a write of the lists.
struct HistoryVersion {
  Side list = Side::Installed;
  // The write replaced or deleted this list; false when it left it as it
  // was (the group keeps it so that a restore puts back both lists).
  bool replaced = false;
  bool absent = false;  // the list had no file
  QString blob;         // the file in the game's history folder holding its bytes
  int cars = 0;         // as VELK reads the list
  qint64 bytes = 0;
};

// The game's saved games as they stood just before a write that replaced
// them.
struct HistorySaves {
  bool absent = false;  // there was no saves file
  QString blob;         // the file in the game's history folder holding its bytes
  int records = 0;      // records of 0x328 bytes (game/Saves.h); 0 when it is no whole number
  qint64 bytes = 0;
};

// Both lists as they stood just before one write, and the saved games when
// the write replaced them.
struct HistoryGroup {
  int id = 0;
  QDateTime time;                        // UTC
  QString program;                       // the program that made the write: "velk-cli 1.0.0"
  std::vector<HistoryVersion> versions;  // one per list, the Installed list first
  std::optional<HistorySaves> saves;     // only when the write replaced the saved games

  const HistoryVersion* Version(Side list) const;
  bool Replaced(Side list) const;
};

struct HistoryLog {
  QString game;  // the game directory's real path
  // The id the next group takes; ids are positive and below 2^31, and a
  // history whose nextId is 2^31 takes no more groups.
  qint64 nextId = 1;
  std::vector<HistoryGroup> groups;  // oldest first
  // The kept files that stood in the folder when this history began (an
  // earlier history's, its manifest gone or set aside): never deleted.
  QStringList foreign;

  // The group holding the first version of `list` that a write replaced;
  // null when there is none.
  const HistoryGroup* First(Side list) const;
  // The oldest group: both lists as they stood before VELK first changed
  // one of them. Null for an empty history.
  const HistoryGroup* Oldest() const;
  const HistoryGroup* Find(int id) const;
  // The oldest group that kept the saved games; null when there is none.
  const HistoryGroup* FirstSaves() const;
  // Kept for good: it holds the first replaced version of a list, or the
  // first saved games kept.
  bool KeptForGood(const HistoryGroup& group) const;
};

// Which lists a write replaces (or deletes, or creates), and whether it
// replaces the saved games.
struct HistoryLists {
  bool installed = false;
  bool available = false;
  bool saves = false;
};

// How a write of the lists uses the history.
enum class HistoryUse {
  // Both lists are kept before the write; see HistoryKeep for when a write
  // is refused.
  Keep,
  // The player chose to write without the history: nothing is kept.
  Skip,
};

// What keeping the lists before a write came to.
struct HistoryKeep {
  // The lists were not kept: why.
  host::FileStatus error;
  // ... and the write must not go on (nothing may change): the history
  // holds no first version of a list the write replaces (or cannot be
  // read to tell), or it has given its last id. Never set for a write a
  // killed run began, which is finished whatever the history holds.
  bool refused = false;
  // A manifest that was not of VELK's exact shape was set aside: which, why
  // and under what name. Told once: the new history's manifest is read from
  // then on.
  host::FileStatus setAside;
};

class ListHistory {
 public:
  // The newest groups kept besides those kept for good.
  static constexpr int kKeptGroups = 50;
  // The last id a group can take (2^31 - 1).
  static constexpr qint64 kLastId = 2147483647;
  // The manifest's name in the game's history folder, and the name a
  // manifest not understood is set aside under (then "-2", "-3", ...).
  static constexpr const char* kManifestName = "manifest.json";
  static constexpr const char* kRefusedName = "manifest.json.refused";

  // The history of the game in gameDir (any path to it: the real path is
  // the key, so links to one game share one history).
  explicit ListHistory(const QString& gameDir);

  // The folder of all games' histories (HistoryRoot); empty when neither
  // XDG_DATA_HOME nor HOME names one.
  static QString Root();
  // The game's real path and its history folder.
  const QString& game() const { return game_; }
  const QString& folder() const { return folder_; }

  // Reads the manifest into log; nothing is written. A game with no
  // history yet gives an empty log and no failure; a manifest that cannot
  // be read, is a link, or is not of VELK's exact shape is a failure.
  [[nodiscard]] host::FileStatus Read(HistoryLog& log) const;
  // Where the bytes of a version (not absent) are kept.
  QString VersionPath(const HistoryVersion& version) const;
  // Reads the bytes kept of a version (not absent). The file is opened
  // without following a link, must be a regular file, and its bytes must
  // hash to its name; anything else is a failure saying what is wrong.
  [[nodiscard]] host::FileStatus ReadVersion(const HistoryVersion& version,
                                             host::FileText& bytes) const;
  // The same for the saved games a group kept (not absent).
  QString SavesPath(const HistorySaves& saves) const;
  [[nodiscard]] host::FileStatus ReadSaves(const HistorySaves& saves, host::FileText& bytes) const;

  // Keeps both lists as they stand now, the files at installedPath and
  // availablePath, as a new group in which `replacing` are the lists the
  // coming write changes, with the saved games at savesPath when it replaces
  // them (replacing.saves); then drops the groups no longer kept and the
  // files only they named. A manifest not understood is set aside first.
  // On failure nothing is left of the new group (no kept file it wrote).
  // rolledForward: the write was begun by a run that was stopped; when the
  // newest group already holds what each list holds now, that run kept it
  // before it stopped, and nothing is added.
  [[nodiscard]] HistoryKeep Keep(const QString& installedPath, const QString& availablePath,
                                 HistoryLists replacing, bool rolledForward = false,
                                 const QString& savesPath = QString()) const;

 private:
  QString game_;
  QString key_;  // the game's folder name in Root()
  QString folder_;
};

// The one call the lists' commit makes before it changes a list file: the
// targets are the files the commit replaces or deletes (full paths in
// dataDir, the game's data directory); when a list file or the saved games
// are among them, both lists (and the saved games, when they are) are kept
// in the history of the game that holds dataDir (unless `use` says to skip
// it).
[[nodiscard]] HistoryKeep KeepListsBeforeCommit(const QString& dataDir, const QStringList& targets,
                                                bool rolledForward,
                                                HistoryUse use = HistoryUse::Keep);

// The bytes a kept version of a list is put back with: as kept, followed by
// the line that ends every list written (kListEnd) when its last line is not
// that line already. An empty file stays empty.
std::string RestoredListBytes(std::string_view kept);

// What changed from one version of a list to another, car by car (all
// eleven fields compared): the cars `to` holds that `from` lacks (added)
// and those `from` holds that `to` lacks (removed).
struct ListDifference {
  int added = 0;
  int removed = 0;
};
ListDifference CompareLists(const CarStore& from, const CarStore& to);

}  // namespace velk

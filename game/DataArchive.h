// The game's archive "DATA.TWT" in the game folder (a pack, game/Pack.h),
// which the game opens at start-up for the whole session: while it is there
// and its table lists a file, the game reads the archive's copy of that file
// and not the loose one in "data\". For VELK's lists that is
// "OPPONENT.TXT" (the game then ignores "data\opponent.txt", whatever VELK
// writes there) and "RACES.TXT" (the races name places in the archive's
// opponent list, counted against the archive's copy of the race list).
#pragma once

#include <QString>

#include <optional>
#include <string>

namespace velk {

struct DataArchiveReading {
  QString path;           // the archive as found on disk; empty when there is none
  bool readable = false;  // VELK could read its table as a pack's
  QString problem;        // why not, when it could not
  // The table's names of OPPONENT.TXT and RACES.TXT (any letter case),
  // empty when it lists none.
  std::string opponentList;
  std::string races;
  // The archive's copy of RACES.TXT, when the table lists one and its bytes
  // could be read (at most kMaxListFileBytes); else racesProblem says why.
  std::optional<std::string> racesBytes;
  QString racesProblem;

  bool exists() const { return !path.isEmpty(); }
  // The game reads the archive's OPPONENT.TXT and ignores data\opponent.txt.
  bool hidesOpponentList() const { return readable && !opponentList.empty(); }
  // The game reads the archive's RACES.TXT and ignores data\races.txt.
  bool hidesRaces() const { return readable && !races.empty(); }
  // An archive VELK cannot read as a pack: the game may read its copy of
  // either list, and VELK cannot tell.
  bool cannotTell() const { return exists() && !readable; }
};

// "DATA.TWT" (any letter case) of the game directory gameDir (ending in a
// path separator): its table, and the archive's copy of RACES.TXT. Only the
// table and that copy are read, however large the archive.
DataArchiveReading ReadDataArchive(const QString& gameDir);

}  // namespace velk

// How the game itself reads its opponent list "data\opponent.txt", and what
// it makes of a list VELK shows or is about to write: where the game stops
// at start-up, where it takes a car's values from other lines than VELK
// does, and where a value is one it cannot use. Also the places in the list
// that the game's races name ("data\RACES.TXT", read only), which a new
// order or a deleted car gives to another car.
//
// VELK's own reader (OpponentListFile) stays as it is; this is the second
// reader of the same bytes, the one that decides whether the game starts.
#pragma once

#include "cars/CarRecord.h"
#include "cars/CarStore.h"
#include "game/Findings.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

// ---- findings ------------------------------------------------------------------

// The file a finding's line is in.
enum class GameFindingFile { List, Races };

struct GameFinding {
  FindingKind kind = FindingKind::BadCount;
  uint64_t line = 0;  // 1-based line of `file`; 0: none
  GameFindingFile file = GameFindingFile::List;
  std::string car;    // the car's name as VELK shows it (the file's bytes); may be empty
  int carNumber = 0;  // the car's place in VELK's list, counted from 1; 0: none
  QString what;       // in a player's words, without the line and the car

  FindingLevel level() const { return LevelOf(kind); }
  bool isError() const { return level() == FindingLevel::Error; }
  // "car "Ironclad": what" ("car 3 of the list, whose name is empty: what"
  // when VELK shows it without a name; what alone without a car).
  QString describe() const;
  // "Line 17, car "Ironclad": what", "RACES.TXT line 40, what" (parts left
  // out when unknown).
  QString text() const;
};

// ---- the game's reading of a list ----------------------------------------------

// One opponent as the game holds it, and the line each of its eleven values
// came from.
struct GameOpponent {
  // Texts without their leading blanks and TABs; ShortDriverName,
  // NetAvailability and FileName their first token; Strength and CostToBuy
  // the number the game reads, in decimal, or empty when it reads none.
  CarRecord values;
  std::array<uint64_t, CarRecord::kFieldCount> lines{};
};

struct GameListReading {
  std::optional<int64_t> count;  // the number of opponents, when it reads one
  std::vector<GameOpponent> opponents;  // in list order, as far as the game read
  bool starts = false;  // the game reads the list to its "END" and goes on
  // The stops, and the values the game cannot use (numbers, availability,
  // room): line numbers only, no car names.
  std::vector<GameFinding> findings;
};

// The game's reading of a list file's bytes.
GameListReading ReadListAsGame(std::string_view bytes);

// A list file as both readers take it: the findings of every place where
// the game stops, reads a car from other lines than VELK, or holds a value
// it cannot use, in line order, each naming the car as VELK shows it.
struct GameListCheck {
  GameListReading game;
  std::vector<GameFinding> findings;
  int errors() const;
};
// True when the game starts on the list and takes each of its cars from the
// lines VELK takes it from (CheckListForGame would find no error): one pass,
// no memory, for the common case.
bool GameReadsAsVelk(std::string_view bytes);

// Errors alone leaves out the warnings of values (room, availability),
// which cost time to tell on a long list, and keeps no value of the
// opponents (their lines only).
enum class GameCheckScope { All, Errors };
GameListCheck CheckListForGame(std::string_view bytes, GameCheckScope scope = GameCheckScope::All);

// ---- the places races name ------------------------------------------------------

struct RacePlace {
  std::string race;   // the race's name
  uint64_t line = 0;  // the line of RACES.TXT that names the place
  int place = 0;      // counted from 0: the first car of the list is place 0
};

struct RacesReading {
  bool exists = false;    // the file is there
  QString path;           // as found on disk
  // Set when VELK cannot follow the file (or cannot read it): the reason,
  // with its line. The places are then unknown.
  std::optional<GameFinding> unreadable;
  std::vector<RacePlace> places;  // in file order
};

// The places named in the bytes of a RACES.TXT.
RacesReading ReadRaces(std::string_view bytes);
// "data\RACES.TXT" of the game directory gameDir (ending in a separator);
// exists is false and nothing else set when there is none.
RacesReading ReadRacesFile(const QString& gameDir);

// The places of races that a new list gives to a car with other values than
// the list on disk, or that lie past its end.
std::vector<GameFinding> RacePlaceChanges(const GameListReading& onDisk,
                                          const GameListReading& next,
                                          const RacesReading& races);
// The places of races past the end of a list.
std::vector<GameFinding> RacePlacesPastEnd(const GameListReading& list,
                                           const RacesReading& races);

// ---- what the front ends ask ------------------------------------------------------

// The game's list on disk at start-up: its findings when the game stops on
// it or reads it differently from VELK (nothing otherwise), and RACES.TXT's
// unreadable finding when there is one.
struct StartupGameReport {
  QString listPath;
  std::vector<GameFinding> listFindings;  // empty unless one is an error
  std::optional<GameFinding> racesUnreadable;
  QString racesPath;
  bool empty() const { return listFindings.empty() && !racesUnreadable; }
};
StartupGameReport CheckGameListAtStartup(const QString& gameDir, std::string_view listBytes,
                                         const QString& listPath);

// Before the Installed list (the first count cars of installed) replaces
// the game's list "data\opponent.txt" of gameDir: how the game would read the new list, and
// the races' places it changes against the list on disk now. Empty when
// there is nothing to say.
std::vector<GameFinding> CheckListBeforeWrite(const QString& gameDir, const CarStore& installed,
                                              int count);

// The box's list of findings, one "• " line each: at most `most` lines,
// then "and N more".
QString FindingLines(const std::vector<GameFinding>& findings, int most = 20);

}  // namespace velk

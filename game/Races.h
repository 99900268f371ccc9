// The places in the opponent list that the game's races name
// ("data\RACES.TXT", read only): the opponents a race names, and the
// opponents a "cars" race asks to be wasted. A new order or a deleted car
// gives them to another car.
#pragma once

#include "game/Findings.h"
#include "game/GameReading.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

struct RacePlace {
  std::string race;   // the race's name
  uint64_t line = 0;  // the line of RACES.TXT that names the place
  int place = 0;      // counted from 0: the first car of the list is place 0
  // Named as an opponent to be wasted ("cars" races, type 1), not as one
  // to race.
  bool target = false;
};

// The opponents a race names in its list of opponents: by their places,
// and by the strength asked of a random pick (-k asks for strength k).
struct RaceLineup {
  std::string race;
  uint64_t line = 0;  // the line of the race's name
  std::vector<int> places;
  struct Pick {
    int64_t strength = 0;  // k, 1 or more
    uint64_t line = 0;
  };
  std::vector<Pick> picks;  // in file order
};

struct RacesReading {
  bool exists = false;    // the file is there
  QString path;           // as found on disk
  // Set when VELK cannot follow the file (or cannot read it): the reason,
  // with its line. The places are then unknown.
  std::optional<GameFinding> unreadable;
  std::vector<RacePlace> places;  // in file order
  std::vector<RaceLineup> lineups;  // one for each race, in file order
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

}  // namespace velk

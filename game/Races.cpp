#include "game/Races.h"

#include "cars/ListFormat.h"
#include "files/Files.h"
#include "game/GameLines.h"

#include <algorithm>
#include <limits>

namespace velk {
namespace {

// The race list as the game reads it, line by line: the settings, then one
// race after another up to the race name "END". A step returns false once
// the file cannot be followed; the reason is then set.
class RaceReader {
 public:
  explicit RaceReader(std::string_view bytes) : lines_(bytes) {
    races_.exists = true;
    // The lines the game reads, counted first: a count beyond them cannot be.
    GameLines counter(bytes);
    while (counter.Next()) ++total_;
  }

  RacesReading Read() {
    if (!Skip(7)) return std::move(races_);  // the settings
    for (;;) {
      const std::optional<GamePiece> name = Next();
      if (!name || name->text == kListEnd || !ReadRace(std::string(name->text), name->line)) {
        break;
      }
    }
    return std::move(races_);
  }

 private:
  void Unreadable(uint64_t line, const QString& why) {
    GameFinding f = MakeGameFinding(FindingKind::RacesUnreadable, line, why);
    f.file = GameFindingFile::Races;
    races_.unreadable = f;
    races_.places.clear();
    races_.lineups.clear();
  }

  std::optional<GamePiece> Next() {
    std::optional<GamePiece> piece = lines_.Next();
    if (piece) {
      ++taken_;
    } else {
      Unreadable(lines_.line(),
                 QStringLiteral("the file ends before the line \"END\" that ends its races"));
    }
    return piece;
  }

  bool Skip(int n) {
    for (int k = 0; k < n; ++k) {
      if (!Next()) return false;
    }
    return true;
  }

  // The next line's number.
  std::optional<int64_t> Number() {
    const std::optional<GamePiece> piece = Next();
    if (!piece) return std::nullopt;
    const std::string_view token = FirstToken(piece->text);
    const std::optional<int64_t> value = GameNumber(token);
    if (!value) {
      Unreadable(piece->line, QStringLiteral("the game reads a number here, but %1 is none")
                                  .arg(QuotedText(token)));
    }
    line_ = piece->line;
    return value;
  }

  // The next line's count of lines to follow: -1 is none; below that, or
  // beyond the lines left, VELK cannot follow the file.
  std::optional<int64_t> Count() {
    const std::optional<int64_t> n = Number();
    if (!n) return std::nullopt;
    if (*n < -1 || (*n > 0 && uint64_t(*n) > total_ - taken_)) {
      Unreadable(line_, QStringLiteral("%1 lines are to follow here, but %2")
                            .arg(*n)
                            .arg(*n < -1 ? QStringLiteral("a count is never below -1")
                                         : QStringLiteral("the file holds fewer")));
      return std::nullopt;
    }
    return std::max<int64_t>(*n, 0);
  }

  // A count, then that many places: the opponents a race names, or those
  // a "cars" race asks to be wasted (targets).
  bool ReadPlaces(const std::string& race, bool targets) {
    const std::optional<int64_t> named = Count();
    if (!named) return false;
    for (int64_t k = 0; k < *named; ++k) {
      const std::optional<int64_t> place = Number();
      if (!place) return false;
      if (*place >= 0 && *place <= std::numeric_limits<int>::max()) {
        races_.places.push_back(RacePlace{race, line_, int(*place), targets});
        if (!targets) races_.lineups.back().places.push_back(int(*place));
      } else if (*place < 0 && !targets) {
        races_.lineups.back().picks.push_back(RaceLineup::Pick{-*place, line_});
      }
    }
    return true;
  }

  // The lines that follow by the race's type.
  bool ReadByType(const std::string& race, int64_t type) {
    switch (type) {
      case 0:
      case 3:
        return Skip(1);
      case 1:
        return ReadPlaces(race, true);
      case 2: {
        const std::optional<int64_t> k = Count();
        return k && Skip(int(*k));
      }
      case 4:
        return Skip(2);
      case 5:
        return Skip(3);
      default:
        return true;
    }
  }

  // A race after its name.
  bool ReadRace(const std::string& race, uint64_t line) {
    races_.lineups.push_back(RaceLineup{race, line});
    if (!Skip(3)) return false;  // its text file, interface element, number of opponents
    if (!ReadPlaces(race, false)) return false;
    if (!Skip(4)) return false;  // nastiness, power-ups, time awards, boundary race
    const std::optional<int64_t> type = Number();
    if (!type || !Skip(1)) return false;  // the timers
    if (!ReadByType(race, *type)) return false;
    if (!Skip(*type == 0 ? 3 : 1)) return false;  // completion bonus (and two more lines)
    return Skip(2);                               // description, expansion
  }

  GameLines lines_;
  RacesReading races_;
  uint64_t total_ = 0;  // the lines the game reads in the file
  uint64_t taken_ = 0;  // ... and those read so far
  uint64_t line_ = 0;   // the line of the last number read
};

// "the race "X" names place 3 of the list (counted from 0)", and for a
// target "... as a car to waste".
QString NamesPlace(const RacePlace& place) {
  return QStringLiteral("the race %1 names place %2 of the list (counted from 0)%3")
      .arg(QuotedText(place.race))
      .arg(place.place)
      .arg(place.target ? QStringLiteral(" as a car to waste") : QString());
}

GameFinding RaceFinding(FindingKind kind, const RacePlace& place, const QString& what) {
  GameFinding f = MakeGameFinding(kind, place.line, what);
  f.file = GameFindingFile::Races;
  return f;
}

}  // namespace

RacesReading ReadRaces(std::string_view bytes) { return RaceReader(bytes).Read(); }

RacesReading ReadRacesFile(const QString& gameDir) {
  const QString path = host::ResolvePath(gameDir + QStringLiteral("data\\races.txt"));
  if (!host::Exists(path)) return {};
  QString problem;
  const std::optional<host::FileText> text = ReadGameText(path, problem);
  RacesReading races;
  if (!text) {
    races.exists = true;
    GameFinding f = MakeGameFinding(FindingKind::RacesUnreadable, 0, problem);
    f.file = GameFindingFile::Races;
    races.unreadable = f;
  } else {
    races = ReadRaces(*text);
  }
  races.path = path;
  return races;
}

std::vector<GameFinding> RacePlaceChanges(const GameListReading& onDisk,
                                          const GameListReading& next,
                                          const RacesReading& races) {
  std::vector<GameFinding> out;
  if (races.unreadable) return out;
  const size_t before = onDisk.opponents.size();
  const size_t after = next.opponents.size();
  for (const RacePlace& place : races.places) {
    const size_t p = size_t(place.place);
    if (p >= after) {
      // Past the end already: nothing changes for this race.
      if (p >= before) continue;
      out.push_back(RaceFinding(FindingKind::RacePlacePastEnd, place,
                                QStringLiteral("%1, where %2 stands now; the new list of %3 cars "
                                               "ends before it, and the game meets no car there")
                                    .arg(NamesPlace(place),
                                         QuotedText(onDisk.opponents[p].values.CarName))
                                    .arg(after)));
      continue;
    }
    if (p < before && onDisk.opponents[p].values == next.opponents[p].values) continue;
    out.push_back(RaceFinding(
        FindingKind::RacePlaceChanged, place,
        QStringLiteral("%1: %2 stands there now, the new list puts %3 there")
            .arg(NamesPlace(place),
                 p < before ? QuotedText(onDisk.opponents[p].values.CarName)
                            : QStringLiteral("no car"),
                 QuotedText(next.opponents[p].values.CarName))));
  }
  return out;
}

std::vector<GameFinding> RacePlacesPastEnd(const GameListReading& list,
                                           const RacesReading& races) {
  std::vector<GameFinding> out;
  if (races.unreadable || !list.starts) return out;
  for (const RacePlace& place : races.places) {
    if (place.place < list.read) continue;
    out.push_back(RaceFinding(FindingKind::RacePlacePastEnd, place,
                              QStringLiteral("%1, but the list of %2 cars ends before it: the "
                                             "game meets no car there")
                                  .arg(NamesPlace(place))
                                  .arg(list.read)));
  }
  return out;
}

}  // namespace velk

/*
 * Measures a list's cars against the fixed rooms the game keeps for names, for random-opponent
 * candidates and for cars that are not never, and against the random picks its races ask for.
 * CheckLimits first sends the cars through CheckCars, then counts them by strength and hands those
 * counts to CheckRace with each race. Findings gather in one vector, cars before races, and are
 * not sorted by line. When the races cannot be used, CheckCars tests the room for each strength
 * instead, so a crowded strength is told either on a car or on races. StartingCarChange stands
 * apart and compares only the first car of two lists.
 */
#include "game/Limits.h"

#include "cars/ListFormat.h"
#include "game/GameLines.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <set>

namespace velk {
namespace {

// These index both VelkCar::fields and VelkCar::lines, so they must follow the order of a car's
// eleven lines, counted from 0.
constexpr int kStrengthField = 3;
constexpr int kShortDriverField = 1;
constexpr int kFileNameField = 6;

// How many cars of each strength from 1 to 5 (index 0 unused).
using Strengths = std::array<int64_t, 6>;

// Also guards the indexing of Strengths, which has slots 0 to 5 only: a strength read from a list
// must pass here before it is used as an index.
bool IsPickable(int64_t strength) { return strength >= 1 && strength <= 5; }

// A car's strength as the game reads it; nothing when it reads no number.
std::optional<int64_t> StrengthOf(const VelkCar& car) {
  return GameNumber(FirstToken(car.fields[kStrengthField]));
}

// The case of ASCII letters is ignored and the whole word must match: "NEVER" counts, "nevermore"
// does not. An empty availability is not never, so such a car takes up room in CheckCars.
bool IsNever(const VelkCar& car) {
  const std::string_view word = FirstToken(car.fields[kAvailabilityField]);
  constexpr std::string_view kNever = "never";
  // The sizes are compared first because std::equal is given no end for kNever and would read past
  // it on a longer word.
  return word.size() == kNever.size() &&
         std::equal(word.begin(), word.end(), kNever.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; });
}

QString CarsOf(int64_t n, int64_t strength) {
  return n == 1 ? QStringLiteral("1 car of strength %1").arg(strength)
                : QStringLiteral("%1 cars of strength %2").arg(n).arg(strength);
}

// Ties a finding to the line of one field of car i, which must exist. That line is 0 when the
// field lies past the end of the file. The name is copied, so the finding does not depend on the
// list's bytes, and carNumber counts from 1 where i counts from 0.
GameFinding OnCar(FindingKind kind, const std::vector<VelkCar>& cars, size_t i, int field,
                  const QString& what) {
  GameFinding f = MakeGameFinding(kind, cars[i].lines[size_t(field)], what);
  f.car = std::string(cars[i].fields[kCarNameField]);
  f.carNumber = int(i) + 1;
  return f;
}

// The names a car's files and face are found by, against the game's rooms.
void CheckNames(const std::vector<VelkCar>& cars, size_t i, std::vector<GameFinding>& out) {
  const std::string_view shortName = FirstToken(cars[i].fields[kShortDriverField]);
  // Only the last dot cuts: "a.b.bmp" gives the face "a.b", and a name without a dot is taken
  // whole.
  const size_t dot = shortName.rfind('.');
  const std::string_view face = dot == std::string_view::npos ? shortName : shortName.substr(0, dot);
  if (face.size() > kFaceNameRoom) {
    out.push_back(OnCar(FindingKind::FaceNameOverRoom, cars, i, kShortDriverField,
                        QStringLiteral("the driver's face name %1 (ShortDriverName up to its last "
                                       "dot) is %2 bytes long; the game has room for %3 and "
                                       "writes the rest over what follows it")
                            .arg(QuotedText(face))
                            .arg(face.size())
                            .arg(kFaceNameRoom)));
  }
  const std::string_view name = FirstToken(cars[i].fields[kFileNameField]);
  if (name.empty()) return;  // a line the game skips: told by its reading
  // The branches exclude one another, so a FileName gets at most one finding. Their order matters
  // too: size() is unsigned, and the lengths below 4, for which size() - 4 would wrap round to a
  // huge number, are caught here.
  if (name.size() < kShortestFileName) {
    out.push_back(OnCar(FindingKind::FileNameTooShort, cars, i, kFileNameField,
                        QStringLiteral("FileName %1 has fewer than 5 characters: the game takes "
                                       "its last four off to find the car's folder and pack, "
                                       "which leaves no name, and a race with the car cannot "
                                       "load")
                            .arg(QuotedText(name))));
  } else if (name.size() > kFileNameRoom) {
    out.push_back(OnCar(FindingKind::FileNameOverRoom, cars, i, kFileNameField,
                        QStringLiteral("FileName %1 is %2 bytes long; the game has room for %3 "
                                       "and writes the rest over what follows it")
                            .arg(QuotedText(name))
                            .arg(name.size())
                            .arg(kFileNameRoom)));
  } else if (name.size() - 4 > kCarFolderNameRoom) {
    const std::string_view folder = name.substr(0, name.size() - 4);
    out.push_back(OnCar(FindingKind::CarFolderNameOverRoom, cars, i, kFileNameField,
                        QStringLiteral("FileName %1 less its last four characters, %2, is %3 "
                                       "bytes long; the game has room for %4 and writes the "
                                       "rest over what follows it")
                            .arg(QuotedText(name), QuotedText(folder))
                            .arg(folder.size())
                            .arg(kCarFolderNameRoom)));
  }
}

// The cars one by one: their names, the 61st that is not never, and (when
// the races are not known) the 41st of a strength.
void CheckCars(const std::vector<VelkCar>& cars, bool racesKnown, const QString& why,
               std::vector<GameFinding>& out) {
  Strengths seen{};
  int64_t notNever = 0;
  for (size_t i = 0; i < cars.size(); ++i) {
    CheckNames(cars, i, out);
    const std::optional<int64_t> strength = StrengthOf(cars[i]);
    // The count goes up inside the condition, after the strength is known to be a valid index.
    // Testing for equality tells each strength once: with room for 40, the 41st car is reported
    // and the 42nd only counted.
    if (!racesKnown && strength && IsPickable(*strength) &&
        ++seen[size_t(*strength)] == kRandomPickRoom + 1) {
      out.push_back(OnCar(FindingKind::StrengthOverRoom, cars, i, kStrengthField,
                          QStringLiteral("this is car %1 of strength %2: a race that asks for a "
                                         "random opponent of strength %2 overruns the game's "
                                         "room for %3 candidates, and the game's memory is "
                                         "corrupted at that race (%4, so which races do is not "
                                         "known)")
                              .arg(kRandomPickRoom + 1)
                              .arg(*strength)
                              .arg(kRandomPickRoom)
                              .arg(why)));
    }
    // A never car stops the condition before the increment and takes no room. Equality again gives
    // one finding for the whole list, on the first car too many.
    if (!IsNever(cars[i]) && ++notNever == kNotNeverRoom + 1) {
      out.push_back(OnCar(FindingKind::TooManyNotNever, cars, i, kAvailabilityField,
                          QStringLiteral("this is car %1 whose availability is not never: once "
                                         "the game is completed, its car-changing screen offers "
                                         "them all in a room of %2, which they overrun")
                              .arg(kNotNeverRoom + 1)
                              .arg(kNotNeverRoom)));
    }
  }
}

// The strengths a race's pick can reach: the strength asked; a stronger
// one when the earlier picks (`earlier` of them) can have taken every car
// left of the strengths before it; any from 1 to 5 when they can have
// taken every car left from the strength asked to 5. `left` counts the
// cars of each strength the race does not name.
std::set<int64_t> Reachable(int64_t asked, int64_t earlier, const Strengths& left) {
  // Example: asked 3, one earlier pick, and 1, 2 and 4 cars left of strengths 3, 4 and 5. Strength
  // 3 goes in and gone is 1; the earlier pick can have taken that car, so 4 goes in and gone is 3;
  // that exceeds 1, so the result is 3 and 4.
  std::set<int64_t> reach;
  int64_t gone = 0;  // cars of the strengths tried so far
  for (int64_t s = asked; s <= 5; ++s) {
    if (!IsPickable(s)) continue;
    if (!reach.empty() && gone > earlier) return reach;
    reach.insert(s);
    gone += left[size_t(s)];
  }
  // Comes into play when no strength stopped the loop. With 2 cars left of strength 5 and 5 asked,
  // two earlier picks open all strengths, one does not. An asked strength above 5 skips the loop,
  // leaves gone at 0 and so reaches all five.
  if (gone <= earlier) {
    for (int64_t s = 1; s <= 5; ++s) reach.insert(s);
  }
  return reach;
}

// One race's random picks against the cars of each strength.
void CheckRace(const RaceLineup& race, const std::vector<VelkCar>& cars, const Strengths& all,
               std::vector<GameFinding>& out) {
  Strengths left = all;
  int64_t pickable = all[1] + all[2] + all[3] + all[4] + all[5];
  // The set drops repeated places, so a car the race names twice is taken off the counts once.
  for (const int place : std::set<int>(race.places.begin(), race.places.end())) {
    // The cast turns a negative place into a huge number, so this one test passes over places on
    // either side of the list.
    if (size_t(place) >= cars.size()) continue;
    const std::optional<int64_t> s = StrengthOf(cars[size_t(place)]);
    if (!s || !IsPickable(*s)) continue;
    --left[size_t(*s)];
    --pickable;
  }
  const auto add = [&](FindingKind kind, uint64_t line, const QString& what) {
    GameFinding f = MakeGameFinding(kind, line, what);
    f.file = GameFindingFile::Races;
    out.push_back(std::move(f));
  };
  for (size_t i = 0; i < race.picks.size(); ++i) {
    // i is the number of picks before this one, whatever strengths they asked for. Reachable thus
    // assumes the worst case, that they all took cars this pick could have had.
    const std::set<int64_t> reach = Reachable(race.picks[i].strength, int64_t(i), left);
    QStringList over;
    for (const int64_t s : reach) {
      // The room is held against the whole list's count, not left: with 41 cars of a strength and
      // one of them named by the race, the pick is still reported.
      if (all[size_t(s)] > kRandomPickRoom) over << CarsOf(all[size_t(s)], s);
    }
    if (over.isEmpty()) continue;
    const bool asked = reach.count(race.picks[i].strength) > 0 && reach.size() == 1;
    add(FindingKind::RandomPickOverrun, race.picks[i].line,
        QStringLiteral("the race %1 asks for a random opponent of strength %2 here%3, and the "
                       "list holds %4: the game gathers the candidates in room for %5, which "
                       "they overrun, and its memory is corrupted at that race")
            .arg(QuotedText(race.race))
            .arg(race.picks[i].strength)
            .arg(asked ? QString()
                       : QStringLiteral(" (when none is left the game tries the stronger ones, "
                                        "then any)"))
            .arg(over.join(QStringLiteral(" and ")))
            .arg(kRandomPickRoom));
  }
  // Each pick uses up a car. With 3 pickable cars, one of them named, two picks still fit and a
  // third is reported.
  if (int64_t(race.picks.size()) > pickable) {
    add(FindingKind::RaceHangs, race.line,
        QStringLiteral("the race %1 asks for %2 random opponents, but the list holds %3 cars of "
                       "strength 1 to 5 that it does not name: the game keeps looking for one to "
                       "pick for ever (it hangs at that race)")
            .arg(QuotedText(race.race))
            .arg(race.picks.size())
            .arg(std::max<int64_t>(pickable, 0)));
  }
}

}  // namespace

std::vector<GameFinding> CheckLimits(const std::vector<VelkCar>& cars, const RacesReading& races) {
  std::vector<GameFinding> out;
  const bool racesKnown = races.exists && !races.unreadable;
  // Goes only into findings made when the races are not known; otherwise its words are not used.
  const QString why = races.exists ? QStringLiteral("VELK cannot follow data/races.txt")
                                   : QStringLiteral("there is no data/races.txt");
  CheckCars(cars, racesKnown, why, out);
  // Counted over the whole list before any race is checked, since each CheckRace starts from these
  // totals and takes its own named cars off a copy.
  Strengths all{};
  for (const VelkCar& car : cars) {
    const std::optional<int64_t> s = StrengthOf(car);
    if (s && IsPickable(*s)) ++all[size_t(*s)];
  }
  if (racesKnown) {
    for (const RaceLineup& race : races.lineups) CheckRace(race, cars, all, out);
  } else if (!cars.empty() && all[1] + all[2] + all[3] + all[4] + all[5] == 0) {
    out.push_back(MakeGameFinding(
        FindingKind::NoCarToPick, 0,
        QStringLiteral("no car of the list has a strength from 1 to 5: a race that asks for a "
                       "random opponent keeps looking for one for ever (the game hangs at that "
                       "race; %1, so which races do is not known)")
            .arg(why)));
  }
  return out;
}

std::optional<GameFinding> StartingCarChange(const GameListReading& onDisk,
                                             const std::vector<VelkCar>& next) {
  // A reading told to keep no opponents also ends here, so onDisk must have kept at least its
  // first one for a change to be noticed.
  if (onDisk.opponents.empty() || next.empty()) return std::nullopt;
  const std::string& now = onDisk.opponents[0].values.CarName;
  // The game's CarName is held without its leading blanks, so they are dropped here too; otherwise
  // an indented but equal name would pass for a change.
  const std::string_view then = DropLeadingBlanks(next[0].fields[kCarNameField]);
  if (then == now) return std::nullopt;
  GameFinding f = OnCar(FindingKind::StartingCarChanged, next, 0, kCarNameField,
                        QStringLiteral("new games will start with %1 instead of %2: place 0 of "
                                       "the list is the car every new game starts with")
                            .arg(QuotedText(then), QuotedText(now)));
  return f;
}

}  // namespace velk

// What VELK finds in a game's files, in one table: every kind of finding,
// whether it is an error or a warning, and whether it stops a command given
// --strict. Each check of the game's files adds the rows of its kinds here.
#pragma once

#include <cstdint>

namespace velk {

// An error is something the game or VELK's readers lose or misread, or
// that stops the game; a warning is legal but likely a mistake.
enum class FindingLevel { Error, Warning };

enum class FindingKind : uint8_t {
  // ---- the game's reading of its list ("data\opponent.txt")
  // The game stops at start-up.
  BadCount,         // the first line the game reads gives no number of opponents
  TooFewOpponents,  // "END" where an opponent should begin: the count is too large
  FileEndsEarly,    // the file ends before the count's opponents are read
  EndMissing,       // after the count's opponents the next line is not "END"
  // The game reads a car into the wrong fields.
  SkippedFieldLine,  // a line VELK takes as a field, which the game skips
  LineReadAsField,   // a line VELK takes no field from, which the game reads as one
  CarAfterEnd,       // a car VELK takes after the "END" where the game stops reading
  CarOnCountLine,    // a car VELK takes from the line the game reads as its number of opponents
  LongLine,          // a line longer than the game's 255 bytes
  NumberNotParsing,  // Strength or CostToBuy that is no number to the game
  // Legal to the game, but likely to go wrong.
  TextOverRoom,         // a text longer than the game's room for it
  UnknownAvailability,  // NetAvailability none of never, eagle, hawk, all

  // ---- the places the game's races name ("data\RACES.TXT")
  RacePlaceChanged,  // a place a race names will hold another car
  RacePlacePastEnd,  // a place a race names lies past the end of the list
  RacesUnreadable,   // RACES.TXT cannot be followed; its places are not known

  // ---- VELK's own reading of the lists and the car files
  CaseTwinNames,         // names in data\ equal but for letter case
  FileUnreadable,        // a list or car file that cannot be opened or read
  ListFileTooLong,       // a list file longer than VELK's readers take
  LineOverReadersLimit,  // a line longer than VELK's readers hold
  TooManyCars,           // a list of more cars than a list holds
  CarCutShort,           // a car of a list cut short by the end of its file
  CarFileCutShort,       // a car file cut short
  NameNotFileName,       // a car name that cannot be a file name
  CarTwiceInList,        // a car twice in one list
  CarInBothLists,        // a car in both lists

  kLast = CarInBothLists,
};

inline constexpr int kFindingKinds = int(FindingKind::kLast) + 1;

// The row of a kind in the table.
struct FindingRow {
  FindingKind kind;
  FindingLevel level;
  // Whether a command given --strict refuses to write when it finds one:
  // every error does, and so does a finding that a race would meet another
  // car or none.
  bool stopsStrict;
};

const FindingRow& RowOf(FindingKind kind);
inline FindingLevel LevelOf(FindingKind kind) { return RowOf(kind).level; }
inline bool StopsStrict(FindingKind kind) { return RowOf(kind).stopsStrict; }

}  // namespace velk

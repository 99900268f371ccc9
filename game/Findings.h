// What VELK finds in a game's files, in one table: every kind of finding,
// whether it is an error or a warning, and whether it stops a command given
// --strict. Each check of the game's files adds the rows of its kinds here.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
  LoneCr,            // a lone CR, which ends a line for VELK but not for the game
  NumberNotParsing,  // Strength or CostToBuy that is no number to the game
  // Legal to the game, but likely to go wrong.
  TextOverRoom,         // a text longer than the game's room for it
  UnknownAvailability,  // NetAvailability none of never, eagle, hawk, all in any case

  // ---- the places the game's races name ("data\RACES.TXT")
  RacePlaceChanged,  // a place a race names will hold another car
  RacePlacePastEnd,  // a place a race names lies past the end of the list
  RacesUnreadable,   // RACES.TXT cannot be followed; its places are not known

  // ---- the game's limits, from the list as it would be written
  RandomPickOverrun,      // a race's random pick can reach a strength of more than 40 cars
  RaceHangs,              // a race asks for more random opponents than there are cars to pick
  StrengthOverRoom,       // more than 40 cars of a strength, the races not known
  NoCarToPick,            // no car of strength 1 to 5, the races not known
  TooManyNotNever,        // more than 60 cars whose availability is not never
  FileNameTooShort,       // a FileName of fewer than 5 characters
  FileNameOverRoom,       // a FileName over 31 bytes
  CarFolderNameOverRoom,  // the FileName less its last four characters over 14 bytes
  FaceNameOverRoom,       // the driver's face name over 13 bytes
  StartingCarChanged,     // place 0, where new games start, holds another car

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

  // ---- the game's saved games ("data\SAVEDGAMES.ARS")
  SavesUnreadable,    // the saves file cannot be read
  SavesUnfollowable,  // the saves file is not one VELK can follow: never written
  SaveOutOfStep,      // a save drives another car than the list holds at its place

  // ---- the cars' own files ("data\cars\B\", "data\cars\B.TWT")
  // A race with the car stops the game.
  CarFilesNoFolder,    // neither the car's folder nor its pack is there
  CarFilesNoCarFile,   // the FileName file is in neither
  CarFilesNoActor,     // B.ACT is in neither
  CarFilesNoModel,     // no .DAT is in either
  CarFilesNameLine,    // the FileName file's name line is not the FileName
  // Legal, or not known.
  CarFilesNoMaterial,  // no .MAT: the car is drawn without its surfaces
  CarFilesCannotTell,  // a pack, folder or car file VELK cannot read

  // ---- the game's archive "DATA.TWT"
  ArchiveHoldsList,    // it holds OPPONENT.TXT: the game ignores data\opponent.txt
  ArchiveHoldsRaces,   // it holds RACES.TXT: the game reads that copy of the races
  ArchiveUnreadable,   // VELK cannot read it as a pack: the game may read its copies

  kLast = ArchiveUnreadable,
};

inline constexpr int kFindingKinds = int(FindingKind::kLast) + 1;

// The row of a kind in the table.
struct FindingRow {
  FindingKind kind;
  FindingLevel level;
  // Whether a command given --strict refuses to write when it finds one:
  // every error does, and so does a finding that a race would meet another
  // car or none, or that the races' places cannot be known.
  bool stopsStrict;
};

const FindingRow& RowOf(FindingKind kind);
inline FindingLevel LevelOf(FindingKind kind) { return RowOf(kind).level; }
inline bool StopsStrict(FindingKind kind) { return RowOf(kind).stopsStrict; }

// ---- findings kept and counted ------------------------------------------------------

// The most findings a check keeps; the rest are counted only.
inline constexpr size_t kMostFindingsKept = 1000;

struct FindingTally {
  int64_t errors = 0;
  int64_t warnings = 0;
  int64_t stoppingStrict = 0;

  void Count(FindingKind kind, int64_t n = 1) {
    (LevelOf(kind) == FindingLevel::Error ? errors : warnings) += n;
    if (StopsStrict(kind)) stoppingStrict += n;
  }
  void Add(const FindingTally& other) {
    errors += other.errors;
    warnings += other.warnings;
    stoppingStrict += other.stoppingStrict;
  }
  int64_t total() const { return errors + warnings; }
};

// Findings in the order found: the first kMostFindingsKept are kept, and
// every one is counted. It reads as the vector of the kept ones.
template <class F>
class KeptFindings {
 public:
  void Add(F f) {
    tally_.Count(f.kind);
    if (kept_.size() < kMostFindingsKept) {
      kept_.push_back(std::move(f));
    } else {
      leftOut_.Count(f.kind);
    }
  }
  // Counts findings that were left out elsewhere.
  void CountLeftOut(const FindingTally& tally) {
    tally_.Add(tally);
    leftOut_.Add(tally);
  }
  // The last one added becomes f, counted anew; lastKept says whether it
  // was kept.
  void ReplaceLast(F f, FindingKind was, bool lastKept) {
    tally_.Count(was, -1);
    tally_.Count(f.kind);
    if (lastKept) {
      kept_.back() = std::move(f);
    } else {
      leftOut_.Count(was, -1);
      leftOut_.Count(f.kind);
    }
  }
  // Whether the last one added was kept.
  bool lastKept() const { return leftOut_.total() == 0 && !kept_.empty(); }

  // All of them, and those left out.
  const FindingTally& tally() const { return tally_; }
  const FindingTally& leftOutTally() const { return leftOut_; }
  int64_t leftOut() const { return leftOut_.total(); }
  const std::vector<F>& kept() const { return kept_; }
  operator const std::vector<F>&() const { return kept_; }

  bool empty() const { return kept_.empty(); }
  size_t size() const { return kept_.size(); }
  const F* data() const { return kept_.data(); }
  const F& operator[](size_t i) const { return kept_[i]; }
  F& operator[](size_t i) { return kept_[i]; }
  const F& back() const { return kept_.back(); }
  F& back() { return kept_.back(); }
  auto begin() const { return kept_.begin(); }
  auto end() const { return kept_.end(); }
  auto begin() { return kept_.begin(); }
  auto end() { return kept_.end(); }

 private:
  std::vector<F> kept_;
  FindingTally tally_;
  FindingTally leftOut_;
};

// ---- a finding of the game's reading ----------------------------------------------

// The file a finding's line is in: the game's list on disk, the list as it
// would be written, the race list.
enum class GameFindingFile { List, WrittenList, Races };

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
  // "Line 17, car "Ironclad": what", "data/opponent.txt as it would be
  // written, line 17, car ...", "RACES.TXT line 40, what" (parts left out
  // when unknown).
  QString text() const;
};

GameFinding MakeGameFinding(FindingKind kind, uint64_t line, const QString& what);

// A text of one of the game's files in quotes, its first 40 bytes when it
// is longer.
QString QuotedText(std::string_view bytes);

// The box's list of findings, one "• " line each: at most `most` lines,
// then "and N more" (leftOut more beside those given).
QString FindingLines(const std::vector<GameFinding>& findings, int most = 20,
                     int64_t leftOut = 0);

// ---- a finding of the check, in a file on disk --------------------------------------

struct Finding {
  using Level = FindingLevel;
  Finding(FindingKind kind, QString file, int line, QString what);

  FindingKind kind;
  Level level;   // the level of its kind
  QString file;  // the file as found on disk
  int line = 0;  // counted from 1; 0 for the file as a whole
  QString what;

  bool stopsStrict() const { return StopsStrict(kind); }
  // "FILE:LINE: error: what" ("FILE: warning: what" without a line).
  QString text() const;
};

struct CheckReport {
  KeptFindings<Finding> findings;  // in the order the files were read
  int errors() const { return int(findings.tally().errors); }
  int warnings() const { return int(findings.tally().warnings); }
  // How many stop a command given --strict.
  int stoppingStrict() const { return int(findings.tally().stoppingStrict); }
  // How many were counted but not kept.
  int64_t leftOut() const { return findings.leftOut(); }
};

}  // namespace velk

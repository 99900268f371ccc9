// What a new opponent list does to the game's saved games, and the saves
// rewritten so that each keeps its cars.
//
// The saves name cars by their place in the list the game reads, so both
// lists here are the cars as the game holds them (CarsAsGameHolds): the
// installed list on disk, whose places the saves name now, and the one about
// to be written.
//
// Nothing here writes the saves file in place: PrepareSavesFile stages its
// new bytes beside it, and the commit puts them there with the lists.
#pragma once

#include "cars/CarRecord.h"
#include "files/Files.h"
#include "game/GameReading.h"
#include "game/Saves.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace velk {

// ---- the same car before and after -----------------------------------------------

// The cars of a list as the game holds them, in place order.
std::vector<CarRecord> CarsAsGameHolds(const GameListReading& list);
// The same of a list file's bytes.
std::vector<CarRecord> CarsAsGameHolds(std::string_view listBytes);

// For each place of before, the place of the same car in after, or -1 when
// it is not in after. A car is the same car when its eleven values are
// equal, else when its FileName and CarName are; equal cars map in list
// order (the k-th of before to the k-th of after), and each car of after is
// the same car as one of before at most.
std::vector<int> MapCars(const std::vector<CarRecord>& before,
                         const std::vector<CarRecord>& after);

// ---- findings ------------------------------------------------------------------

enum class SaveFindingKind {
  // The save's FileName is not that of the car at its driven place: it is
  // out of step with the list on disk already, and never rewritten.
  OutOfStep,
  // As it is, the save would own or drive another car than now.
  OtherCar,
  // As it is, a place of the save would lie past the end of the new list.
  PastEnd,
  // The save owns or drives a car that leaves Cars Installed.
  LosesCar,
  // The update cannot keep the save's cars (a FileName longer than the save
  // has room for, or no car left to drive): the save is left as it is.
  Refused,
};

// Each finding is a warning: a save is never a reason not to write a list.
struct SaveFinding {
  SaveFindingKind kind = SaveFindingKind::OtherCar;
  int record = 0;  // counted from 0, in file order
  QString save;    // "the save of "Anna" (record 1, 12/05/24 14:22)"
  QString what;    // in a player's words, without the save

  // "the save of ...: what", first letter capitalised.
  QString text() const;
};

// ---- the update ------------------------------------------------------------------

struct SaveUpdate {
  enum class Outcome {
    Kept,       // the change leaves the save's places as they are
    Rewritten,  // the save's places (and maybe its car) are rewritten
    OutOfStep,  // out of step with the list on disk: left as it is
    Refused,    // the update cannot keep its cars: left as it is
  };
  int record = 0;  // counted from 0, in file order
  Outcome outcome = Outcome::Kept;
  // The record after the update: the bytes as read unless Rewritten, and
  // then those bytes with only the owned count, the owned places, the
  // driven place and (when the save drives another car) its FileName
  // changed.
  std::string bytes;
  // What the update changes, for the question, naming the save; empty when
  // Kept.
  QString text;
};

struct SavesPlan {
  SavesReading saves;                 // the file as read
  std::vector<SaveUpdate> updates;    // one a record, in file order
  // What the new list does to the saves left as they are, in file order.
  std::vector<SaveFinding> findings;
  std::string bytes;  // the whole file after the update

  // A record is rewritten: the update changes the file.
  bool rewrites() const;
  // The texts of the rewritten, out-of-step and refused saves, in file
  // order, for the question.
  std::vector<QString> texts() const;
};

// The update of every record of saves when the installed list onDisk is
// replaced by next. Every owned car that stays gets its new place; an owned
// car that leaves is dropped from the owned list; the driven car gets its
// new place, and a save whose driven car leaves drives its first owned car
// still installed; a save left owning no car owns and drives place 0. The
// FileName at 0x12 is rewritten only when the save drives another car: the
// first token of that car's FileName, padded with NUL to 32 bytes (a token
// over 31 bytes refuses that save's update). An owned place that names no
// car of onDisk stays as it is. A file that is not followable gets no
// updates, and its bytes stay.
SavesPlan PlanSavesUpdate(SavesReading saves, const std::vector<CarRecord>& onDisk,
                          const std::vector<CarRecord>& next);

// The question's list: one "• " line a text, at most `most` lines, then
// "and N more".
QString SaveUpdateLines(const SavesPlan& plan, int most = 20);

// ---- at the commit -----------------------------------------------------------------

// At the commit, under the lock: the saves file of gameDir read again and
// the same update planned on those bytes, so that a record the game
// appended since the question is kept (rewritten by the same rules when it
// is in step with onDisk, else as it is). changedSinceQuestion is set when
// the file's bytes are not those of asked (the game saved meanwhile): the
// question is then due again with the new plan.
SavesPlan ReplanSavesUpdate(const QString& gameDir, const SavesPlan& asked,
                            const std::vector<CarRecord>& onDisk,
                            const std::vector<CarRecord>& next, bool& changedSinceQuestion);

// Writes the plan's bytes in full to a temporary file beside the saves
// file, flushed to disk, for the commit to rename into place (or Discard).
// Refused, with nothing written, when the file is not followable or the
// plan rewrites no record.
[[nodiscard]] host::FileStatus PrepareSavesFile(const SavesPlan& plan,
                                                host::PreparedFile& prepared);

}  // namespace velk

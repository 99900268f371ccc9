// An add-on on a game session, for every front end: the archive reviewed
// (its plan, what cannot be placed, and what the game would find of each of
// its cars once it is installed), installed under the game's lock with the
// cars' lines joining a list in memory, taken out again with the cars
// leaving both lists. The front end asks the player's questions between the
// steps and writes the lists afterwards through the session's commit, as for
// any change of the lists.
#pragma once

#include "cars/CarRecord.h"
#include "files/Files.h"
#include "session/AddonInstall.h"
#include "session/AddonPlan.h"
#include "session/Game.h"
#include "session/InstallRecord.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace velk {

// What the game would find of one car of the add-on after the install,
// its files as the plan places them over what is on disk now (the add-on's
// bytes where a file of other bytes is there: as Replace leaves them).
struct AddonCarCheck {
  QString car;       // the car's name, decoded
  QString fileName;  // its FileName
  // The errors the install would bring: a race that loads the car stops
  // the game. In a player's words, without the car's name.
  QStringList newErrors;
  // The check could not read a file of the archive for it: why.
  QString cannotTell;
};

struct AddonReview {
  AddonPlan plan;
  std::vector<AddonCarCheck> checks;  // one for each car placed, in the plan's order
  // What cannot be placed, one line each: the cars whose files the archive
  // does not hold, and the files of no car with the ".C2C"s that are no
  // car file (left where they are: the install leaves them out).
  QStringList carsLeftOut;
  QStringList filesLeftOut;

  // The number of errors the install would bring, over every car.
  int newErrors() const;
  // The cars placed.
  int carsPlaced() const;
};

// Makes the plan of the archive for the game in gameDir and checks each
// car placed as the game would find it afterwards. Nothing is written.
AddonReview ReviewAddon(const QString& archive, const QString& gameDir,
                        const AddonLimits& limits = AddonLimits{});

// One line for the player for each refusal and stop of a plan that cannot
// be installed (the archive unreadable, an entry refused, a limit passed,
// a file in the way); empty when it can.
QStringList AddonRefusals(const AddonPlan& plan);

struct AddonSessionInstall {
  // The game's lock could not be taken (lockBusy: another program held it
  // for the whole wait): nothing was installed.
  host::FileStatus lockError;
  bool lockBusy = false;
  AddonInstallReport report;
  // The cars whose lines joined the list, and those that did not fit.
  std::vector<CarRecord> added;
  std::vector<CarRecord> didNotFit;
};

// Installs what the plan places (InstallAddon) under the game's lock, taken
// when the session does not hold it and given up again; then the lines of
// the cars installed join the end of the list `to`, in memory only.
AddonSessionInstall InstallAddonInto(Game& game, const AddonPlan& plan, ConflictAnswer answer,
                                     Side to, const InstallProgress& progress = {});

// The lines of every car of the plan (placed or not) join the end of the
// list `to`, in memory only, as an import of their ".C2C" files would
// bring them: "install the lines only". Returns the cars added; those that
// did not fit go to didNotFit.
std::vector<CarRecord> AddAddonLines(Game& game, const AddonPlan& plan, Side to,
                                     std::vector<CarRecord>* didNotFit = nullptr);

// Whether two cars are the same car of an add-on: the same name (as a
// name is matched: letter case, blanks at the ends aside) and the same
// FileName (letter case aside).
bool SameAddonCar(const CarRecord& a, const CarRecord& b);

// The recorded installs of the game in gameDir that hold a car whose name
// is `name` (the player's words, matched as velk-cli matches a car's name).
[[nodiscard]] host::FileStatus FindInstallsOfCar(const QString& gameDir, const QString& name,
                                                 std::vector<InstallRecord>& found);

struct AddonSessionUninstall {
  host::FileStatus lockError;
  bool lockBusy = false;
  UninstallReport report;
  // The cars of the record taken out of each list, in memory.
  std::vector<CarRecord> fromInstalled;
  std::vector<CarRecord> fromAvailable;
};

// Takes every car of both lists that is one of `cars` (SameAddonCar) out
// of its list, in memory only; out names them.
void TakeRecordCarsOut(Game& game, const std::vector<CarRecord>& cars,
                       AddonSessionUninstall& out);

// Uninstalls the install recorded as `record` (UninstallAddon) under the
// game's lock, taken when the session does not hold it; then its cars
// leave both lists in memory. When the uninstall failed the lists stay.
AddonSessionUninstall UninstallAddonFrom(Game& game, int record);

// The install record that holds car, when the window is to offer to
// remove its files along with the car: the record holds the car, and no
// other car of either list shown, or of either list on disk, has the B of
// a car of that install (the car itself, shown and on disk, counts once
// in each). Zero when there is none (or the records cannot be read).
int RecordToOfferFor(const Game& game, const CarRecord& car);

}  // namespace velk

// What an add-on's archive holds for the game, found without writing
// anything: the cars' list lines (each ".C2C" file, read by VELK's car-file
// reader, and each list file in the layout of VELK's lists), and for each
// car, with B its FileName less the last four characters, the car's files
// (a folder named B holding the FileName, or a pack B.TWT) and its pictures
// (a folder BCI or a pack BCI.TWT), anywhere in the archive: under
// "data/cars/", at the archive's top, under a top folder. Each car found is
// placed: its folder or pack into data\cars\, its pictures into
// data\intrface\carimage\, every folder in the letter case of the one on
// disk. What cannot be placed is named: a car whose files the archive does
// not hold, and the files of no car.
//
// The archive is read once for its headers and its small text files (the
// ".C2C"s and the lists), and once more only when a file of the same size
// as one to be placed is on disk already, to tell whether its bytes are the
// same. Every entry passes the rules of AddonNames.h, and the archive the
// limits below, or the plan says why it cannot be installed.
#pragma once

#include "cars/CarRecord.h"
#include "files/Files.h"
#include "session/AddonNames.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace velk {

// The bounds an add-on stays within. Past one of them the plan, or the
// install while it streams, stops: nothing is installed.
struct AddonLimits {
  int64_t maxEntries = 20000;
  int64_t maxFileBytes = int64_t(512) << 20;
  int64_t maxTotalBytes = int64_t(2) << 30;
  // Bytes written per byte of the archive read.
  int64_t maxExpansion = 200;
  // The most bytes of a ".C2C" or a list file read for its lines.
  int64_t maxTextBytes = int64_t(1) << 20;
};

enum class AddonStop {
  None,
  TooManyEntries,  // more than maxEntries entries
  FileTooLarge,    // an entry of more than maxFileBytes
  TooLargeInAll,   // more than maxTotalBytes in all
  Expands,         // more than maxExpansion bytes written per byte read
};

// A car of the add-on: its lines and where its files are in the archive.
struct AddonCar {
  CarRecord record;
  QString source;    // the entry its lines come from
  QString fileName;  // the FileName as the game takes it (its first token)
  QString base;      // B: fileName less its last four characters
  // The archive's folders and packs found for it, as paths in the archive
  // ("MyCar/data/cars/EAGLE9"); empty when there is none.
  QString folder;
  QString pack;
  QString pictures;
  QString picturesPack;
  // Why the car cannot be placed; empty when it can.
  QString notPlaced;

  bool placed() const { return notPlaced.isEmpty(); }
};

enum class TargetState {
  New,      // nothing is there
  Same,     // a file with the same bytes is there: left alone, recorded as found
  Differs,  // a file with other bytes is there: replaced only when the player says so
  Blocked,  // a folder, a link or something else than a file is in the way
};

// One file the install writes.
struct AddonFile {
  int entry = 0;      // the entry's place in the archive, from 0
  QString entryPath;  // its name in the archive
  // Where it goes, relative to the game folder, '/' between the parts, in
  // the letter case it has (or gets) on disk: "data/CARS/EAGLE9/EAGLE9.TXT".
  QString target;
  int64_t size = -1;  // as the archive declares it
  TargetState state = TargetState::New;
  QString blocked;  // what is in the way, for Blocked
};

struct EntryRefusal {
  QString entry;
  QString why;  // in a player's words
};

struct AddonPlan {
  QString archive;  // the archive's path
  QString gameDir;  // the game folder, with a final '/'
  QString format;   // libarchive's name of it
  // The archive is the game's own DATA.TWT, a pack (game/Pack.h), to be
  // unpacked into data\ (session/DataUnpack.h): each file's entry is its
  // place in the pack's table, and the install's record says so.
  bool gameArchive = false;
  AddonLimits limits;
  // The archive could not be opened or read.
  host::FileStatus error;
  AddonStop stop = AddonStop::None;
  QString stopEntry;  // the entry at which the limit was passed
  int entries = 0;    // entries read
  std::vector<AddonCar> cars;
  std::vector<AddonFile> files;  // in the archive's order
  std::vector<EntryRefusal> refused;
  QStringList notOfACar;      // files of the archive that belong to no car
  QStringList notCarFiles;    // ".C2C" entries that are no car file: "entry: why"

  // Every check passed and there is something to place: no error, no stop,
  // no entry refused, nothing in the way, and at least one file.
  bool CanInstall() const;
  // The files placed over one with other bytes (TargetState::Differs).
  int conflicts() const;
  // The cars whose files the archive does not hold.
  int carsNotPlaced() const;
  // The bytes of the files to place, as declared.
  int64_t bytes() const;
};

// Reads the archive at archivePath for the game in gameDir (ending in a
// separator) and makes the plan. Nothing is written.
AddonPlan PlanAddon(const QString& archivePath, const QString& gameDir,
                    const AddonLimits& limits = AddonLimits{});

// The text of a stop: "the archive holds more than 20000 entries".
QString DescribeStop(AddonStop stop, const QString& entry, const AddonLimits& limits);

// The game's FileName of a car as a name: its line's first token (after
// blanks, TABs, commas and '/'), decoded from Windows-1252.
QString GameFileName(const CarRecord& car);

}  // namespace velk

// Where the game finds a car's own files, and what it finds there. The
// game opens them when a race loads the car, not at start-up; a file it
// cannot find then stops it in the middle of loading the race.
//
// For a car whose FileName is F (the first token of the field), B is F less
// its last four characters. The game looks in the pack "data\cars\B.TWT"
// first and in the folder "data\cars\B\" after it; a file counts as found
// in either. Every name is looked up without regard to letter case (on
// disk as host::ResolvePath looks up names, in a pack ASCII letters alone).
// It needs there the file F itself, "B.ACT" and at least one model
// ("*.DAT"), and it loads every material ("*.MAT"). F's name line must be
// F again: the first line the game reads, after an optional "VERSION n"
// line and an optional "BOY" or "GIRL" line, its first token equal to F
// without regard to case.
//
// The car's pictures (none is needed) come from the folder
// "data\intrface\carimage\BCI\" or the pack "BCI.TWT" beside it: "BA.TIF"
// to "BF.TIF" and the driver's face.
//
// Paths in what follows are relative to the game directory, with '/'
// between names, spelled as on disk as far as the names exist there and as
// the game asks for them after that ("data/CARS/EAGLE3/EAGLE3.ACT").
#pragma once

#include "files/FileStamp.h"
#include "files/Files.h"
#include "game/Pack.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

enum class CarFileProblemKind {
  // Errors: a race that loads the car stops the game.
  FileNameTooShort,  // under 5 characters: the game cannot cut the last four
  NoFolderOrPack,    // neither data\cars\B\ nor data\cars\B.TWT is there
  CarFileMissing,    // the file F ("Can't load car resolution-independant file")
  ActorMissing,      // B.ACT
  NoModel,           // no *.DAT ("Can't find main car model")
  NameLineDiffers,   // F's name line is not F ("File F is corrupted")
  // Warnings.
  NoMaterial,  // no *.MAT: the car is drawn without its surfaces
  CannotTell,  // a pack, folder or car file VELK cannot read: the game may
               // find the files there
};

enum class CarFileLevel { Error, Warning };
CarFileLevel CarFileLevelOf(CarFileProblemKind kind);

struct CarFileProblem {
  CarFileProblemKind kind = CarFileProblemKind::NoFolderOrPack;
  // The file the game would miss, where it looks for it last (the folder),
  // or the pack, folder or file VELK cannot read or finds wrong; empty for
  // a FileName under 5 characters.
  QString path;
  QString what;  // in a player's words, without the car's name

  CarFileLevel level() const { return CarFileLevelOf(kind); }
  bool isError() const { return level() == CarFileLevel::Error; }
};

// A file of the car that the game finds.
struct CarFileFound {
  enum class Role { CarFile, Actor, Model, Material };
  Role role = Role::CarFile;
  QString name;  // as the pack or the folder spells it
  QString path;  // the file, or the pack that holds it
  bool inPack = false;
};

// What the game finds of one car's files.
struct CarFilesLook {
  std::string fileName;  // the FileName's first token, as the game holds it
  std::string base;      // B; empty when the FileName is under 5 characters
  QString packPath;      // the pack; empty when there is none
  QString folderPath;    // the folder, ending in '/'; empty when there is none
  std::vector<CarFileFound> found;       // the pack's first, each file once
  std::vector<CarFileProblem> problems;  // in the order the game meets them

  int errors() const;
  int warnings() const;
  // No error: as far as VELK can tell, a race loads the car.
  bool racable() const { return errors() == 0; }
};

// One of the car's pictures, found or not.
struct CarPicture {
  std::string name;   // "EAGLE3A.TIF" ... "EAGLE3F.TIF", the face "VLAD64.TIF"
  bool face = false;  // the driver's face
  bool found = false;
  QString path;        // the file, or the pack that holds it; empty when not found
  bool inPack = false;
  PackEntry entry;     // in the pack
};

// What the index did to disk, counted since it was made: to show that a
// second look reads nothing that did not change.
struct CarFilesWork {
  uint64_t stamps = 0;      // stat calls
  uint64_t listings = 0;    // directories read
  uint64_t packTables = 0;  // pack tables read
  uint64_t carFiles = 0;    // car files (or pack members) read for their name line
};

// The listing of data\cars\, of each car's folder, each pack's table and
// each car file's name line, kept for a session. A look uses what is kept;
// Refresh makes the next look take each folder's, pack's and car file's
// stamp (files/FileStamp.h) once, and read again only what changed. Not
// for use by two threads at once.
class CarFilesIndex {
 public:
  // gameDir ends in a path separator. Nothing is read until the first look.
  explicit CarFilesIndex(QString gameDir);
  ~CarFilesIndex();
  CarFilesIndex(const CarFilesIndex&) = delete;
  CarFilesIndex& operator=(const CarFilesIndex&) = delete;

  // Starts a new check: every folder, pack and car file is stamped again
  // when a look next needs it, and read again when its stamp changed.
  // Between two calls a folder or pack is stamped at most once.
  void Refresh();

  // What the game finds of the car whose FileName field is fileName. The
  // look stays valid, and unchanged, until the next Refresh.
  const CarFilesLook& Look(std::string_view fileName);

  // BA.TIF to BF.TIF and then the driver's face: the first token of
  // shortDriverName up to its last dot (the whole token when it has no
  // dot) followed by "64.TIF"; no face when that token is empty. The pack
  // BCI.TWT is looked in before the folder BCI\. Empty for a FileName
  // under 5 characters.
  std::vector<CarPicture> Pictures(std::string_view fileName, std::string_view shortDriverName);

  // The bytes of a picture Pictures found (at most kMaxPictureBytes).
  [[nodiscard]] host::FileStatus ReadPicture(const CarPicture& picture, std::string& bytes) const;
  static constexpr size_t kMaxPictureBytes = size_t(32) << 20;

  const CarFilesWork& work() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The name the game reads in a car file whose first bytes are `bytes` (all
// of the file when whole): the first token of its first line after an
// optional "VERSION n" and an optional "BOY" or "GIRL" line. Nothing when
// the bytes end before that line (not whole: VELK cannot tell from them).
std::optional<std::string> CarFileNameLine(std::string_view bytes, bool whole);

// One look on its own (velk-cli show): a fresh index, read once.
CarFilesLook LookAtCarFiles(const QString& gameDir, std::string_view fileName);

}  // namespace velk

// The demo game: a made-up game directory to try VELK on, with invented
// cars only. Everything it writes is the same on every run.
//
//   DIR/carma2.exe           a placeholder for the game's program
//   DIR/data/opponent.txt    20 cars, laid out as the game lays out its list
//                            (comment lines, a count line, "// OPPONENT 0"
//                            headers with one blank, "END")
//   DIR/data/available.txt   3 cars, as VELK itself writes the file; the
//                            last one's driver name is longer than the game
//                            has room for, which Export warns of
//   DIR/data/races.txt       the game's race list: races that name the
//                            opponents at places 3, 7 and 12
//   DIR/data.twt             the game's archive, a pack (game/Pack.h) of
//                            binary members around an OPPONENT.TXT of 8
//                            cars, 4 of them already in one of the two
//                            lists and 4 new; while it is there the game
//                            reads that list, not data/opponent.txt
//   DIR/data/cars/           each car's own files (a car file whose name
//                            line fits, an actor, a model, a material), as
//                            a folder B/ or a pack B.TWT in turn; one car
//                            of data/available.txt has none
//   DIR/data/intrface/carimage/BCI/
//                            the pictures of the first car: BA.TIF to
//                            BF.TIF and its driver's face, tiny TIFFs
//   DIR/<car name>.C2C       two car files, where the car-file dialog opens
#pragma once

#include "cars/CarRecord.h"
#include "files/Files.h"
#include "game/Pack.h"

#include <QString>

#include <string>
#include <vector>

namespace velk::demo {

// The cars of data/opponent.txt, in file order.
std::vector<CarRecord> InstalledCars();
// The cars of data/available.txt, in file order.
std::vector<CarRecord> AvailableCars();
// The opponent list inside data.twt, in file order.
std::vector<CarRecord> ArchiveCars();
// How many of ArchiveCars() are already in one of the two lists.
constexpr int kArchiveDuplicates = 4;
// The cars of the two loose car files.
std::vector<CarRecord> LooseCars();

// The exact bytes of the archive data.twt.
std::string ArchiveBytes();

// Where each car's files are: the FileName of every car of the four lists
// above that has files, each once, and whether they are a pack
// data/cars/B.TWT (else the folder data/cars/B/).
struct CarFilesPlace {
  std::string fileName;
  bool pack = false;
};
std::vector<CarFilesPlace> CarFilesPlaces();
// The FileName of the car of data/available.txt that has no files.
std::string CarWithoutFiles();
// The files of a car, in the folder or the pack.
std::vector<PackMember> CarMembers(const std::string& fileName);
// The names of the first car's pictures, BA.TIF to BF.TIF and the face.
std::vector<std::string> PictureNames();
// A TIFF of a few grey pixels, their shade from `shade`.
std::string PictureBytes(int shade);

// Writes the demo game into dir, which must not exist yet or be empty.
// Fails without writing anything when dir holds files.
host::FileStatus WriteDemoGame(const QString& dir);

}  // namespace velk::demo

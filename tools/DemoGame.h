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
//   DIR/data.twt             a synthetic archive: binary bytes around an
//                            opponent list of 8 cars, 4 of them already in
//                            one of the two lists and 4 new
//   DIR/<car name>.C2C       two car files, where the car-file dialog opens
#pragma once

#include "cars/CarRecord.h"
#include "files/Files.h"

#include <QString>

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

// The exact bytes of the synthetic archive.
std::string ArchiveBytes();

// Writes the demo game into dir, which must not exist yet or be empty.
// Fails without writing anything when dir holds files.
host::FileStatus WriteDemoGame(const QString& dir);

}  // namespace velk::demo

// Game folders for tests, built from a compact description: one item a
// line, blank lines and lines beginning with '#' left out, leading blanks
// dropped.
//
//   car data/cars/IRONCLAD.TXT            the folder data/cars/IRONCLAD/ with
//                                         a car's files (below)
//   carpack data/CARS/IRONCLAD.TXT        the pack data/CARS/IRONCLAD.TWT
//                                         with the same files
//   car data/cars/IRONCLAD.TXT; -IRONCLAD.ACT; IRONCLAD.TXT=VERSION 1\nOTHER.TXT
//                                         ... one left out, one's bytes given
//   dir data/intrface/carimage/IRONCLADCI; IRONCLADA.TIF; DITA64.TIF
//                                         a folder and files in it
//   pack data/cars/SHED.TWT; SHED.ACT; SHED.DAT=abc
//                                         a pack of those files, in order
//   file data/opponent.txt=3\r\n...       a file and its bytes
//
// Items after the first are separated by ';'. A file without '=' gets
// invented bytes: a name ending in ".TXT" a car file whose name line is
// that name, any other "<name> bytes". In the bytes given, \n \r \t \\ \;
// and \xHH stand for those bytes. A car's files are FILENAME (VERSION 1,
// then its name line), B.ACT, B.DAT and B.MAT, B the FileName less its last
// four characters.
#pragma once

#include "game/Pack.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace velk::tests {

// A car file whose name line is fileName.
std::string FittingCarFile(std::string_view fileName);

// The four files of a car whose FileName is fileName, each with bytes that
// the game takes.
std::vector<PackMember> CarMembers(std::string_view fileName);

// Writes what description names into the folder root (ending in '/'),
// making folders on the way. Throws std::runtime_error, naming the line,
// on a line it cannot follow or a file it cannot write.
void BuildGameDir(const QString& root, std::string_view description);

}  // namespace velk::tests

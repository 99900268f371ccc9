// The data check of a game for scripts and players: both list files and
// the car files in the data directory are read, and everything that the
// readers would take differently from what the file says, or that a later
// step would trip over, is reported with its file and line.
#pragma once

#include "game/Findings.h"
#include "game/ListChecks.h"

#include <QString>
#include <QStringList>

#include <string_view>
#include <vector>

namespace velk {

// Checks, in this order, the name groups of the data directory, the game's
// list "data\opponent.txt", the list "data\available.txt" (when it exists)
// and every car file (".C2C" in any case) in "data\" in name order.
// Errors: a record cut short by the end of its file, more than 4097 records
// in a list, a list file longer than kMaxListFileBytes, a line longer than
// host::kMaxLineBytes, a list or car file whose name
// equals another's in the data directory but for letter case, a file that
// cannot be read, and the game's list as the game reads it (GameReading:
// what stops the game or makes it misread a car). Warnings: a car name that
// cannot be a file name (CanBeCarFileName), a car twice in one list, a car
// in both lists, and from the game's reading a text over the game's room,
// an availability word the game does not know, a "data\RACES.TXT" VELK
// cannot follow and a place its races name past the end of the list.
// gameDir ends in a path separator.
CheckReport CheckGame(const QString& gameDir);

// The groups of names in the directory dir that are equal but for letter
// case, among "opponent.txt", "available.txt" and the car files; each group
// sorted, the groups in name order. Empty when dir cannot be read.
std::vector<QStringList> CaseTwinGroups(const QString& dir);

}  // namespace velk

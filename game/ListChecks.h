// The checks of the lists: VELK's reading of a list file as the check
// reads it (what its readers would lose or take amiss), the game's reading
// of the game's list, and the places the game's races name; and the same
// for a list about to be written.
#pragma once

#include "cars/CarStore.h"
#include "game/Findings.h"

#include <QString>

#include <string_view>
#include <vector>

namespace velk {

// The lists' part of CheckGame (see there): VELK's reading of the game's
// list at installedPath and, unless availablePath is empty, of the
// Available list; the game's reading of installedBytes, or of the file at
// installedPath when installedBytes is null, with the places the races of
// the game in gameDir name. Findings go to out in that order.
void CheckLists(const QString& gameDir, const QString& installedPath,
                const QString& availablePath, const std::string_view* installedBytes,
                KeptFindings<Finding>& out);

// The lists' part of CheckGame on two list files wherever they lie (the
// versions of velk-cli restore): VELK's reading of the game's list at
// installedPath and, unless availablePath is empty, of the Available list;
// the game's reading of installedBytes, the bytes the game's list is to
// hold, with the places the races of the game in gameDir name.
CheckReport CheckListFiles(const QString& gameDir, const QString& installedPath,
                           const QString& availablePath, std::string_view installedBytes);

// Before the Installed list (the first count cars of installed) replaces
// the game's list "data\opponent.txt" of gameDir: how the game would read
// the new list (findings in GameFindingFile::WrittenList), the races'
// places it changes against the list on disk now, or that the race list
// cannot be followed. Empty when there is nothing to say.
KeptFindings<GameFinding> CheckListToWrite(const QString& gameDir, const CarStore& installed,
                                           int count);
// The same, the findings kept.
std::vector<GameFinding> CheckListBeforeWrite(const QString& gameDir, const CarStore& installed,
                                              int count);

}  // namespace velk

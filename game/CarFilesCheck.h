// Whether the game can race the cars of its list: the findings of each
// car's own files (game/CarFiles.h) and of the game's archive DATA.TWT
// (game/DataArchive.h), for the data check and for a list about to be
// written, and the race list as the game reads it (the archive's copy when
// it holds one).
#pragma once

#include "cars/CarStore.h"
#include "game/CarFiles.h"
#include "game/DataArchive.h"
#include "game/Findings.h"
#include "game/Races.h"

#include <QString>

#include <optional>
#include <vector>

namespace velk {

// The kind of finding of a problem of a car's files; nothing for a
// FileName under five characters, which the limits of the list report.
std::optional<FindingKind> FindingKindOf(CarFileProblemKind kind);

// The findings of the archive: an error while it holds OPPONENT.TXT (the
// game ignores data\opponent.txt), a warning while it holds RACES.TXT and
// one for an archive VELK cannot read as a pack. None when there is none.
std::vector<GameFinding> DataArchiveFindings(const DataArchiveReading& archive);

// Before the Installed list (its first count cars) replaces the game's
// list: the archive's findings, which go before the others ...
void AddArchiveFindingsBeforeWrite(const QString& gameDir, KeptFindings<GameFinding>& out);
// ... and those of the cars' files, after them: per car in list order each
// problem the game would meet, naming the car (its place counted from 1)
// and in its text the file the game would miss by its path in the game
// directory ("data/cars/IRONCLAD/IRONCLAD.ACT"). The cars are looked up
// through index, refreshed first, when it is given; else through an index
// of their own.
void AddCarFilesFindingsBeforeWrite(const QString& gameDir, const CarStore& installed, int count,
                                    CarFilesIndex* index, KeptFindings<GameFinding>& out);

// The data check's part (game/GameCheck.h): the archive's findings on the
// archive's path, then the findings of the car's files of each car of the
// game's list as VELK reads it, on the path of the file the game would
// miss (gameDir followed by the path the finding names). A list VELK
// cannot read gives none here: its reading reports it.
void CheckCarsCanRace(const QString& gameDir, KeptFindings<Finding>& out);

// The race list the game reads: the archive's copy of RACES.TXT while the
// archive holds one (its path then the archive's, followed by "/" and the
// copy's name; unreadable when its bytes could not be read), else
// "data\RACES.TXT" (ReadRacesFile).
RacesReading ReadRacesAsTheGameReads(const QString& gameDir);

// ---- a car the game cannot race, in a few words ----------------------------------

// What the game misses, for a line of the window: "data/cars/RAM/RAM.ACT
// is missing", "its folder data/cars/RAM/ (or its pack data/cars/RAM.TWT)
// is missing". Empty for a warning.
QString MissingInBrief(const CarFileProblem& problem);
// Each error of the look in brief, joined by "; "; empty when the game can
// race the car as far as VELK can tell.
QString CannotRaceBrief(const CarFilesLook& look);

}  // namespace velk

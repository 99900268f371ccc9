// The commands that read the game and change nothing: list, check and
// saves.
#pragma once

#include "cli/CommandRun.h"

namespace velk::cli {

// list: the cars of both lists, or of the one list named, in list order,
// each with its index and its eleven fields; --match keeps the cars whose
// decoded name holds the text (letter case ignored). With --json an array
// of cars for one list, an object {"installed", "available"} for both.
int RunList(CommandRun& run);

// check: the findings of the data check of the game's files, one a line,
// then the count of errors and warnings; kFailed when there is an error.
int RunCheck(CommandRun& run);

// saves: each saved game of "data\SAVEDGAMES.ARS" in file order: its
// player, date and time, credits, whether the game is completed, the car it
// drives and the cars it owns by place and by name in the game's list as
// the game reads it (a place past its end said so), and why it is out of
// step when it is. No saves file is none to show; a file VELK cannot follow
// is kFailed.
int RunSaves(CommandRun& run);

}  // namespace velk::cli

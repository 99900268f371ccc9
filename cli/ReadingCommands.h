// The commands that read the game and change nothing: list and check.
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

}  // namespace velk::cli

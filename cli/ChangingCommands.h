// The commands that change the lists: import, move and delete. Each changes
// the lists in memory, then writes the lists it changed with one call of the
// session (CommandRun::Write); a dry run writes nothing, no car file either.
#pragma once

#include "cli/CommandRun.h"

namespace velk::cli {

// import: each file in the order given. A car file adds its one car to
// "Cars Available" (skipped when a car of its name is in a list or was
// imported earlier in the call, unless --allow-duplicates); any other file
// is scanned as a game data file, each new car joining "Cars Available"
// with a car file in data/. A file that cannot be read or is no car file
// or data file stops the command with the lists unchanged (car files
// written stay). available.txt is written once at the end, when a car was
// added.
int RunImport(CommandRun& run);

// move --to LIST: the cars the names give, from the other list to the end
// of LIST in the order of the names; both list files are written once. A
// name that matches no car, or several without --all, or a LIST that is
// full changes nothing.
int RunMove(CommandRun& run);

// delete --from LIST: the cars the names give leave LIST, whose file is
// written once (an empty "Cars Available" deletes available.txt). Names
// match as for move; car files stay.
int RunDelete(CommandRun& run);

}  // namespace velk::cli

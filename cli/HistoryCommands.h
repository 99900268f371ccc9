// The commands on the game's history of its lists (session/ListHistory.h):
// history shows the kept versions, restore puts one group back.
#pragma once

#include "cli/CommandRun.h"

namespace velk::cli {

// history: the kept groups of the lists, newest first, each version with
// its cars and what changed against the list as it is now ("+3 −1"), and
// the saved games when the group kept them; a kept file that cannot be
// read is said at its version. kFailed when the
// history's log cannot be read.
int RunHistory(CommandRun& run);

// restore ID|--first: both lists as they stood in the group (a list that
// had no file then is deleted), written as any change writes them. A list
// that holds its version already is left alone. The saved games now on
// disk keep their cars in the game's list put back (--saves=step, the
// default), are left as they are (leave), or are put back as the group kept
// them (kept), the records made since named as dropped. What is put back is
// checked as check checks the lists and the findings are warned of; with
// --strict an error there changes nothing. A group that is not kept, or a
// kept file that cannot be read, changes nothing.
int RunRestore(CommandRun& run);

}  // namespace velk::cli

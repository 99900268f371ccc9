// velk-cli's commands on the game's own archive DATA.TWT: unpacking it into
// data\ (session/DataUnpack.h), and taking what an unpack wrote out again.
#pragma once

#include "cli/CommandRun.h"

namespace velk::cli {

// unpack [--keep-archive]: unpacks DATA.TWT into data\ under the game's
// lock, whether or not the lists are there yet, and then moves the archive
// aside to data.old unless --keep-archive. Each file written, kept or found
// is told; kPending when the renames stopped in the middle.
int RunUnpack(CommandRun& run);

// uninstall --unpacked: removes the files the latest unpack wrote that
// still hold its bytes (a file changed since is kept and named) and puts
// the archive moved aside back as DATA.TWT. The uninstall command calls it
// for --unpacked.
int RunUninstallUnpacked(CommandRun& run);

}  // namespace velk::cli

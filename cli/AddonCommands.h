// The commands of add-on cars: install, uninstall and installed. An
// install and an uninstall change the game's files under the game's lock,
// held for the run, and then write the lists they changed with one call of
// the session (CommandRun::Write); a dry run writes nothing.
#pragma once

#include "cli/CommandRun.h"

namespace velk::cli {

// install ARCHIVE...: every archive is reviewed first (its plan, what
// cannot be placed, the errors the game would meet with each car), and any
// that cannot be installed as the options allow stops the command before
// anything is written: a file of other bytes without --replace, a new
// error for a car without --force. Then each is installed in the order
// given and its cars' lines join "Cars Available" (or, with --to
// installed, "Cars Installed"), and the lists are written once. With
// --dry-run every file that would be written is listed. A progress line
// goes to standard error on a long unpack when it is a terminal.
int RunInstall(CommandRun& run);

// uninstall NAME: the add-on whose record holds the car NAME is taken out
// (session/AddonInstall.h tells which files go and which stay), then its
// cars leave both lists, written once. uninstall --unpacked takes out the
// unpack of DATA.TWT (cli/UnpackCommands.h).
int RunUninstall(CommandRun& run);

// installed: the add-ons recorded for the game, oldest first.
int RunInstalled(CommandRun& run);

}  // namespace velk::cli

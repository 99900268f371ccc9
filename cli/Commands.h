// The commands of velk-cli on a game session: each finds the game, loads
// both lists as start-up does (asking nothing), and changes the lists only
// through the session, writing the lists it changed in one call.
#pragma once

#include "cli/CommandLine.h"

#include <QTextStream>

namespace velk::cli {

// Exit statuses, and what each promises about the files.
inline constexpr int kDone = 0;     // every change is in the files
inline constexpr int kFailed = 1;   // nothing changed (car files an import
                                    // wrote stay), or the change is complete
                                    // but could not be reported
inline constexpr int kUsage = 2;    // the command line is wrong: nothing done
inline constexpr int kPending = 3;  // the change stopped while its files were
                                    // put in place; the next run of velk or
                                    // velk-cli completes it

// Runs request; what it did goes to out, warnings and failures to err.
// kFailed after a failure: the lists are left as they were (car files an
// import wrote before the failure stay). changed, when given, tells whether
// a list file was written in full.
int RunRequest(const Request& request, QTextStream& out, QTextStream& err,
               bool* changed = nullptr);

}  // namespace velk::cli

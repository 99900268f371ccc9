// The commands of velk-cli on a game session: each finds the game, loads
// both lists as start-up does (asking nothing), and changes the lists only
// through the session, writing the lists it changed in one call.
#pragma once

#include "cli/CommandLine.h"

#include <QTextStream>

namespace velk::cli {

// Exit statuses.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

// Runs request; what it did goes to out, warnings and failures to err.
// kFailed after a failure: the lists are left as they were (car files an
// import wrote before the failure stay).
int RunRequest(const Request& request, QTextStream& out, QTextStream& err);

}  // namespace velk::cli

// The made-up home the discovery benchmarks search: 20 Wine prefixes under
// ~/Games (Lutris's layout), each with the folders a fresh prefix holds, and
// 3 Steam libraries (the native one, reached also through ~/.steam/steam,
// and two more listed in its libraryfolders.vdf) with 10 games and 5 Proton
// prefixes each. The game is installed twice: in the last Wine prefix and in
// the third library.
#pragma once

#include <QString>

namespace velk::bench {

// Writes the home into dir (its "home", "disk2" and "disk3" folders); false
// when a file could not be written.
bool WriteDiscoveryHome(const QString& dir);

}  // namespace velk::bench

// The look at the game's list on disk that start-up takes: whether the game
// would stop on it or read it otherwise than VELK shows it, and whether
// VELK can follow the game's race list.
#pragma once

#include "game/Findings.h"

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace velk {

// The game's list on disk at start-up: its findings when the game stops on
// it or reads it differently from VELK (nothing otherwise), and RACES.TXT's
// unreadable finding when there is one.
struct StartupGameReport {
  QString listPath;
  std::vector<GameFinding> listFindings;  // empty unless one is an error
  std::optional<GameFinding> racesUnreadable;
  QString racesPath;
  bool empty() const { return listFindings.empty() && !racesUnreadable; }
};
StartupGameReport CheckGameListAtStartup(const QString& gameDir, std::string_view listBytes,
                                         const QString& listPath);

}  // namespace velk

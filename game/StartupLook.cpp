#include "game/StartupLook.h"

#include "game/GameReading.h"
#include "game/Races.h"

namespace velk {

StartupGameReport CheckGameListAtStartup(const QString& gameDir, std::string_view listBytes,
                                         const QString& listPath) {
  StartupGameReport report;
  report.listPath = listPath;
  // Only a list with an error is told of; then with its warnings too. A
  // list both read alike has none, and is seen to be so in one pass.
  if (!GameReadsAsVelk(listBytes) &&
      CheckListForGame(listBytes, GameCheckScope::Errors).errors() > 0) {
    report.listFindings = CheckListForGame(listBytes).findings;
  }
  RacesReading races = ReadRacesFile(gameDir);
  report.racesPath = races.path;
  report.racesUnreadable = races.unreadable;
  return report;
}

}  // namespace velk

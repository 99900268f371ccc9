// What the game itself would make of its list, told where the player meets
// it: once at start-up, when the list on disk already stops the game or the
// game reads it differently from VELK, and before Export, when the list
// about to be written would be misread or would give a race another car.
#include "app/MainView.h"

#include "cars/GameReading.h"
#include "host/MessageBox.h"

namespace velk::app {

void MainView::ShowGameReadingAtStartup(const QString& listPath) {
  // Right after loading, the Installed store holds the file's bytes as read.
  const StartupGameReport report =
      CheckGameListAtStartup(game_.GameDir(), game_.Store(Side::Installed).text(), listPath);
  if (report.empty()) return;
  QStringList parts;
  if (!report.listFindings.empty()) {
    parts << QStringLiteral("The game cannot read its list %1 the way VELK shows it:\n\n%2\n\n"
                            "VELK shows the cars as it reads them, and Export writes them that "
                            "way; before it does, it tells you what the game would still read "
                            "differently.")
                 .arg(listPath, FindingLines(report.listFindings));
  }
  if (report.racesUnreadable) {
    parts << QStringLiteral("VELK cannot follow the race list %1 (%2), so it cannot tell which "
                            "places of the opponent list the races name. It leaves the file as "
                            "it is.")
                 .arg(report.racesPath, report.racesUnreadable->text());
  }
  host::MessageOk(this, parts.join(QStringLiteral("\n\n")));
}

bool MainView::ConfirmGameReading() {
  const std::vector<GameFinding> findings =
      CheckListBeforeWrite(game_.GameDir(), game_.Store(Side::Installed),
                           game_.Count(Side::Installed));
  if (findings.empty()) return true;
  const host::Answer answer = host::AskYesNoWarningDefaultNo(
      this,
      QStringLiteral("The game would not read the new list as \"Cars Installed\" shows it, or "
                     "its races would meet other cars:\n\n%1\n\nExport anyway?")
          .arg(FindingLines(findings)),
      QStringLiteral("Export current car list to Carmageddon 2"));
  return answer == host::Answer::Yes;
}

}  // namespace velk::app

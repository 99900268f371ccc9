// What the game itself would make of the list about to be written, told
// before Export when it would be misread or would give a race another car
// (what it makes of the list on disk is told at start-up, session/GameStartUp).
#include "app/MainView.h"

#include "game/ListChecks.h"
#include "dialogs/MessageBox.h"

namespace velk::app {

bool MainView::ConfirmGameReading() {
  const std::vector<GameFinding> findings =
      CheckListBeforeWrite(game_.GameDir(), game_.Store(Side::Installed),
                           game_.Count(Side::Installed));
  if (findings.empty()) return true;
  const host::Answer answer = host::AskYesNoWarningDefaultNo(
      this,
      QStringLiteral("The new list may not work in the game as \"Cars Installed\" shows "
                     "it:\n\n%1\n\nExport anyway?")
          .arg(FindingLines(findings)),
      QStringLiteral("Export current car list to Carmageddon 2"));
  return answer == host::Answer::Yes;
}

}  // namespace velk::app

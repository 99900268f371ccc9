// The program's start-up as the bench programs time it: the scripted file
// dialog picks gameExe, the main window is made, Form_Load runs, and the
// window is shown and painted once (on the offscreen platform unless
// QT_QPA_PLATFORM names another). A QApplication must exist.
#pragma once

#include "app/MainView.h"
#include "dialogs/Dialogs.h"
#include "dialogs/FileDialog.h"
#include "tests/support_dialogs.h"
#include "tests/support_probe.h"

#include <QCoreApplication>
#include <QString>

#include <optional>

namespace velk::bench {

struct StartedCounts {
  int installed = 0;
  int available = 0;
};

// The counts of the two lists shown, or nothing when start-up ended the
// program (a message box answered by the script).
inline std::optional<StartedCounts> StartAndPaint(const QString& gameExe) {
  velk::tests::ScriptedScope scripted;
  velk::tests::ScriptPath(gameExe);
  app::MainView view;
  if (!view.Form_Load()) return std::nullopt;
  view.show();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  return StartedCounts{app::Probe(view).InstalledCount(), app::Probe(view).AvailableCount()};
}

}  // namespace velk::bench

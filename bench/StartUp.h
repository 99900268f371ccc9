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
  // Both lists' cars were looked at for the marks before the function
  // returned.
  bool marks = false;
};

// The counts of the two lists shown, or nothing when start-up ended the
// program (a message box answered by the script). With waitForMarks the
// events go on until the marks, which follow the first paint, are there.
inline std::optional<StartedCounts> StartAndPaint(const QString& gameExe, bool waitForMarks = false) {
  velk::tests::ScriptedScope scripted;
  velk::tests::ScriptPath(gameExe);
  app::MainView view;
  if (!view.Form_Load()) return std::nullopt;
  view.show();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  const auto marked = [&] {
    return app::Probe(view).MarksLooked(app::Side::Installed) &&
           app::Probe(view).MarksLooked(app::Side::Available);
  };
  for (int i = 0; waitForMarks && !marked() && i < 10000; ++i) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
  }
  return StartedCounts{app::Probe(view).InstalledCount(), app::Probe(view).AvailableCount(),
                       marked()};
}

}  // namespace velk::bench

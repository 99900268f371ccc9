#include "host/Dialogs.h"

#include "host/FileDialog.h"
#include "host/MessageBox.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace velk::host {
namespace {

bool g_scripted = false;
int g_endCount = 0;
bool g_ending = false;

}  // namespace

void EndProgram() {
  // Closing the main window ends the program too, so closing the windows
  // here comes back into this function: that call has nothing left to do.
  if (g_ending) return;
  g_ending = true;
  ++g_endCount;
  QList<QPointer<QWidget>> windows;
  for (QWidget* w : QApplication::topLevelWidgets()) windows.append(w);
  for (const QPointer<QWidget>& w : windows) {
    if (w && w->isVisible()) w->close();
  }
  g_ending = false;
  // A test's own event loop must go on running; the program's stops.
  if (!g_scripted) QCoreApplication::exit(0);
}

namespace seam {

void SetScripted(bool on) {
  g_scripted = on;
  g_endCount = 0;
  ClearMessages();
  ClearRequests();
}

bool Scripted() { return g_scripted; }

int EndCount() { return g_endCount; }

}  // namespace seam

}  // namespace velk::host

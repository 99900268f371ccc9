#include "dialogs/Dialogs.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace velk::host {
namespace {

bool g_ending = false;

}  // namespace

void EndProgram() {
  // Closing the main window ends the program too, so closing the windows
  // here comes back into this function: that call has nothing left to do.
  if (g_ending) return;
  g_ending = true;
  QList<QPointer<QWidget>> windows;
  for (QWidget* w : QApplication::topLevelWidgets()) windows.append(w);
  for (const QPointer<QWidget>& w : windows) {
    if (w && w->isVisible()) w->close();
  }
  g_ending = false;
  CurrentDialogs().Quit();
}

}  // namespace velk::host

// Asking and telling the player: message boxes and the file-open dialog go
// through one interface, and ending the program. The program shows Qt's
// boxes and dialog (QtDialogs.cpp); a test puts dialogs of its own in their
// place that answer from a script and record what was shown.
#pragma once

#include "dialogs/FileDialog.h"
#include "dialogs/MessageBox.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace velk::host {

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // Shows a message box of the given form over parent and waits for the
  // player. An OK box answers Ok; a question answers Yes only when Yes was
  // pressed, else No (closing the box too).
  virtual Answer ShowMessage(QWidget* parent, const QString& text, MessageStyle style,
                             const QString& title) = 0;

  // Lets the player pick one existing file, or several when `several`:
  // their full paths in the order chosen, none when the player cancelled.
  virtual QStringList PickFiles(QWidget* parent, const OpenFileRequest& request,
                                bool several) = 0;

  // Stops the program's event loop. EndProgram calls it once the windows
  // are closed.
  virtual void Quit() = 0;
};

// The dialogs in use: Qt's (QtDialogs.cpp) unless others were put in their
// place.
Dialogs& CurrentDialogs();

// Puts dialogs in place of the current ones; nullptr puts Qt's back.
// dialogs must outlive their use.
void UseDialogs(Dialogs* dialogs);

// Ends the program at once: every open window closes and the event loop is
// told to stop. The caller returns straight afterwards and does nothing more;
// nothing is saved. Before the event loop runs (during start-up) only the
// windows close: main() sees the start-up's result and returns.
void EndProgram();

}  // namespace velk::host

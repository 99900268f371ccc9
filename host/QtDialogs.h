// The program's dialogs: Qt's message boxes and Qt's own file-open dialog
// (the same on every desktop).
#pragma once

#include "host/Dialogs.h"

namespace velk::host {

// The one instance, used unless other dialogs were put in place (UseDialogs).
Dialogs& QtDialogsInstance();

}  // namespace velk::host

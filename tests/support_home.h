// Every test program runs with a home and XDG directories of its own, made
// fresh in the temporary directory and removed at exit, so that nothing a
// test does (Qt's file dialog keeps its history in the configuration
// directory) reaches the real home of the machine.
#pragma once

#include <QString>

namespace velk::tests {

// Points HOME and the XDG directories at a new temporary directory; call
// first in main, before any Qt object exists.
void IsolateHome();

// The home that IsolateHome made.
QString IsolatedHome();

}  // namespace velk::tests

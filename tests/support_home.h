// Every test program runs with a home and XDG directories of its own, made
// fresh in the temporary directory and removed at exit, so that nothing a
// test does reaches the real home of the machine.
#pragma once

#include <QString>

namespace velk::tests {

// Points HOME and the XDG directories at a new temporary directory; call
// first in main, before any Qt object exists. The directory is made in
// VELK_TEST_FAST_TMPDIR when that is set and a folder can be made there
// (TMPDIR then names it for the rest of the run), else in TMPDIR, else in
// /tmp; when none can be made, throws, naming the folder and the reason.
void IsolateHome();

// The home that IsolateHome made.
QString IsolatedHome();

}  // namespace velk::tests

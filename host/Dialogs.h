// The widget half of the host layer: ending the program, and the switch that
// puts message boxes and the file-open dialog under a test's control.
//
// In scripted mode nothing modal is shown: every message box and dialog
// request is recorded and answered from a script the test prepared (see
// MessageBox.h and FileDialog.h), so tests drive the real windows without a
// user.
#pragma once

namespace velk::host {

// Ends the program at once: every open window closes and the event loop is
// told to stop. The caller returns straight afterwards and does nothing more;
// nothing is saved. Before the event loop runs (during start-up) only the
// windows close: main() sees the start-up's result and returns.
void EndProgram();

namespace seam {

// Scripted mode on or off. Turning it on or off clears every script and
// record (answers, paths, messages shown, dialog requests, ends).
void SetScripted(bool on);
bool Scripted();

// How many times EndProgram was called since scripted mode was last set.
int EndCount();

// Turns scripted mode on for the life of the object.
class ScriptedScope {
 public:
  ScriptedScope() { SetScripted(true); }
  ~ScriptedScope() { SetScripted(false); }
  ScriptedScope(const ScriptedScope&) = delete;
  ScriptedScope& operator=(const ScriptedScope&) = delete;
};

}  // namespace seam

}  // namespace velk::host

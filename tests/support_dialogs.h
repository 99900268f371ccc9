// Scripted dialogs: in scripted mode nothing modal is shown; every message
// box and file-open dialog asked for through dialogs/Dialogs.h is recorded and
// answered from a script the test prepared, and the end of the program is
// counted instead of stopping the event loop, so tests drive the real
// windows without a user.
#pragma once

#include "dialogs/Dialogs.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace velk::tests {

// Scripted mode on (the scripted dialogs in place) or off (Qt's again).
// Turning it on or off clears every script and record (answers, paths,
// messages shown, dialog requests, ends).
void SetScripted(bool on);
bool Scripted();

// Turns scripted mode on for the life of the object.
class ScriptedScope {
 public:
  ScriptedScope() { SetScripted(true); }
  ~ScriptedScope() { SetScripted(false); }
  ScriptedScope(const ScriptedScope&) = delete;
  ScriptedScope& operator=(const ScriptedScope&) = delete;
};

// How many times EndProgram was called since scripted mode was last set.
int EndCount();

// ---- message boxes ----------------------------------------------------------

struct ShownMessage {
  QString text;
  QString title;
  int style = 0;
};

// The answer the next question gets. Answers are used in order; a question
// with no answer left gets its default button and is counted in
// UnansweredQuestions.
void ScriptAnswer(host::Answer answer);
// The same, and `whileShown` runs while that question is open, before it is
// answered: what another program (the game saving) does meanwhile.
void ScriptAnswer(host::Answer answer, std::function<void()> whileShown);
// Every box shown in scripted mode, in order.
const std::vector<ShownMessage>& Messages();
int UnansweredQuestions();
// Forgets the answers not used yet, the boxes shown and the count of
// unanswered questions.
void ClearMessages();

// ---- the file-open dialog ---------------------------------------------------

// The path the next dialog returns. Paths are used in order; a dialog with
// none left returns nothing, as a cancel.
void ScriptPath(const QString& path);
// The paths the next dialog returns all at once (a dialog for one file takes
// the first).
void ScriptPaths(const QStringList& paths);
// Every dialog request made in scripted mode, in order.
const std::vector<host::OpenFileRequest>& Requests();
// Forgets the paths not used yet and the requests made.
void ClearRequests();

}  // namespace velk::tests

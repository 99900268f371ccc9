/*
 * Answers the program's dialogs from a script, so that tests run with no one at the screen. A test
 * turns this on with SetScripted and queues answers and paths; each box or file request then takes
 * the front of its queue and is recorded for the test to look at afterwards. All of it lives in
 * the one object behind Script().
 */
#include "tests/support_dialogs.h"

#include <algorithm>

#include <deque>

namespace velk::tests {
namespace {

class ScriptedDialogs final : public host::Dialogs {
 public:
  host::Answer ShowMessage(QWidget*, const QString& text, host::MessageStyle style,
                           const QString& title) override {
    shown.push_back({text, title, int(style)});
    const host::StyleForm& form = host::FormOf(style);
    // A box with just an Ok is recorded but takes no scripted answer, so tests queue answers for
    // real questions alone.
    if (style == host::MessageStyle::Ok) return host::Answer::Ok;
    if (answers.empty()) {
      ++unanswered;
      return form.defaultAnswer;
    }
    const host::Answer answer = answers.front();
    answers.pop_front();
    // Both queues are popped before the callback runs, so a box opened from inside it takes the
    // next answer and not this one again.
    std::function<void()> during = std::move(whileShown.front());
    whileShown.pop_front();
    if (during) during();
    // A script that answers with a button the box does not have is a
    // mistake of the test: it would pass for a box of the wrong form.
    if (std::find(form.answers.begin(), form.answers.end(), answer) == form.answers.end()) {
      qFatal("scripted answer %d is not one of the box's answers (style %d): %s", int(answer),
             int(style), qPrintable(text));
    }
    return answer;
  }

  QStringList PickFiles(QWidget*, const host::OpenFileRequest& request, bool) override {
    requests.push_back(request);
    // With no path queued the request gets an empty list, and unlike a question it is not counted
    // as unanswered.
    if (paths.empty()) return {};
    QStringList chosen = paths.front();
    paths.pop_front();
    return chosen;
  }

  // A test's own event loop must go on running.
  void Quit() override { ++ends; }

  std::deque<host::Answer> answers;
  std::deque<std::function<void()>> whileShown;  // one for each answer, maybe empty
  std::vector<ShownMessage> shown;
  int unanswered = 0;
  std::deque<QStringList> paths;
  std::vector<host::OpenFileRequest> requests;
  int ends = 0;
};

ScriptedDialogs& Script() {
  static ScriptedDialogs dialogs;
  return dialogs;
}

bool g_scripted = false;

}  // namespace

// Turning the script off wipes the records too, so a test must read them first.
void SetScripted(bool on) {
  g_scripted = on;
  host::UseDialogs(on ? &Script() : nullptr);
  Script().ends = 0;
  ClearMessages();
  ClearRequests();
}

bool Scripted() { return g_scripted; }

int EndCount() { return Script().ends; }

void ScriptAnswer(host::Answer answer) { ScriptAnswer(answer, nullptr); }

// Pushes to both queues, which must stay the same length because ShowMessage pops them as a pair;
// an empty callback still takes its place.
void ScriptAnswer(host::Answer answer, std::function<void()> whileShown) {
  Script().answers.push_back(answer);
  Script().whileShown.push_back(std::move(whileShown));
}

const std::vector<ShownMessage>& Messages() { return Script().shown; }

int UnansweredQuestions() { return Script().unanswered; }

void ClearMessages() {
  Script().answers.clear();
  Script().whileShown.clear();
  Script().shown.clear();
  Script().unanswered = 0;
}

void ScriptPath(const QString& path) { Script().paths.push_back(QStringList{path}); }

// One call serves one request: two paths here answer a single request, while two ScriptPath calls
// answer two.
void ScriptPaths(const QStringList& paths) { Script().paths.push_back(paths); }

const std::vector<host::OpenFileRequest>& Requests() { return Script().requests; }

void ClearRequests() {
  Script().paths.clear();
  Script().requests.clear();
}

}  // namespace velk::tests

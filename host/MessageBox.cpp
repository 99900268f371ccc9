/*
 * Turns a message style into a modal QMessageBox and reduces the button pressed to an Answer. The
 * named forms all go through ShowMessage, which first asks whether scripted mode is on; if so no
 * window opens, the box is recorded and a queued or default answer comes back. The queue, the
 * record and the count of unanswered questions are shared by the whole process and last until
 * ClearMessages, so a test that needs a fresh start must call it first.
 */
#include "host/MessageBox.h"

#include "host/Dialogs.h"

#include <QMessageBox>

#include <deque>

namespace velk::host {
namespace {

std::deque<Answer>& ScriptedAnswers() {
  static std::deque<Answer> answers;
  return answers;
}

std::vector<seam::ShownMessage>& Shown() {
  static std::vector<seam::ShownMessage> shown;
  return shown;
}

int g_unanswered = 0;

Answer Scripted(const QString& text, MessageStyle style, const QString& title) {
  Shown().push_back({text, title, int(style)});
  // An OK box is recorded but takes nothing from the queue, so the scripted answers stay lined up
  // with the questions.
  if (style == MessageStyle::Ok) return Answer::Ok;
  auto& answers = ScriptedAnswers();
  if (answers.empty()) {
    ++g_unanswered;
    // These must agree with the default buttons ShowMessage sets: of the three questions only
    // YesNoStop defaults to Yes.
    return style == MessageStyle::YesNoStop ? Answer::Yes : Answer::No;
  }
  const Answer answer = answers.front();
  answers.pop_front();
  return answer;
}

}  // namespace

Answer ShowMessage(QWidget* parent, const QString& text, MessageStyle style,
                   const QString& title) {
  if (seam::Scripted()) return Scripted(text, style, title);

  QMessageBox box(parent);
  box.setWindowTitle(title);
  // Texts carry names from the game's files: never markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  switch (style) {
    case MessageStyle::Ok:
      box.setIcon(QMessageBox::NoIcon);
      box.setStandardButtons(QMessageBox::Ok);
      box.setDefaultButton(QMessageBox::Ok);
      break;
    case MessageStyle::YesNoStop:
    case MessageStyle::YesNoStopDefaultNo:
      box.setIcon(QMessageBox::Critical);
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(style == MessageStyle::YesNoStop ? QMessageBox::Yes
                                                            : QMessageBox::No);
      // Escape and closing the window mean No even where Enter means Yes.
      box.setEscapeButton(QMessageBox::No);
      break;
    case MessageStyle::YesNoWarningDefaultNo:
      box.setIcon(QMessageBox::Warning);
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::No);
      box.setEscapeButton(QMessageBox::No);
      break;
  }
  const int pressed = box.exec();
  // An OK box can also be closed without its button, so the result of exec is not looked at.
  if (style == MessageStyle::Ok) return Answer::Ok;
  return pressed == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void MessageOk(QWidget* parent, const QString& text, const QString& title) {
  ShowMessage(parent, text, MessageStyle::Ok, title);
}

Answer AskYesNo(QWidget* parent, const QString& text, const QString& title) {
  return ShowMessage(parent, text, MessageStyle::YesNoStop, title);
}

Answer AskYesNoDefaultNo(QWidget* parent, const QString& text, const QString& title) {
  return ShowMessage(parent, text, MessageStyle::YesNoStopDefaultNo, title);
}

Answer AskYesNoWarningDefaultNo(QWidget* parent, const QString& text, const QString& title) {
  return ShowMessage(parent, text, MessageStyle::YesNoWarningDefaultNo, title);
}

namespace seam {

void ScriptAnswer(Answer answer) { ScriptedAnswers().push_back(answer); }

const std::vector<ShownMessage>& Messages() { return Shown(); }

int UnansweredQuestions() { return g_unanswered; }

void ClearMessages() {
  ScriptedAnswers().clear();
  Shown().clear();
  g_unanswered = 0;
}

}  // namespace seam

}  // namespace velk::host

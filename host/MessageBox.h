// Modal message boxes in the four forms the program uses. A box is titled
// "VELK" unless the caller names a title.
#pragma once

#include <QString>

#include <vector>

class QWidget;

namespace velk::host {

// The style values of the four forms.
enum class MessageStyle : int {
  Ok = 0,                 // OK, no icon
  YesNoStop = 20,         // Yes, No; stop icon; Yes is the default
  YesNoStopDefaultNo = 276,  // Yes, No; stop icon; No is the default
  YesNoWarningDefaultNo = 308,  // Yes, No; exclamation icon; No is the default
};

enum class Answer : int { Ok = 1, Yes = 6, No = 7 };

inline const QString kProgramTitle = QStringLiteral("VELK");

// Shows the box and waits for the user. An OK box answers Ok; a question
// answers Yes only when Yes was pressed, else No (closing the box too).
Answer ShowMessage(QWidget* parent, const QString& text, MessageStyle style,
                   const QString& title = kProgramTitle);

// The forms by name.
void MessageOk(QWidget* parent, const QString& text, const QString& title = kProgramTitle);
Answer AskYesNo(QWidget* parent, const QString& text, const QString& title = kProgramTitle);
Answer AskYesNoDefaultNo(QWidget* parent, const QString& text,
                         const QString& title = kProgramTitle);
Answer AskYesNoWarningDefaultNo(QWidget* parent, const QString& text,
                                const QString& title = kProgramTitle);

namespace seam {

struct ShownMessage {
  QString text;
  QString title;
  int style = 0;
};

// In scripted mode (Dialogs.h): the answer the next question gets. Answers
// are used in order; a question with no answer left gets its default button
// and is counted in UnansweredQuestions.
void ScriptAnswer(Answer answer);
// Every box shown in scripted mode, in order.
const std::vector<ShownMessage>& Messages();
int UnansweredQuestions();
void ClearMessages();

}  // namespace seam

}  // namespace velk::host

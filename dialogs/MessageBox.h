// Modal message boxes in the forms the program uses, from one table of
// styles: each style's answers (its buttons, in order), its default, the
// answer Escape or closing the box gives, and its icon. A box is titled
// "VELK" unless the caller names a title.
#pragma once

#include <QString>

#include <vector>

class QWidget;

namespace velk::host {

// The style values of the forms (the two-answer values are the classic
// message-box numbers: buttons + icon + default button).
enum class MessageStyle : int {
  Ok = 0,                       // OK, no icon
  YesNoStop = 20,               // Yes, No; stop icon; Yes is the default
  YesNoQuestion = 36,           // Yes, No; question icon; Yes is the default
  YesNoStopDefaultNo = 276,     // Yes, No; stop icon; No is the default
  YesNoQuestionDefaultNo = 292, // Yes, No; question icon; No is the default
  YesNoWarningDefaultNo = 308,  // Yes, No; exclamation icon; No is the default
  // Three answers about files another program (or an earlier install) left
  // where VELK would write; exclamation icon; Cancel is the default and
  // Escape's answer, and changes nothing.
  ReplaceReloadCancel = 1001,   // Replace (Alt+R), Reload (Alt+L), Cancel
  ReplaceCancel = 1002,         // Replace (Alt+R), Cancel: nothing to reload
  ReplaceKeepCancel = 1003,     // Replace (Alt+R), Keep (Alt+K), Cancel
};

enum class Answer : int { Ok = 1, Cancel = 2, Yes = 6, No = 7, Replace = 101, Reload = 102, Keep = 103 };

enum class MessageIcon { None, Stop, Question, Warning };

// One row of the table of styles.
struct StyleForm {
  std::vector<Answer> answers;  // the buttons, left to right
  Answer defaultAnswer = Answer::Ok;
  Answer escapeAnswer = Answer::Ok;  // Escape, or the box closed
  MessageIcon icon = MessageIcon::None;
};

// The form of a style.
const StyleForm& FormOf(MessageStyle style);
// The button's text, with its shortcut marked by '&' ("&Replace").
QString ButtonText(Answer answer);

inline const QString kProgramTitle = QStringLiteral("VELK");

// Shows the box through the dialogs in use (Dialogs.h) and waits for the
// user: the answer of the button pressed, or the style's escape answer when
// the box was closed.
Answer ShowMessage(QWidget* parent, const QString& text, MessageStyle style,
                   const QString& title = kProgramTitle);

// The forms by name.
void MessageOk(QWidget* parent, const QString& text, const QString& title = kProgramTitle);
Answer AskYesNo(QWidget* parent, const QString& text, const QString& title = kProgramTitle);
Answer AskYesNoDefaultNo(QWidget* parent, const QString& text,
                         const QString& title = kProgramTitle);
Answer AskYesNoWarningDefaultNo(QWidget* parent, const QString& text,
                                const QString& title = kProgramTitle);

}  // namespace velk::host

// Modal message boxes in the four forms the program uses. A box is titled
// "VELK" unless the caller names a title.
#pragma once

#include <QString>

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

// Shows the box through the dialogs in use (Dialogs.h) and waits for the
// user. An OK box answers Ok; a question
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

}  // namespace velk::host

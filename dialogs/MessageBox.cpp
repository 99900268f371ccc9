/*
 * Gives the message boxes their named forms: each helper picks a MessageStyle and goes through
 * ShowMessage, which asks CurrentDialogs anew on every call, so dialogs put in place by UseDialogs
 * take over these boxes at once.
 */
#include "dialogs/MessageBox.h"

#include "dialogs/Dialogs.h"

namespace velk::host {

Answer ShowMessage(QWidget* parent, const QString& text, MessageStyle style,
                   const QString& title) {
  return CurrentDialogs().ShowMessage(parent, text, style, title);
}

void MessageOk(QWidget* parent, const QString& text, const QString& title) {
  // The answer is dropped: an OK box has only one.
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

}  // namespace velk::host

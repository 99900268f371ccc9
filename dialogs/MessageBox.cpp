/*
 * Describes each message style once, as a row with its buttons, default, escape answer and icon,
 * and passes requests for a box to the dialogs in use. The named helpers only fix a style and go
 * through ShowMessage, which forwards to CurrentDialogs(). An implementation then looks up the row
 * with FormOf and can take button texts from ButtonText.
 */
#include "dialogs/MessageBox.h"

#include "dialogs/Dialogs.h"

#include <QCoreApplication>

namespace velk::host {

// The rows are built on the first call and live until the program ends, so the returned reference
// stays valid.
const StyleForm& FormOf(MessageStyle style) {
  using A = Answer;
  using I = MessageIcon;
  static const StyleForm ok{{A::Ok}, A::Ok, A::Ok, I::None};
  // Default and escape answers differ here: Enter on the untouched box gives Yes, while closing it
  // gives No.
  static const StyleForm yesNoStop{{A::Yes, A::No}, A::Yes, A::No, I::Stop};
  static const StyleForm yesNoQuestion{{A::Yes, A::No}, A::Yes, A::No, I::Question};
  static const StyleForm yesNoStopDefaultNo{{A::Yes, A::No}, A::No, A::No, I::Stop};
  static const StyleForm yesNoQuestionDefaultNo{{A::Yes, A::No}, A::No, A::No, I::Question};
  static const StyleForm yesNoWarningDefaultNo{{A::Yes, A::No}, A::No, A::No, I::Warning};
  static const StyleForm replaceReloadCancel{
      {A::Replace, A::Reload, A::Cancel}, A::Cancel, A::Cancel, I::Warning};
  static const StyleForm replaceCancel{{A::Replace, A::Cancel}, A::Cancel, A::Cancel, I::Warning};
  static const StyleForm replaceKeepCancel{
      {A::Replace, A::Keep, A::Cancel}, A::Cancel, A::Cancel, I::Warning};
  switch (style) {
    case MessageStyle::Ok: return ok;
    case MessageStyle::YesNoStop: return yesNoStop;
    case MessageStyle::YesNoQuestion: return yesNoQuestion;
    case MessageStyle::YesNoStopDefaultNo: return yesNoStopDefaultNo;
    case MessageStyle::YesNoQuestionDefaultNo: return yesNoQuestionDefaultNo;
    case MessageStyle::YesNoWarningDefaultNo: return yesNoWarningDefaultNo;
    case MessageStyle::ReplaceReloadCancel: return replaceReloadCancel;
    case MessageStyle::ReplaceCancel: return replaceCancel;
    case MessageStyle::ReplaceKeepCancel: return replaceKeepCancel;
  }
  // Reached only by a number cast to MessageStyle that matches no enumerator; it is shown as a
  // plain OK box.
  return ok;
}

QString ButtonText(Answer answer) {
  switch (answer) {
    case Answer::Ok: return QStringLiteral("OK");
    case Answer::Cancel: return QStringLiteral("Cancel");
    case Answer::Yes: return QStringLiteral("&Yes");
    case Answer::No: return QStringLiteral("&No");
    case Answer::Replace: return QStringLiteral("&Replace");
    // The shortcut is L because Replace, which stands in the same box, already takes R.
    case Answer::Reload: return QStringLiteral("Re&load");
    case Answer::Keep: return QStringLiteral("&Keep");
  }
  return {};
}

Answer ShowMessage(QWidget* parent, const QString& text, MessageStyle style,
                   const QString& title) {
  return CurrentDialogs().ShowMessage(parent, text, style, title);
}

// The answer can be dropped because this form has Ok as its only button and as its escape answer.
void MessageOk(QWidget* parent, const QString& text, const QString& title) {
  ShowMessage(parent, text, MessageStyle::Ok, title);
}

// Closing the box returns No, so a caller that acts only on Yes treats it as a refusal.
Answer AskYesNo(QWidget* parent, const QString& text, const QString& title) {
  return ShowMessage(parent, text, MessageStyle::YesNoStop, title);
}

// Differs from AskYesNo only in the default button, so a hasty Enter declines.
Answer AskYesNoDefaultNo(QWidget* parent, const QString& text, const QString& title) {
  return ShowMessage(parent, text, MessageStyle::YesNoStopDefaultNo, title);
}

Answer AskYesNoWarningDefaultNo(QWidget* parent, const QString& text, const QString& title) {
  return ShowMessage(parent, text, MessageStyle::YesNoWarningDefaultNo, title);
}

}  // namespace velk::host

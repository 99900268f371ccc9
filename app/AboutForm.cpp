/*
 * Builds the About window from its layout table, restyles the texts that lie on the picture and
 * centres the window over its owner. The constructor shows nothing; Form_Load must follow to bring
 * the window to the screen. Done and a plain Escape both end in close(), after which Qt deletes
 * the object, so it has to be created with new.
 */
#include "app/AboutForm.h"

#include "app/Layout.h"

#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>

namespace velk::app {

AboutForm::AboutForm(QWidget* owner) : QWidget(owner, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(QIcon(QStringLiteral(":/velk/icon.png")));
  controls_ = BuildWindow(this, AboutFormLayout());

  // The texts stand on the picture: no background of their own, in the
  // highlighted-text colour.
  for (QLabel* label : {controls_.VelkLabel, controls_.VersionLabel, controls_.ContactLabel}) {
    label->setAutoFillBackground(false);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::HighlightedText));
    label->setPalette(palette);
  }

  connect(controls_.DoneButton, &QPushButton::clicked, this,
          &AboutForm::DoneButton_Click);

  // BuildWindow has already fixed the size, so size() is final here.
  if (owner) {
    const QRect over = owner->geometry();
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), over));
  }
}

void AboutForm::Form_Load() {
  show();
  raise();
  activateWindow();
  controls_.DoneButton->setFocus(Qt::OtherFocusReason);
  repaint();
}

void AboutForm::DoneButton_Click() { close(); }

void AboutForm::keyPressEvent(QKeyEvent* event) {
  // Escape closes it, as Done does.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    DoneButton_Click();
    return;
  }
  // Escape with a modifier lands here too.
  QWidget::keyPressEvent(event);
}

}  // namespace velk::app

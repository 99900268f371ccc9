// The About window: the program's name, version and contact line over the
// title logo. Modeless; Done or the frame's close button discards it.
#pragma once

#include "app/Layout.h"

#include <QWidget>

class QKeyEvent;

namespace velk::app {

class AboutForm : public QWidget {
  Q_OBJECT

 public:
  // A window of its own, centred over the owner when it opens, and deleted
  // when it closes.
  explicit AboutForm(QWidget* owner);

  // Shows the window modeless, gives it the focus and paints it at once.
  void Form_Load();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private slots:
  // Closes and discards the window.
  void DoneButton_Click();

 private:
  AboutControls controls_;
};

}  // namespace velk::app

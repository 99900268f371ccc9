// The About window: one at a time, modeless, Done closes it.
#include "tests/support_gui.h"

#include "app/AboutForm.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>

namespace velk::tests {
namespace {

// Opens the About window from the main window's button and checks its look, its focus and the ways
// to close it. Each test starts with a fresh main view on a two-car game, and press() clicks the
// button and hands back the form the probe reports. Tests that close the form hold it in a
// QPointer and process events before they expect it to be gone.
class About : public ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    game_.writeOpponents(MakeCars("Car", 2));
    view_ = start(game_.exe());
    view_->show();
  }

  app::AboutForm* press() {
    Child<QPushButton>(*view_, "AboutButton")->click();
    return Probe(*view_).About();
  }

  // Looks through the whole application's top-level widgets, so a second form would be counted
  // even if the probe did not report it; a hidden one is not.
  int openAboutWindows() const {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<app::AboutForm*>(w) && w->isVisible()) ++n;
    }
    return n;
  }

  // Declared before view_, so the view is destroyed first, while the game folder object still
  // exists.
  GameFolder game_;
  std::unique_ptr<app::MainView> view_;
};

TEST_F(About, OpensOnceCentredOverTheMainWindowWithFocusOnDone) {
  app::AboutForm* about = press();
  ASSERT_TRUE(about);
  EXPECT_TRUE(about->isVisible());
  EXPECT_TRUE(about->isWindow());
  EXPECT_FALSE(about->isModal());
  EXPECT_EQ(about->windowTitle(), "About VELK");
  EXPECT_EQ(about->size(), QSize(388, 213));
  // Equal limits mean the player cannot resize the window.
  EXPECT_EQ(about->minimumSize(), about->maximumSize());
  EXPECT_FALSE(about->windowIcon().isNull());
  const QPoint offset = about->geometry().center() - view_->geometry().center();
  // Allows one pixel of rounding on one axis: an offset of (1, 0) passes, (1, 1) sums to 2 and
  // fails.
  EXPECT_LE(offset.manhattanLength(), 1);
  EXPECT_EQ(about->focusWidget(), Child<QPushButton>(*about, "DoneButton"));

  // Taken before the second press, which must return the same form and leave it where it stands.
  const QPoint placed = about->pos();
  EXPECT_EQ(press(), about);
  EXPECT_EQ(openAboutWindows(), 1);
  EXPECT_EQ(about->pos(), placed);
  EXPECT_TRUE(messages().empty());
}

TEST_F(About, DoneClosesItAndTheNextPressBuildsItAnew) {
  QPointer<app::AboutForm> first = press();
  ASSERT_TRUE(first);
  Child<QPushButton>(*first, "DoneButton")->click();
  // Before events are processed the form may be hidden but not yet deleted, so either state
  // passes; the null test comes first to guard the call.
  EXPECT_FALSE(first && first->isVisible());
  ProcessEvents();
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(Probe(*view_).About(), nullptr);

  app::AboutForm* second = press();
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->isVisible());
  EXPECT_EQ(openAboutWindows(), 1);
  EXPECT_EQ(tests::EndCount(), 0);
}

TEST_F(About, EscapeClosesItLikeDone) {
  QPointer<app::AboutForm> about = press();
  ASSERT_TRUE(about);
  // The key goes to the focused widget, as a real one would; with no focus in the application it
  // goes to the form itself.
  QWidget* focused = QApplication::focusWidget();
  PressKey(focused ? *focused : *about.data(), Qt::Key_Escape);
  ProcessEvents();
  EXPECT_TRUE(about.isNull());
  EXPECT_EQ(openAboutWindows(), 0);
  EXPECT_TRUE(view_->isVisible());
}

TEST_F(About, ClosingFromTheFrameDiscardsOnlyTheAboutWindow) {
  QPointer<app::AboutForm> about = press();
  about->close();
  ProcessEvents();
  EXPECT_TRUE(about.isNull());
  EXPECT_TRUE(view_->isVisible());
  EXPECT_EQ(tests::EndCount(), 0);
}

TEST_F(About, TheMainWindowStaysUsable) {
  press();
  // A click sent from code would reach the button even under a modal window, so modality itself is
  // checked by isModal() in the first test.
  Child<QPushButton>(*view_, "ResetButton")->click();
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].text, "Not implemented");
  Probe(*view_).Select(app::Side::Installed, 1);
  EXPECT_EQ(DetailTexts(*view_)[0], "Car 1");
}

TEST_F(About, LabelsStandOnTheLogoAndOnlyDoneTakesTheFocus) {
  app::AboutForm* about = press();
  ASSERT_TRUE(about);
  const struct {
    const char* name;
    QRect rect;
    const char* text;
    bool bold;
  } labels[] = {
      {"VelkLabel", {8, 8, 57, 33}, "VELK", false},
      {"VersionLabel", {272, 8, 113, 33}, " Version 1.00", false},
      {"ContactLabel", {56, 128, 297, 25}, nullptr, true},
  };
  const QColor highlighted = about->palette().color(QPalette::HighlightedText);
  for (const auto& l : labels) {
    SCOPED_TRACE(l.name);
    auto* label = Child<QLabel>(*about, l.name);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->geometry(), l.rect);
    // ContactLabel has a null text here; only its beginning and its '@' are checked, further down.
    if (l.text) {
      EXPECT_EQ(label->text(), l.text);
    }
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 13.5);
    EXPECT_EQ(label->font().bold(), l.bold);
    // Measured in the label's own font, so a wider font or longer text that would be cut off fails
    // here.
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), l.rect.width());
    EXPECT_FALSE(label->autoFillBackground());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), highlighted);
    // The label, not the picture behind it, is what lies at its centre.
    EXPECT_EQ(about->childAt(l.rect.center()), label);
  }
  const QString contact = Child<QLabel>(*about, "ContactLabel")->text();
  EXPECT_TRUE(contact.startsWith(QStringLiteral("Contact "))) << contact.toStdString();
  EXPECT_TRUE(contact.contains(QLatin1Char('@')));

  auto* picture = Child<QLabel>(*about, "Image1");
  // The 299 by 144 pixmap is stretched to this rectangle, whose height of 216 runs 3 pixels past
  // the window's 213.
  EXPECT_EQ(picture->geometry(), QRect(0, 0, 387, 216));
  EXPECT_EQ(picture->pixmap().size(), QSize(299, 144));
  EXPECT_TRUE(picture->hasScaledContents());

  auto* done = Child<QPushButton>(*about, "DoneButton");
  EXPECT_EQ(done->geometry(), QRect(312, 184, 65, 25));
  EXPECT_EQ(done->text(), "Done");
  EXPECT_EQ(done->toolTip(), "Back to adding cars!");
  // The search is recursive, so nested widgets must refuse the focus too.
  for (QWidget* w : about->findChildren<QWidget*>()) {
    if (w != done) {
      EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << w->objectName().toStdString();
    }
  }
}

}  // namespace
}  // namespace velk::tests

// The real message boxes and file dialog behind the seam: their buttons,
// icons, defaults, titles and filters, answered by pressing their buttons.
#include "tests/support_gui.h"

#include "dialogs/FileDialog.h"
#include "tests/support_home.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QTreeView>
#include <QMessageBox>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <pwd.h>
#include <unistd.h>

#include <functional>

namespace velk::tests {
namespace {

using host::Answer;
using host::MessageStyle;

// Runs act on the modal dialog as soon as it is up.
void WhenModal(std::function<void(QWidget*)> act) {
  // The zero timeout fires only once an event loop runs, here the one the modal dialog starts. So
  // WhenModal must be called before the call that opens the dialog, and that call blocks until
  // `act` has closed it. `act` is captured by copy because the lambda runs after WhenModal has
  // returned.
  QTimer::singleShot(0, [act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
      ADD_FAILURE() << "no modal dialog";
      return;
    }
    act(modal);
  });
}

// One style of box and what it must look like; `answerByDefault` is what ShowMessage returns when
// the default button is pressed.
struct BoxCase {
  const char* label;
  MessageStyle style;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton;
  Answer answerByDefault;
};

class RealMessageBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(RealMessageBox, HasItsButtonsIconAndDefault) {
  const BoxCase& c = GetParam();
  QString title, text;
  // Filled in by the lambda while ShowMessage blocks, and compared after it returns. Capturing
  // these locals by reference works because the lambda runs before this function ends.
  QMessageBox::Icon icon{};
  QMessageBox::StandardButtons buttons{};
  QMessageBox::StandardButton byDefault{};
  WhenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_TRUE(box);
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = box->standardButtons();
    // defaultButton() gives the button object; standardButton() turns it back into the enum value
    // that the case holds.
    byDefault = box->standardButton(box->defaultButton());
    // The click closes the box and ends its loop, so everything to be compared is read before it.
    box->defaultButton()->click();
  });
  const Answer answer = host::ShowMessage(nullptr, QStringLiteral("Sure?"), c.style);
  // ShowMessage is given no title here, so this is the title a box has by default.
  EXPECT_EQ(title, "VELK");
  EXPECT_EQ(text, "Sure?");
  EXPECT_EQ(icon, c.icon);
  EXPECT_EQ(buttons, c.buttons);
  EXPECT_EQ(byDefault, c.defaultButton);
  EXPECT_EQ(answer, c.answerByDefault);
}

// Rows that differ only in the default check that it is set apart from the icon and buttons:
// YesNoStop and YesNoStopDefaultNo both have Critical and Yes|No, but the first answers Yes and
// the second No. The label becomes the last part of the test's name.
INSTANTIATE_TEST_SUITE_P(
    TwoAnswerForms, RealMessageBox,
    ::testing::Values(
        BoxCase{"Ok", MessageStyle::Ok, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok,
                Answer::Ok},
        BoxCase{"YesNoStop", MessageStyle::YesNoStop, QMessageBox::Critical,
                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, Answer::Yes},
        BoxCase{"YesNoStopDefaultNo", MessageStyle::YesNoStopDefaultNo, QMessageBox::Critical,
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No, Answer::No},
        BoxCase{"YesNoQuestion", MessageStyle::YesNoQuestion, QMessageBox::Question,
                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, Answer::Yes},
        BoxCase{"YesNoQuestionDefaultNo", MessageStyle::YesNoQuestionDefaultNo,
                QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                Answer::No},
        BoxCase{"YesNoWarningDefaultNo", MessageStyle::YesNoWarningDefaultNo,
                QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                Answer::No}),
    [](const auto& info) { return std::string(info.param.label); });

// The boxes of three answers: their buttons in order with their shortcuts,
// Cancel as the default and as Escape's answer, and each shortcut pressing
// its own button.
struct ThreeAnswerCase {
  const char* label;
  MessageStyle style;
  // The ampersand marks the shortcut letter: "&Replace" answers to Alt+R, "Re&load" to Alt+L.
  QStringList buttons;          // texts; "Cancel" stands for Qt's own text of it
  Qt::Key key;                  // the shortcut pressed (with Alt); 0: Escape
  Answer answer;                // what the box answers
};

// Qt's own text of Cancel, in the desktop's language.
QString CancelText() {
  // The box is never shown; it is only made so that Qt fills in the button's text. Comparing with
  // this text keeps the tests independent of the language.
  QMessageBox box;
  return box.addButton(QMessageBox::Cancel)->text();
}

class RealThreeAnswerBox : public ::testing::TestWithParam<ThreeAnswerCase> {};

TEST_P(RealThreeAnswerBox, OffersItsAnswersAndCancelsByDefault) {
  const ThreeAnswerCase& c = GetParam();
  QStringList texts;
  QString defaultText;
  QMessageBox::Icon icon{};
  WhenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_TRUE(box);
    for (QAbstractButton* b : box->buttons()) texts << b->text();
    // A box without a default button gives an empty text, which fails the comparison with Cancel
    // below instead of following a null pointer.
    defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
    icon = box->icon();
    // Shortcuts reach only the active window.
    QApplication::setActiveWindow(box);
    // Key 0 is no real key: it marks the cases answered by Escape, which is sent without Alt.
    if (c.key == Qt::Key(0)) {
      QTest::keyClick(box, Qt::Key_Escape);
    } else {
      QTest::keyClick(box, c.key, Qt::AltModifier);
    }
    // A shortcut presses its button after a short animation; a box still
    // open long after is a key that answered nothing.
    QTimer::singleShot(2000, box, [box] {
      // The box is the timer's context object, so a box destroyed within the two seconds takes
      // this shot with it, and a key that worked never gets here.
      ADD_FAILURE() << "the key did not answer the box";
      // Ends the modal loop, so that a dead shortcut fails the test instead of leaving it waiting
      // in ShowMessage.
      box->reject();
    });
  });
  const Answer answer = host::ShowMessage(nullptr, QStringLiteral("Lists changed"), c.style);
  // Both lists are sorted before they are compared, so the test checks which buttons there are and
  // not where the box places them.
  texts.sort();
  QStringList expected = c.buttons;
  // The anchors limit this to the entry that is exactly "Cancel". It has to come before the sort,
  // as the translated text may belong at another place in the list.
  expected.replaceInStrings(QRegularExpression(QStringLiteral("^Cancel$")), CancelText());
  expected.sort();
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(defaultText, CancelText());
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_EQ(answer, c.answer);
}

// The three-button Replace/Reload/Cancel form is tried with each of its ways out: Alt+L, Alt+R and
// Escape. The form without Reload is tried with Escape alone, and the Keep form with Alt+K.
INSTANTIATE_TEST_SUITE_P(
    ThreeAnswerForms, RealThreeAnswerBox,
    ::testing::Values(
        ThreeAnswerCase{"ReloadByAltL", MessageStyle::ReplaceReloadCancel,
                        {"&Replace", "Re&load", "Cancel"}, Qt::Key_L, Answer::Reload},
        ThreeAnswerCase{"ReplaceByAltR", MessageStyle::ReplaceReloadCancel,
                        {"&Replace", "Re&load", "Cancel"}, Qt::Key_R, Answer::Replace},
        ThreeAnswerCase{"EscapeCancels", MessageStyle::ReplaceReloadCancel,
                        {"&Replace", "Re&load", "Cancel"}, Qt::Key(0), Answer::Cancel},
        ThreeAnswerCase{"NoReloadOffered", MessageStyle::ReplaceCancel,
                        {"&Replace", "Cancel"}, Qt::Key(0), Answer::Cancel},
        ThreeAnswerCase{"KeepByAltK", MessageStyle::ReplaceKeepCancel,
                        {"&Replace", "&Keep", "Cancel"}, Qt::Key_K, Answer::Keep}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(RealMessageBox, NamedTitleAndTheOtherButton) {
  WhenModal([](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), "Setting up");
    // Yes is not the default of this box, so the answer can only come from the button pressed.
    box->button(QMessageBox::Yes)->click();
  });
  EXPECT_EQ(host::AskYesNoDefaultNo(nullptr, QStringLiteral("Rename?"),
                                    QStringLiteral("Setting up")),
            Answer::Yes);

  // WhenModal acts once, so the second box needs its own call. Here No is pressed where Yes is the
  // default.
  WhenModal([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::No)->click(); });
  EXPECT_EQ(host::AskYesNo(nullptr, QStringLiteral("Update?")), Answer::No);
}

// A car's name goes into a box as it is: tags are shown, not obeyed.
TEST(RealMessageBox, ShowsTextPlainNeverAsMarkup) {
  QString shown;
  // Starts as a value the test does not expect, so the check below fails if the lambda never sets
  // it. With AutoText, Qt would guess from the tags whether to render markup.
  Qt::TextFormat format = Qt::AutoText;
  WhenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_TRUE(box);
    format = box->textFormat();
    const auto labels = box->findChildren<QLabel*>();
    // The box draws its text in a child label, and that label's own format decides whether tags
    // are rendered, so it is checked besides the box's format.
    for (const QLabel* label : labels) {
      // Picks the label with the message out of the box's other labels. If none matches, `shown`
      // stays empty and the last expectation fails.
      if (label->text().contains(QStringLiteral("Big"))) {
        shown = label->text();
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
      }
    }
    box->defaultButton()->click();
  });
  host::MessageOk(nullptr, QStringLiteral("The car \"<b>Big</b>\" was added"));
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(shown, "The car \"<b>Big</b>\" was added");
}

// The real dialog keeps its history in the configuration directory: the
// test program's own home, never the machine's.
TEST(TestHome, TheDialogsSettingsGoToTheTestsOwnHome) {
  const QString home = IsolatedHome();
  ASSERT_FALSE(home.isEmpty());
  EXPECT_EQ(QDir::homePath(), home);
  EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                  .startsWith(home));
  // The user database does not depend on the HOME variable, so this is still the account's real
  // home when the tests have set another.
  EXPECT_NE(home, QString::fromLocal8Bit(getpwuid(getuid())->pw_dir));
}

TEST(ScriptedMessageBox, RecordsEveryBoxAndAnswersInOrder) {
  tests::ScriptedScope scope;
  // Answers are used in the order given, and only by questions: "one" has just an OK button and
  // takes none, so No goes to "two" and Yes to "three", against the defaults of both.
  tests::ScriptAnswer(Answer::No);
  tests::ScriptAnswer(Answer::Yes);
  host::MessageOk(nullptr, QStringLiteral("one"));
  EXPECT_EQ(host::AskYesNo(nullptr, QStringLiteral("two"), QStringLiteral("T")), Answer::No);
  EXPECT_EQ(host::AskYesNoDefaultNo(nullptr, QStringLiteral("three")), Answer::Yes);
  // Nothing scripted left: the default button answers, and it is counted.
  EXPECT_EQ(host::AskYesNoDefaultNo(nullptr, QStringLiteral("four")), Answer::No);
  EXPECT_EQ(host::AskYesNo(nullptr, QStringLiteral("five")), Answer::Yes);
  EXPECT_EQ(host::ShowMessage(nullptr, QStringLiteral("six"), MessageStyle::ReplaceReloadCancel),
            Answer::Cancel);
  // "four", "five" and "six" found no scripted answer; "one" is not counted, since it asks
  // nothing.
  EXPECT_EQ(tests::UnansweredQuestions(), 3);

  const auto& shown = tests::Messages();
  // Must stop the test on a mismatch: the loop below indexes `expected`, which has six entries, by
  // the number of boxes recorded.
  ASSERT_EQ(shown.size(), 6u);
  const struct {
    const char* text;
    const char* title;
    // The style as a number, fixed for each kind of box: both AskYesNo calls give 20, both
    // AskYesNoDefaultNo calls 276, and MessageOk gives 0.
    int style;
  } expected[] = {{"one", "VELK", 0}, {"two", "T", 20}, {"three", "VELK", 276},
                  {"four", "VELK", 276}, {"five", "VELK", 20}, {"six", "VELK", 1001}};
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].text, expected[i].text) << i;
    EXPECT_EQ(shown[i].title, expected[i].title) << i;
    EXPECT_EQ(shown[i].style, expected[i].style) << i;
  }
}

class RealFileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write(QStringLiteral("Cars/FAST.C2C"), "car");
    dir_.write(QStringLiteral("Cars/notes.txt"), "");
  }
  // The filter string alternates descriptions and patterns, separated by bars, and the index after
  // it counts from 1, so 1 selects the car files. The folder is asked for as "cars" although SetUp
  // creates "Cars".
  host::OpenFileRequest request() const {
    return {QStringLiteral("Please select a .C2C file"),
            QStringLiteral("Carmageddon 2 Car|*.C2C|Text|*.txt"), 1,
            dir_.path(QStringLiteral("cars")), {}};
  }
  TempDir dir_;
};

TEST_F(RealFileDialog, OpensOnTheFolderWithTheFilterAndGivesTheChosenFile) {
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Please select a .C2C file");
    // Only Qt's own dialog is a widget that the tests can find as the active modal one and search
    // for its views.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    // The folder is found in spite of its case: asked for as "cars", opened as "Cars".
    EXPECT_EQ(dialog->directory().absolutePath(), dir_.path(QStringLiteral("Cars")));
    // Each letter of a pattern becomes a pair of both cases and other characters stay, so *.C2C
    // turns into *.[cC]2[cC] and also matches fast.c2c where file names are case-sensitive.
    EXPECT_EQ(dialog->nameFilters(),
              QStringList({"Carmageddon 2 Car (*.[cC]2[cC])", "Text (*.[tT][xX][tT])"}));
    // The list of file types shows the descriptions alone.
    EXPECT_TRUE(dialog->testOption(QFileDialog::HideNameFilterDetails));
    EXPECT_EQ(dialog->selectedNameFilter(), "Carmageddon 2 Car");
    dialog->selectFile(dir_.path(QStringLiteral("Cars/FAST.C2C")));
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs and takes the selected file.
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(host::ShowOpenDialog(nullptr, request()), dir_.path(QStringLiteral("Cars/FAST.C2C")));
}

TEST_F(RealFileDialog, OpensWideEnoughToReadThePlacesAndTheColumns) {
  // Writing a file creates the folder, whose long name then serves as the place that the sidebar
  // must show uncut.
  dir_.write(QStringLiteral("Carmageddon 2 Splat Pack Edition/carma2.exe"), "MZ");
  host::OpenFileRequest wide = request();
  wide.places << dir_.path(QStringLiteral("Carmageddon 2 Splat Pack Edition"));
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_TRUE(dialog);
    // These are the object names Qt gives the views inside its file dialog; the assertion below
    // stops the lambda if either is not found.
    auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(sidebar && details);
    // Every place's name in full.
    const QFontMetrics metrics(sidebar->font());
    for (int row = 0; row < sidebar->model()->rowCount(); ++row) {
      const QModelIndex place = sidebar->model()->index(row, 0);
      // The left edge of the entry, the icon and the text's width in the sidebar's font must
      // together fit into the visible width.
      EXPECT_LE(sidebar->visualRect(place).left() + sidebar->iconSize().width() +
                    metrics.horizontalAdvance(place.data().toString()),
                sidebar->viewport()->width())
          << place.data().toString().toStdString();
    }
    // Size, type and date beside a name column that is not squeezed.
    const QFontMetrics columns(details->font());
    const QHeaderView* header = details->header();
    // Sections 0 to 3 are name, size, type and date. Each is measured against a sample text in the
    // view's own font, so the check holds for any font size.
    EXPECT_GE(header->sectionSize(0),
              columns.horizontalAdvance(QStringLiteral("Carmageddon 2 Splat")));
    EXPECT_GE(header->sectionSize(1), columns.horizontalAdvance(QStringLiteral("1,023.9 KiB")));
    EXPECT_GE(header->sectionSize(2),
              columns.horizontalAdvance(QStringLiteral("DOS/Windows executable")));
    EXPECT_GE(header->sectionSize(3),
              columns.horizontalAdvance(QStringLiteral("24 Dec 2026 19:52:46")));
    static_cast<QDialog*>(dialog)->reject();
  });
  EXPECT_EQ(host::ShowOpenDialog(nullptr, wide), QString());
}

TEST_F(RealFileDialog, CancelGivesAnEmptyPath) {
  WhenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  EXPECT_EQ(host::ShowOpenDialog(nullptr, request()), QString());
}

TEST(ScriptedFileDialog, RecordsRequestsAndAnswersWithScriptedPathsThenCancels) {
  tests::ScriptedScope scope;
  // One path for two requests: the first call returns it, the second finds none left and gives the
  // empty path of a cancelled dialog.
  tests::ScriptPath(QStringLiteral("/games/c2/carma2.exe"));
  const host::OpenFileRequest asked{QStringLiteral("T"), QStringLiteral("D|p"), 1,
                                    QStringLiteral("C:\\"), {}};
  EXPECT_EQ(host::ShowOpenDialog(nullptr, asked), "/games/c2/carma2.exe");
  EXPECT_EQ(host::ShowOpenDialog(nullptr, asked), QString());
  ASSERT_EQ(tests::Requests().size(), 2u);
  // The request is recorded as it was passed, with the folder not resolved to a path on this
  // machine.
  EXPECT_EQ(tests::Requests()[1].initialDir, "C:\\");
}

}  // namespace
}  // namespace velk::tests

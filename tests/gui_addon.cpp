// Add-ons in the window: an archive dropped on the window or chosen in the
// "Import C2C file" dialog (zip, 7z and tar.gz, the car's folder at the
// archive's top, under data/cars/ and under a top folder, its names in
// lower case where the game's folder is data/CARS/) is asked about once and
// installed: its files in place, its car in "Cars Available" and in
// available.txt. What the game could not race is a warning with No as the
// default; files of other bytes get Replace, Keep or Cancel. Deleting the
// car from "Cars Available" offers to remove its files, and Yes leaves the
// game folder as it was, the .old backups aside.
#include "tests/core_addon_fixtures.h"
#include "tests/gui_commands_fixtures.h"

#include "dialogs/FileDialog.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace velk::tests {
namespace {

using app::Side;

// Runs add-on archives through the window as a player would, by a drop or the import button, and
// checks the message boxes, the lists and the files on disk. Each test calls startGame first, and
// queues its answers before the action that needs them, because the boxes come up while that
// action runs. Answers are used in the order queued, and a box that finds none left gets its
// default. WindowAddon holds the shared steps; the two classes built on it repeat a test for
// several archive kinds and layouts, or for several answers.
const QString kRemoveFiles = QStringLiteral("Also remove the car's files that VELK installed?");
const QString kZephyr = QStringLiteral("Zephyr Nine");

// The game folder without the lists' .old backups and without available.txt
// (a list emptied is deleted; the list is looked at on its own).
std::map<QString, std::string> WithoutBackups(const TempDir& dir) {
  std::map<QString, std::string> all = Snapshot(dir);
  for (auto it = all.begin(); it != all.end();) {
    // Case is ignored because the list may stand on disk under another spelling, such as
    // AVAILABLE.TXT.
    const bool list = it->first.compare(QLatin1String("data/available.txt"), Qt::CaseInsensitive) == 0;
    // erase gives back the entry after the one removed, so the iterator is stepped forward only
    // when an entry stays.
    it = list || it->first.endsWith(QLatin1String(".old"), Qt::CaseInsensitive) ? all.erase(it) : ++it;
  }
  return all;
}

class WindowAddon : public CommandTest {
 protected:
  // A game whose cars' folder is data/CARS/, with one car installed.
  void startGame() {
    // The archives spell their folders in lower case, so files found under data/CARS/ later show
    // that the install followed the spelling on disk.
    game_.spellCarsInCapitals();
    game_.dir().write(QStringLiteral("data/CARS/EAGLE3/EAGLE3.TXT"), "VERSION 1\r\nEAGLE3.TXT\r\n");
    // No available.txt is written, so "Cars Available" starts empty and a car found there came
    // from the test.
    startWith(GameStyleList({kFieldsA}), std::nullopt);
  }
  QString make(const std::vector<ArchiveItem>& items, ArchiveKind kind = ArchiveKind::Zip) {
    // The name depends on the kind alone: a second archive of the same kind in one test would take
    // the place of the first.
    const QString path = scratch_.path(QStringLiteral("addon") + QLatin1String(KindEnding(kind)));
    // Throws because the ASSERT macros of GoogleTest work only in functions that return nothing.
    if (!WriteArchive(path, kind, items)) throw std::runtime_error("cannot write the archive");
    return path;
  }
  // Sends the drag's entry and then the drop, as Qt would for a real one. Both events only point
  // to mime, so it has to outlive them. sendEvent returns once the event is handled, so the caller
  // can check the result straight away. A failed ASSERT here leaves this function but not the test
  // that called it.
  void drop(const QString& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at(view_->width() / 2, view_->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view_.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent event(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view_.get(), &event);
  }
  bool hasMessage(const QString& part) const {
    for (const ShownMessage& m : tests::Messages()) {
      if (m.text.contains(part)) return true;
    }
    return false;
  }
  TempDir scratch_;
};

struct WindowCase {
  ArchiveKind kind;
  // An index into AddonLayouts(), used both to build the archive and to name the test.
  int layout;
};

class WindowAddonTable : public WindowAddon,
                         public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowAddonTable, ADroppedAddonIsAskedAboutInstalledAndItsFilesGoWithTheCar) {
  startGame();
  const std::vector<ArchiveItem> items = ZephyrAddon(AddonLayouts()[size_t(GetParam().layout)]);
  const QString archive = make(items, GetParam().kind);
  // Deleting the car writes the lists again and leaves backups, so both snapshots are taken
  // without them.
  const auto before = WithoutBackups(game_.dir());

  tests::ScriptAnswer(host::Answer::Yes);
  drop(archive);
  ASSERT_EQ(messages().size(), 1u) << messages().back().text.toStdString();
  const QString question = messages()[0].text;
  // The question names the folders the files will go to, in the game's spelling, and not the paths
  // inside the archive. That is why the same text is expected for all three layouts.
  EXPECT_TRUE(question.contains("\"Zephyr Nine\": data/CARS/zephyr9/ (5 files), "
                                "data/intrface/carimage/zephyr9ci/ (2 files)"))
      << question.toStdString();
  EXPECT_TRUE(question.contains("readme.txt: a file of no car")) << question.toStdString();
  // The target is the same wherever the archive holds the car; BytesEnding finds the source by the
  // end of its path.
  EXPECT_EQ(game_.dir().read("data/CARS/zephyr9/zephyr9.dat"), BytesEnding(items, "zephyr9.dat"));
  EXPECT_EQ(game_.dir().read("data/intrface/carimage/zephyr9ci/zephyr9a.tif"),
            BytesEnding(items, "zephyr9a.tif"));
  ASSERT_EQ(Entries(list(Side::Available)), QStringList{kZephyr});
  EXPECT_EQ(Probe(*view_).Status(), "New car - " + kZephyr);
  // The list on disk has the car already, though Export was never pressed.
  EXPECT_NE(game_.dir().read("data/available.txt").find("Zephyr Nine"), std::string::npos);

  // The car leaves "Cars Available", its file is updated, and its files go.
  tests::ClearMessages();
  ClickEntry(list(Side::Available), 0);
  // The first Yes is for deleting the car, the second for removing its files.
  tests::ScriptAnswer(host::Answer::Yes);
  tests::ScriptAnswer(host::Answer::Yes);
  press("AvailDelBut");
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages()[1].text, kRemoveFiles);
  // No is the default, so a player who just presses Enter keeps the files.
  EXPECT_EQ(messages()[1].style, int(host::MessageStyle::YesNoQuestionDefaultNo));
  EXPECT_TRUE(Entries(list(Side::Available)).isEmpty());
  EXPECT_EQ(WithoutBackups(game_.dir()), before);
}

// Three kinds by three layouts give nine cases. The loop needs AddonLayouts() to have at least
// three entries.
std::vector<WindowCase> WindowCases() {
  std::vector<WindowCase> cases;
  for (ArchiveKind kind : {ArchiveKind::Zip, ArchiveKind::SevenZip, ArchiveKind::TarGz}) {
    for (int layout = 0; layout < 3; ++layout) cases.push_back({kind, layout});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Archives, WindowAddonTable, ::testing::ValuesIn(WindowCases()),
                         [](const ::testing::TestParamInfo<WindowCase>& info) {
                           // GoogleTest wants each name in a suite to be unique and made of
                           // letters, digits and underscores, hence the underscore between kind
                           // and layout.
                           return std::string(KindName(info.param.kind)) + "_" +
                                  AddonLayouts()[size_t(info.param.layout)].name;
                         });

TEST_F(WindowAddon, TheImportDialogOffersAddonsAndInstallsTheOneChosen) {
  startGame();
  const QString archive = make(ZephyrAddon(AddonLayouts()[1]), ArchiveKind::TarGz);
  tests::ClearRequests();
  // Queues the path that the file dialog will hand back; the Yes after it is for the install
  // question.
  tests::ScriptPath(archive);
  tests::ScriptAnswer(host::Answer::Yes);
  press("ImportC2CFileBut");
  ASSERT_EQ(tests::Requests().size(), 1u);
  const QString filter = tests::Requests()[0].filter;
  EXPECT_TRUE(filter.startsWith("Carmageddon 2 Car|*.C2C|Car add-ons|*.zip;*.7z;*.rar;*.tar;"))
      << filter.toStdString();
  EXPECT_TRUE(filter.contains("*.tar.gz")) << filter.toStdString();
  // value(1) is the second filter, and gives an empty string instead of failing if there is none.
  // Each letter is spelled in both cases, so that "*.zip" also finds a file ending in .ZIP where
  // names are case-sensitive.
  EXPECT_TRUE(host::NameFilters(filter).value(1).startsWith("Car add-ons (*.[zZ][iI][pP] "))
      << host::NameFilters(filter).value(1).toStdString();
  EXPECT_EQ(Entries(list(Side::Available)), QStringList{kZephyr});
  EXPECT_TRUE(game_.dir().exists("data/CARS/zephyr9/zephyr9.act"));
}

TEST_F(WindowAddon, NoToTheQuestionInstallsNothing) {
  startGame();
  const QString archive = make(ZephyrAddon(AddonLayouts()[0]));
  // The full snapshot is used here, backups and lists included: a No may not even write a list
  // again.
  const auto before = game_.snapshot();
  tests::ScriptAnswer(host::Answer::No);
  drop(archive);
  EXPECT_EQ(messages().size(), 1u);
  EXPECT_EQ(game_.snapshot(), before);
  EXPECT_TRUE(Entries(list(Side::Available)).isEmpty());
}

TEST_F(WindowAddon, ACarTheGameCouldNotRaceIsAWarningWithNoAsTheDefault) {
  startGame();
  std::vector<ArchiveItem> items = ZephyrAddon(AddonLayouts()[0]);
  // Takes the actor out of the archive. The path fits layout 0 only, where the car's folder is at
  // the top; with another layout nothing would be erased and no warning would come.
  std::erase_if(items, [](const ArchiveItem& i) { return i.path == "zephyr9/zephyr9.act"; });
  const QString archive = make(items);
  const auto before = game_.snapshot();
  tests::ScriptAnswer(host::Answer::Yes);  // the question; the warning gets its default
  drop(archive);
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages()[1].style, int(host::MessageStyle::YesNoWarningDefaultNo));
  EXPECT_TRUE(messages()[1].text.contains("its actor ZEPHYR9.ACT")) << messages()[1].text.toStdString();
  // The warning comes before the first file is written, so its No leaves the folder untouched.
  EXPECT_EQ(game_.snapshot(), before);

  tests::ClearMessages();
  // The same archive again, now with a Yes to the warning too: the player may install the car all
  // the same.
  tests::ScriptAnswer(host::Answer::Yes);
  tests::ScriptAnswer(host::Answer::Yes);
  drop(archive);
  EXPECT_TRUE(game_.dir().exists("data/CARS/zephyr9/zephyr9.dat"));
  EXPECT_EQ(Entries(list(Side::Available)), QStringList{kZephyr});
}

class WindowAddonConflict : public WindowAddon,
                            public ::testing::WithParamInterface<host::Answer> {};

TEST_P(WindowAddonConflict, FilesOfOtherBytesAreReplacedKeptOrTheInstallCancelled) {
  const host::Answer answer = GetParam();
  // Written before the game starts, in capitals, while the archive has zephyr9.mat. The two must
  // be seen as one file, and the add-on's other files must go into the ZEPHYR9 folder already
  // there.
  game_.dir().write(QStringLiteral("data/CARS/ZEPHYR9/ZEPHYR9.MAT"), "the player's");
  startGame();
  const QString archive = make(ZephyrAddon(AddonLayouts()[0]));
  tests::ScriptAnswer(host::Answer::Yes);
  tests::ScriptAnswer(answer);
  drop(archive);
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages()[1].style, int(host::MessageStyle::ReplaceKeepCancel));
  EXPECT_TRUE(messages()[1].text.contains("data/CARS/ZEPHYR9/ZEPHYR9.MAT"));
  // Keep and Cancel both leave the player's bytes here. The next check tells them apart: with Keep
  // the other files are installed, with Cancel none are.
  EXPECT_EQ(game_.dir().read("data/CARS/ZEPHYR9/ZEPHYR9.MAT"),
            answer == host::Answer::Replace ? Binary("zephyr9.mat") : "the player's");
  EXPECT_EQ(game_.dir().exists("data/CARS/ZEPHYR9/zephyr9.dat"), answer != host::Answer::Cancel);
  EXPECT_EQ(Entries(list(Side::Available)).size(), answer != host::Answer::Cancel ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, WindowAddonConflict,
                         ::testing::Values(host::Answer::Cancel, host::Answer::Keep,
                                           host::Answer::Replace),
                         [](const ::testing::TestParamInfo<host::Answer>& info) {
                           // The & that marks a button's shortcut letter may not stand in a test
                           // name, so it is taken out.
                           return std::string(host::ButtonText(info.param).remove('&').toStdString());
                         });

TEST_F(WindowAddon, NoOfferToRemoveFilesAnotherCarOfTheListsUses) {
  startGame();
  tests::ScriptAnswer(host::Answer::Yes);
  drop(make(ZephyrAddon(AddonLayouts()[0])));
  // A second car with the same FileName, in "Cars Available" too.
  const QString c2c = scratch_.path(QStringLiteral("twin.C2C"));
  scratch_.write(QStringLiteral("twin.C2C"), AddonCarFile("Zephyr Twin", "ZEPHYR9.TXT"));
  tests::ScriptPath(c2c);
  press("ImportC2CFileBut");
  ASSERT_EQ(Entries(list(Side::Available)), QStringList({kZephyr, QStringLiteral("Zephyr Twin")}));
  tests::ClearMessages();
  ClickEntry(list(Side::Available), 0);
  // One answer only, for deleting the car. An offer to remove the files would still show among the
  // messages, which is what the check below looks for.
  tests::ScriptAnswer(host::Answer::Yes);
  press("AvailDelBut");
  EXPECT_FALSE(hasMessage(kRemoveFiles));
  // The files stay because the twin left in the list still needs them.
  EXPECT_TRUE(game_.dir().exists("data/CARS/zephyr9/zephyr9.dat"));
}

TEST_F(WindowAddon, AFileThatIsNoArchiveIsImportedAsBefore) {
  startGame();
  // The name ends in .zip but the bytes are plain text. The contents decide, so the file goes to
  // the ordinary import, whose own message is expected.
  game_.dir().write(QStringLiteral("drop/cars.zip"), "not an archive at all\r\n");
  drop(game_.dir().path(QStringLiteral("drop/cars.zip")));
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_TRUE(messages()[0].text.endsWith("Not a valid file!")) << messages()[0].text.toStdString();
}

}  // namespace
}  // namespace velk::tests

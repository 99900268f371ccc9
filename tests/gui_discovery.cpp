// The games found on a made-up home in the game's file dialog: where it
// opens and what its sidebar shows, in Qt's real dialog and in the scripted
// one.
#include "dialogs/Dialogs.h"
#include "dialogs/FileDialog.h"
#include "discovery/GameDiscovery.h"

#include "tests/support_core.h"
#include "tests/support_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace velk::tests {
namespace {

struct SeenDialog {
  bool shown = false;
  QString directory;
  QList<QUrl> sidebar;
};

// Shows the real dialog for request and cancels it once it is up, noting
// what it showed.
SeenDialog ShowAndCancel(const host::OpenFileRequest& request) {
  SeenDialog seen;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll.stop();
    seen.shown = true;
    seen.directory = dialog->directory().absolutePath();
    seen.sidebar = dialog->sidebarUrls();
    dialog->reject();
  });
  poll.start();
  const QString picked = host::ShowOpenDialog(nullptr, request);
  EXPECT_TRUE(picked.isEmpty());
  return seen;
}

class DialogWithGames : public ::testing::Test {
 protected:
  QString home() const { return QDir::cleanPath(dir_.path(QStringLiteral("home"))); }
  void put(const QString& relative) const { dir_.write(QStringLiteral("home/") + relative, "MZ"); }
  host::OpenFileRequest Request(const host::Discovery& found) const {
    host::OpenFileRequest request;
    request.title = QStringLiteral("Please show me the Carma2 directory");
    request.filter = QStringLiteral("Carmageddon2 program|carma2.exe");
    request.initialDir = host::StartDirectory(found.dirs(), QStringLiteral("C:\\"), home());
    request.places = found.dirs();
    return request;
  }
  TempDir dir_;
};

// A second Steam library (listed in libraryfolders.vdf) holding CARMA2.EXE:
// the dialog opens in the game's folder, and the game stands on the
// sidebar after the dialog's usual places.
TEST_F(DialogWithGames, OneGameOpensInItsFolderAndStandsOnTheSidebar) {
  const QString library = dir_.path(QStringLiteral("disk2/SteamLibrary"));
  dir_.write(QStringLiteral("disk2/SteamLibrary/steamapps/common/Carmageddon 2/CARMA2.EXE"), "MZ");
  dir_.write(QStringLiteral("home/.local/share/Steam/steamapps/libraryfolders.vdf"),
             "\"libraryfolders\" { \"1\" { \"path\" \"" + library.toStdString() + "\" } }");
  const host::Discovery found = host::FindGames(home(), QProcessEnvironment());
  ASSERT_EQ(found.games.size(), 1u);
  const QString game = library + QStringLiteral("/steamapps/common/Carmageddon 2");

  QFileDialog plain;
  const QList<QUrl> usual = plain.sidebarUrls();
  const SeenDialog seen = ShowAndCancel(Request(found));
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.directory, game);
  ASSERT_EQ(seen.sidebar.size(), usual.size() + 1);
  EXPECT_EQ(seen.sidebar.mid(0, usual.size()), usual);
  EXPECT_EQ(seen.sidebar.last(), QUrl::fromLocalFile(game));
}

// $WINEPREFIX/drive_c/GOG Games/...: found through the environment.
TEST_F(DialogWithGames, GameInTheWinePrefixOfTheEnvironment) {
  const QString prefix = dir_.path(QStringLiteral("wine-carma"));
  dir_.write(QStringLiteral("wine-carma/drive_c/GOG Games/Carmageddon 2/carma2.exe"), "MZ");
  QProcessEnvironment env;
  env.insert(QStringLiteral("WINEPREFIX"), prefix);
  const host::Discovery found = host::FindGames(home(), env);
  const SeenDialog seen = ShowAndCancel(Request(found));
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.directory, prefix + QStringLiteral("/drive_c/GOG Games/Carmageddon 2"));
}

// Two games: both on the sidebar, and the dialog opens as without any, in
// drive C: of the default prefix.
TEST_F(DialogWithGames, TwoGamesOpenInDriveC) {
  put(QStringLiteral(".wine/drive_c/Carma2/carma2.exe"));
  put(QStringLiteral("Games/Heroic/Carmageddon 2/carma2.exe"));
  const host::Discovery found = host::FindGames(home(), QProcessEnvironment());
  ASSERT_EQ(found.games.size(), 2u);
  const SeenDialog seen = ShowAndCancel(Request(found));
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.directory, home() + QStringLiteral("/.wine/drive_c"));
  EXPECT_TRUE(seen.sidebar.contains(QUrl::fromLocalFile(found.games[0].dir)));
  EXPECT_TRUE(seen.sidebar.contains(QUrl::fromLocalFile(found.games[1].dir)));
}

TEST(StartDirectory, NoGameGivesTheFallbackAsTheDialogMakesIt) {
  TempDir dir;
  const QString home = QDir::cleanPath(dir.path(QStringLiteral("home")));
  QDir().mkpath(home);
  EXPECT_EQ(host::StartDirectory({}, QStringLiteral("C:\\"), home), home);
  QDir().mkpath(home + QStringLiteral("/.wine/drive_c"));
  EXPECT_EQ(host::StartDirectory({}, QStringLiteral("C:\\"), home),
            home + QStringLiteral("/.wine/drive_c"));
  // A game folder that went away meanwhile is no start.
  EXPECT_EQ(host::StartDirectory({home + QStringLiteral("/gone")}, QStringLiteral("C:\\"), home),
            home);
}

// The scripted dialog records the places, so that window tests see them.
TEST(ScriptedDialog, RecordsThePlaces) {
  tests::ScriptedScope scripted;
  host::OpenFileRequest request;
  request.places = QStringList{QStringLiteral("/games/a"), QStringLiteral("/games/b")};
  EXPECT_TRUE(host::ShowOpenDialog(nullptr, request).isEmpty());
  ASSERT_EQ(tests::Requests().size(), 1u);
  EXPECT_EQ(tests::Requests()[0].places, request.places);
}

}  // namespace
}  // namespace velk::tests

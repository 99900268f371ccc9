// Finding the game on made-up homes: Steam libraries, Wine prefixes of the
// players' tools, the same game by two paths, and the bound on the search.
#include "discovery/GameDiscovery.h"

#include "tests/support_core.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <ostream>

// Paths print as text in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace velk::tests {
namespace {

using host::Discovery;
using host::FindGames;

// A made-up home directory in a temporary folder.
class Home : public ::testing::Test {
 protected:
  // Cleaned so that the paths the tests build by appending to it can be compared, as plain
  // strings, with the paths the search returns.
  QString home() const { return QDir::cleanPath(dir_.path(QStringLiteral("home"))); }
  QString at(const QString& relative) const { return home() + QLatin1Char('/') + relative; }
  // A file of a few bytes at home/relative.
  void put(const QString& relative) const {
    // MZ are the two letters that begin a DOS or Windows program. The tests that expect a game get
    // one from these two bytes, so the contents need be no more than this.
    dir_.write(QStringLiteral("home/") + relative, "MZ");
  }
  // mkpath makes the missing parents too and succeeds when the folder is already there, so
  // overlapping paths can be given in turn.
  void folder(const QString& relative) const { QDir().mkpath(at(relative)); }
  void link(const QString& target, const QString& relative) const {
    // QFile::link does not make the folder that holds the link, so that folder has to exist first.
    QDir().mkpath(QFileInfo(at(relative)).path());
    // A failed ASSERT leaves only this helper, not the test that called it, and it can be used
    // here because the helper returns void.
    ASSERT_TRUE(QFile::link(target, at(relative)));
  }
  // The default is an environment without variables, not that of the running process, so a
  // WINEPREFIX set on the developer's machine cannot lead the search out of the made-up home.
  Discovery find(const QProcessEnvironment& env = QProcessEnvironment()) const {
    return FindGames(home(), env);
  }
  static QStringList dirs(const Discovery& d) { return d.dirs(); }

  // GoogleTest builds a new fixture for each test and each table row, so no home holds files left
  // by another.
  TempDir dir_;
};

// Each place a player's tool keeps a game, and where the search finds it.
struct PlaceCase {
  // Becomes the end of the test's name through the lambda below the table, so it must be unique
  // and hold only letters, digits and underscores.
  const char* label;
  const char* exe;  // under home
};

// Home already derives from testing::Test, so the parameter comes in by WithParamInterface;
// TestWithParam would bring in a second Test base.
class FindsInPlace : public Home, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(FindsInPlace, FindsTheOneGame) {
  const QString exe = QString::fromLatin1(GetParam().exe);
  put(exe);
  // Other programs beside it are not games.
  put(QFileInfo(exe).path() + QStringLiteral("/carma2.exe.bak"));
  const Discovery found = find();
  // An ASSERT, because the lines after it index games[0]. On failure the folders found are printed
  // one to a line.
  ASSERT_EQ(found.games.size(), 1u) << qPrintable(dirs(found).join('\n'));
  // The name matches in any letter case, but the result keeps the spelling on disk: CARMA2.EXE
  // stays in capitals.
  EXPECT_EQ(found.games[0].exe, at(exe));
  EXPECT_EQ(found.games[0].dir, QFileInfo(at(exe)).path());
  EXPECT_FALSE(found.cutShort);
}

// The rows vary the spelling of the program's name as well as the place. They also mark how deep
// the search must go: wine_program_files_deep has three folders between drive_c and the program,
// while the table of misses has a row with four.
INSTANTIATE_TEST_SUITE_P(
    Table, FindsInPlace,
    ::testing::Values(
        PlaceCase{"steam_native", ".local/share/Steam/steamapps/common/Carmageddon 2/carma2.exe"},
        PlaceCase{"steam_dot_steam", ".steam/steam/steamapps/common/Carma2/CARMA2.EXE"},
        PlaceCase{"steam_flatpak",
                  ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/"
                  "Carmageddon2/Carma2.exe"},
        PlaceCase{"proton_prefix",
                  ".local/share/Steam/steamapps/compatdata/4000000001/pfx/drive_c/"
                  "GOG Games/Carmageddon 2/carma2.exe"},
        PlaceCase{"wine_default", ".wine/drive_c/CARMA2/carma2.exe"},
        PlaceCase{"wine_program_files_deep",
                  ".wine/drive_c/Program Files (x86)/SCi/Carmageddon 2/CARMA2.exe"},
        PlaceCase{"lutris_prefix", "Games/carmageddon-2/drive_c/GOG Games/Carmageddon 2/carma2.exe"},
        PlaceCase{"lutris_game_folder", "Games/Carmageddon 2/carma2.exe"},
        PlaceCase{"heroic_prefix",
                  "Games/Heroic/Prefixes/Carmageddon 2/drive_c/Games/Carma2/carma2.exe"},
        PlaceCase{"heroic_default_prefix",
                  "Games/Heroic/Prefixes/default/Carmageddon 2/drive_c/Program Files/Carma2/"
                  "carma2.exe"},
        PlaceCase{"heroic_gog_outside_prefixes", "Games/Heroic/Carmageddon 2/CARMA2.EXE"},
        PlaceCase{"bottles", ".local/share/bottles/bottles/Games/drive_c/Games/Carma2/carma2.exe"},
        PlaceCase{"bottles_flatpak",
                  ".var/app/com.usebottles.bottles/data/bottles/bottles/Carma/drive_c/"
                  "Program Files/Carma2/carma2.exe"}),
    [](const auto& info) { return std::string(info.param.label); });

// Places the search leaves alone, each holding what looks like the game.
struct MissCase {
  // Used as the test's name in the same way as PlaceCase's label, with the same limits.
  const char* label;
  const char* exe;
};

class MissesOutside : public Home, public ::testing::WithParamInterface<MissCase> {};

TEST_P(MissesOutside, FindsNothing) {
  // The file is really made, so an empty result comes from its place or its name and not from a
  // missing file.
  put(QString::fromLatin1(GetParam().exe));
  const Discovery found = find();
  EXPECT_TRUE(found.games.empty()) << qPrintable(dirs(found).join('\n'));
}

// Four folders below drive_c is too deep, and under steamapps/common so are two. The windows,
// users, ProgramData and Common Files rows lie only one or two folders down, so depth does not
// explain their refusal: those folders are passed over by name. In other_name the folder would do,
// but the file name goes on after .exe.
INSTANTIATE_TEST_SUITE_P(
    Table, MissesOutside,
    ::testing::Values(
        MissCase{"too_deep_in_drive_c", ".wine/drive_c/a/b/c/d/carma2.exe"},
        MissCase{"wine_system_folder", ".wine/drive_c/windows/carma2.exe"},
        MissCase{"wine_users_folder", ".wine/drive_c/users/player/carma2.exe"},
        MissCase{"wine_program_data", ".wine/drive_c/ProgramData/Carma2/carma2.exe"},
        MissCase{"wine_common_files", ".wine/drive_c/Program Files/Common Files/carma2.exe"},
        MissCase{"too_deep_in_steam", ".local/share/Steam/steamapps/common/a/b/carma2.exe"},
        MissCase{"other_name", ".wine/drive_c/Carma2/carma2.exe.lnk"},
        MissCase{"home_itself", "carma2.exe"}),
    [](const auto& info) { return std::string(info.param.label); });

// Name and depth both fit here, so only the check that the entry is a file keeps it out.
TEST_F(Home, AFolderNamedLikeTheProgramIsNoGame) {
  folder(QStringLiteral(".wine/drive_c/Carma2/carma2.exe"));
  EXPECT_TRUE(find().games.empty());
}

// A second Steam library, listed in the first one's libraryfolders.vdf,
// outside home, with the program file in capitals.
TEST_F(Home, SecondSteamLibraryFromLibraryFolders) {
  // disk2 stands beside home, not in it, so the search can get there only by reading the library
  // list.
  const QString library = dir_.path(QStringLiteral("disk2/SteamLibrary"));
  dir_.write(QStringLiteral("disk2/SteamLibrary/steamapps/common/Carmageddon 2/CARMA2.EXE"), "MZ");
  // Entry 0 is the first library itself, with a nested empty apps block that the reader has to
  // step over before it comes to entry 1. The first library holds no game, so the single result
  // must be from the second.
  dir_.write(QStringLiteral("home/.local/share/Steam/steamapps/libraryfolders.vdf"),
             ("\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" +
              at(QStringLiteral(".local/share/Steam")).toStdString() +
              "\"\n\t\t\"apps\"\n\t\t{\n\t\t}\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
              library.toStdString() + "\"\n\t}\n}\n"));
  const Discovery found = find();
  ASSERT_EQ(found.games.size(), 1u) << qPrintable(dirs(found).join('\n'));
  EXPECT_EQ(found.games[0].dir, library + QStringLiteral("/steamapps/common/Carmageddon 2"));
  EXPECT_EQ(found.games[0].exe,
            library + QStringLiteral("/steamapps/common/Carmageddon 2/CARMA2.EXE"));
}

TEST_F(Home, WinePrefixFromTheEnvironment) {
  // Again outside home, so the variable is the only way to this prefix.
  const QString prefix = dir_.path(QStringLiteral("prefixes/carma"));
  dir_.write(QStringLiteral("prefixes/carma/drive_c/GOG Games/Carmageddon 2/carma2.exe"), "MZ");
  EXPECT_TRUE(find().games.empty());  // not without WINEPREFIX

  QProcessEnvironment env;
  // The slash at the end is deliberate: the paths expected below have a single slash before
  // drive_c, so the value has to be tidied before it is joined.
  env.insert(QStringLiteral("WINEPREFIX"), prefix + QLatin1Char('/'));
  const Discovery found = find(env);
  ASSERT_EQ(found.games.size(), 1u);
  EXPECT_EQ(found.games[0].dir, prefix + QStringLiteral("/drive_c/GOG Games/Carmageddon 2"));
  EXPECT_EQ(host::WineDriveC(env), prefix + QStringLiteral("/drive_c"));
}

// A prefix that is not set and one that is set but does not exist give the same answer, the
// Windows path of the drive instead of a folder on the host.
TEST(WineDriveC, FallsBackToDriveCOfTheDefaultPrefix) {
  EXPECT_EQ(host::WineDriveC(QProcessEnvironment()), "C:\\");
  QProcessEnvironment env;
  env.insert(QStringLiteral("WINEPREFIX"), QStringLiteral("/nonexistent/prefix"));
  EXPECT_EQ(host::WineDriveC(env), "C:\\");
}

// ~/.steam/steam is a link to ~/.local/share/Steam: one game, not two.
TEST_F(Home, OneGameByTwoPaths) {
  put(QStringLiteral(".local/share/Steam/steamapps/common/Carmageddon 2/CARMA2.EXE"));
  // Counting the list written below, the same library can be reached by its real path, by two
  // links and by its own entry, so results have to be compared after links are resolved.
  link(at(QStringLiteral(".local/share/Steam")), QStringLiteral(".steam/steam"));
  link(at(QStringLiteral(".local/share/Steam")), QStringLiteral(".steam/root"));
  // The library lists itself through the link too.
  dir_.write(QStringLiteral("home/.local/share/Steam/steamapps/libraryfolders.vdf"),
             "\"libraryfolders\" { \"0\" { \"path\" \"" +
                 at(QStringLiteral(".steam/steam")).toStdString() + "\" } }");
  const Discovery found = find();
  ASSERT_EQ(found.games.size(), 1u) << qPrintable(dirs(found).join('\n'));
  // The folder reported is the real one, not the spelling that goes through a link.
  EXPECT_EQ(found.games[0].dir,
            at(QStringLiteral(".local/share/Steam/steamapps/common/Carmageddon 2")));
}

// Every game once, sorted by folder, whatever order the places came in.
TEST_F(Home, SeveralGamesSortedByFolder) {
  // Made in an order that differs from the expected one, so a list in order of creation would
  // fail.
  put(QStringLiteral(".wine/drive_c/Carma2/carma2.exe"));
  put(QStringLiteral(".local/share/Steam/steamapps/common/Carmageddon 2/CARMA2.EXE"));
  put(QStringLiteral("Games/Heroic/Carmageddon 2/carma2.exe"));
  const Discovery found = find();
  // Plain character order: the dot sorts before G, and .local before .wine, so the Games folder
  // comes last.
  EXPECT_EQ(dirs(found), QStringList({at(QStringLiteral(".local/share/Steam/steamapps/common/"
                                                        "Carmageddon 2")),
                                      at(QStringLiteral(".wine/drive_c/Carma2")),
                                      at(QStringLiteral("Games/Heroic/Carmageddon 2"))}));
  // A second search of the same files must give the same list in the same order.
  EXPECT_EQ(dirs(FindGames(home(), QProcessEnvironment())), dirs(found));
}

TEST_F(Home, AnEmptyOrMissingHomeFindsNothing) {
  EXPECT_TRUE(find().games.empty());
  const Discovery none = FindGames(dir_.path(QStringLiteral("nobody")), QProcessEnvironment());
  EXPECT_TRUE(none.games.empty());
  // A home that does not exist uses up nothing of the budget.
  EXPECT_EQ(none.entriesVisited, 0);
}

// The search stops after a fixed number of directory entries: a game behind
// more entries than that is not found, and where it stops depends on the
// files alone.
TEST_F(Home, TheSearchIsBoundedByEntriesVisited) {
  // The number is padded to two digits, A00 to A39, so order by name is also order by number, and
  // Z comes after them all.
  for (int i = 0; i < 40; ++i) folder(QStringLiteral(".wine/drive_c/A%1").arg(i, 2, 10, QLatin1Char('0')));
  put(QStringLiteral(".wine/drive_c/Z/carma2.exe"));

  // The third argument is the budget of directory entries; 1000 is far more than this small tree
  // needs.
  const Discovery whole = FindGames(home(), QProcessEnvironment(), 1000);
  ASSERT_EQ(whole.games.size(), 1u);
  EXPECT_FALSE(whole.cutShort);
  EXPECT_LE(whole.entriesVisited, 1000);
  EXPECT_GE(whole.entriesVisited, 42);  // drive_c's 41 folders and the game's file

  const Discovery cut = FindGames(home(), QProcessEnvironment(), 30);
  // drive_c alone has 41 folders, so 30 entries run out before the game's file is reached. The
  // search then says it was cut short, and its count stands at the limit exactly, not one past it.
  EXPECT_TRUE(cut.games.empty());
  EXPECT_TRUE(cut.cutShort);
  EXPECT_EQ(cut.entriesVisited, 30);

  // Just enough: the same search with a budget of what it needed.
  const Discovery exact = FindGames(home(), QProcessEnvironment(), whole.entriesVisited);
  // The limit is inclusive: a search that spends its last entry on the game still reports it.
  EXPECT_EQ(exact.games.size(), 1u);
  EXPECT_EQ(exact.entriesVisited, whole.entriesVisited);
}

TEST_F(Home, TheDefaultBudgetCoversAFullHome) {
  // 20 Wine prefixes with a typical drive_c each, the game in the last.
  for (int p = 0; p < 20; ++p) {
    // Gives game-00 to game-19. The prefixes lie in Games, where the search looks for the folders
    // of Lutris.
    const QString prefix = QStringLiteral("Games/game-%1/drive_c/").arg(p, 2, 10, QLatin1Char('0'));
    for (const char* sub : {"Program Files/Common Files/System", "Program Files/Internet Explorer",
                            "Program Files (x86)/Windows Media Player", "ProgramData/Microsoft",
                            "windows/system32", "users/player/Desktop"}) {
      folder(prefix + QLatin1String(sub));
    }
  }
  put(QStringLiteral("Games/game-19/drive_c/GOG Games/Carmageddon 2/carma2.exe"));
  const Discovery found = find();
  ASSERT_EQ(found.games.size(), 1u);
  EXPECT_FALSE(found.cutShort);
  // Twenty prefixes may use less than a tenth of the default budget, which leaves room for much
  // larger homes. A change that makes the search enter the system folders would show here first.
  EXPECT_LT(found.entriesVisited, host::kDiscoveryEntryBudget / 10);
}

// ---- libraryfolders.vdf -----------------------------------------------------

struct VdfCase {
  const char* label;
  const char* text;
  // The expected libraries in the order of the text; QStringList compares order as well as
  // content.
  QStringList paths;
};

// Needs no home: SteamLibraryPaths is given the text itself and opens no file.
class SteamLibraries : public ::testing::TestWithParam<VdfCase> {};

TEST_P(SteamLibraries, ReadsThePathValues) {
  EXPECT_EQ(host::SteamLibraryPaths(QString::fromUtf8(GetParam().text)), GetParam().paths);
}

// In the older format a numbered key holds the path directly, so "1" counts there, while in the
// current format the "228980" under apps is numbered too and must not be taken for a library. In
// the escapes row, once C++ has read the literal, two backslashes stand for one and a backslash
// before a quote stands for the quote, which does not end the value. Text without paths gives an
// empty list, not an error.
INSTANTIATE_TEST_SUITE_P(
    Table, SteamLibraries,
    ::testing::Values(
        VdfCase{"current_format",
                "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/p/.local/share/"
                "Steam\"\n\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t"
                "\"1\"\n\t\t}\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"/mnt/Games/Steam Library\""
                "\n\t}\n}\n",
                {"/home/p/.local/share/Steam", "/mnt/Games/Steam Library"}},
        VdfCase{"older_format",
                "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1600000000\"\n\t"
                "\"ContentStatsID\"\t\t\"-1\"\n\t\"1\"\t\t\"/media/disk/SteamLibrary\"\n}\n",
                {"/media/disk/SteamLibrary"}},
        VdfCase{"escapes", "\"path\" \"/mnt/a \\\\\\\"b\\\"\"", {"/mnt/a \\\"b\""}},
        VdfCase{"case_of_the_key", "\"Path\"\t\"/srv/steam\"", {"/srv/steam"}},
        VdfCase{"nothing", "", {}},
        VdfCase{"no_paths", "\"libraryfolders\" { \"0\" { \"label\" \"x\" } }", {}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace velk::tests

// velk-cli history and restore as a player uses them to undo; a history
// that is not as VELK wrote it (a manifest of another shape, a link, no
// home, a damaged kept file) never costs a kept file or puts wrong bytes
// back; --json on every command as a script reads it, list --match, and
// the top-level usage naming every option.
#include "tests/cli_support.h"

#include "cli/CommandLine.h"
#include "session/ListHistory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDirIterator>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace velk::tests {
namespace {

using ::testing::HasSubstr;

// The game's list as an older VELK wrote it, without the line END the game
// wants; the Available list in the game's own style, END included.
std::string WithoutEnd(std::string list) {
  // The size is compared first because the subtraction is unsigned: for a list shorter than five
  // bytes it would wrap round to a huge offset. A list that does not end with END comes back
  // unchanged.
  const std::string end = "END\r\n";
  if (list.size() >= end.size() && list.compare(list.size() - end.size(), end.size(), end) == 0) {
    list.resize(list.size() - end.size());
  }
  return list;
}
// Most tests below start from these two lists: Alpha Arrow and Beta éclair installed, Gamma
// Grinder available. Since velk-cli adds the END that is missing here whenever it writes, a
// restored list is compared with kFirstInstalled plus "END\r\n".
const std::string kFirstInstalled = WithoutEnd(WrittenList({kFieldsA, kFieldsB}));
const std::string kFirstAvailable = GameStyleList({kFieldsC});

// The arguments are read as UTF-8 because some car names hold letters outside ASCII, written in
// the tests as byte escapes.
QStringList Args(std::initializer_list<const char*> list) {
  QStringList out;
  for (const char* a : list) out << QString::fromUtf8(a);
  return out;
}

// Qt's parser also reports text left over after the document, so a stray line on standard output
// fails here. The EXPECT does not stop the test: after a parse error the caller goes on with an
// empty document, and its own checks fail too.
QJsonDocument Parsed(const CliRun& run) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                   << run.out;
  return doc;
}

// The window's session on the game: start-up, a change, Export.
void ExportFromTheWindow(const CliGame& game, const std::function<void(Game&)>& change) {
  // Each call builds a new session, so it reads the lists from disk as the previous write left
  // them. Both lists are loaded before the change because change addresses cars by their place.
  // The ASSERTs end this helper only, not the test that called it.
  auto session = std::make_unique<Game>();
  ASSERT_TRUE(session->SetProgramFile(game.game()));
  ASSERT_FALSE(session->LoadInstalled().report.error);
  ASSERT_FALSE(session->LoadAvailable().report.error);
  change(*session);
  ASSERT_FALSE(session->Export().failure);
}

// The four files a write changes, in any letter case, are left out.
Snapshot WithoutLists(Snapshot files) {
  // The snapshot is a copy, so erasing from it leaves the caller's own intact. Erase returns the
  // next entry, which keeps the iterator valid while entries are removed.
  for (auto it = files.begin(); it != files.end();) {
    const QString name = it->first.toLower();
    const bool list =
        name == QLatin1String("data/opponent.txt") || name == QLatin1String("data/available.txt") ||
        name == QLatin1String("data/opponent.old") || name == QLatin1String("data/available.old");
    it = list ? files.erase(it) : std::next(it);
  }
  return files;
}

// A list file of the game by its name in any letter case.
std::string ListFileOf(const CliGame& game, const char* name) {
  // ResolvePath finds the name as it is spelt on disk, for example AVAILABLE.TXT for
  // available.txt. It works on a full path while read takes one relative to the root, so the
  // root's length is cut off the front.
  return game.dir.read(
      host::ResolvePath(game.dir.path(QString::fromLatin1(name))).mid(game.dir.root().size()));
}

// Installed goes from A, B to A, B, C with the first export, to B, C with the second, and to B
// alone with the move. These three writes make groups 1 to 3, and each group keeps the lists as
// they stood before its write, so group 1 holds the lists as first found.
TEST(CliRestore, TwoExportsAndAMoveLaterTheFirstListsComeBackByteForByte) {
  CliGame game(kFirstInstalled, &kFirstAvailable);
  game.dir.write(QStringLiteral("data/Delta.C2C"), "// OPPONENT \r\n" + kFieldsD);
  ExportFromTheWindow(game, [](Game& g) { g.MoveCar(Side::Available, 0); });
  ExportFromTheWindow(game, [](Game& g) { g.RemoveCar(Side::Installed, 0); });
  const CliRun moved = game.Run(Args({"move", "--to", "available", "gamma grinder"}));
  ASSERT_EQ(moved.status, 0) << moved.err;
  const Snapshot before = game.dir.files();
  const std::string installedBefore = ListFileOf(game, "data/opponent.txt");
  const std::string availableBefore = ListFileOf(game, "data/available.txt");

  const CliRun history = game.Run(Args({"history"}));
  ASSERT_EQ(history.status, 0) << history.err;
  EXPECT_EQ(history.err, "");
  for (const char* group : {"\n3  ", "\n2  ", "\n1  "}) EXPECT_THAT(history.out, HasSubstr(group));
  EXPECT_THAT(history.out, HasSubstr("(first versions, kept for good)"));
  // The first Installed list (A, B) against the list now (B alone).
  EXPECT_THAT(history.out, ::testing::ContainsRegex("data/opponent.txt +2 cars +\\+0 \u22121"));

  const CliRun restored = game.Run(Args({"restore", "--first"}));
  ASSERT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(restored.err, "");
  // As first found, byte for byte; the list that lacked END gets it, as
  // every list written ends with it.
  EXPECT_EQ(ListFileOf(game, "data/opponent.txt"), kFirstInstalled + "END\r\n");
  EXPECT_EQ(ListFileOf(game, "data/available.txt"), kFirstAvailable);
  // The backups hold what was replaced, and nothing else changed.
  EXPECT_EQ(ListFileOf(game, "data/opponent.old"), installedBefore);
  EXPECT_EQ(ListFileOf(game, "data/available.old"), availableBefore);
  EXPECT_EQ(WithoutLists(game.dir.files()), WithoutLists(before));

  // The restore is kept itself: it can be undone.
  const QJsonObject log = Parsed(game.Run(Args({"history", "--json"}))).object();
  // Groups are listed newest first: the restore is group 4 at index 0, and group 1, which is kept
  // for good, is at index 3.
  const QJsonArray groups = log.value(QStringLiteral("groups")).toArray();
  ASSERT_EQ(groups.size(), 4);
  EXPECT_EQ(groups.at(0).toObject().value(QStringLiteral("id")).toInt(), 4);
  EXPECT_EQ(groups.at(3).toObject().value(QStringLiteral("keptForGood")).toBool(), true);
  // Group 4 holds the lists as they stood just before the restore, so putting it back undoes that
  // restore.
  const CliRun undone = game.Run(Args({"restore", "4"}));
  ASSERT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(ListFileOf(game, "data/opponent.txt"), installedBefore);
  EXPECT_EQ(ListFileOf(game, "data/available.txt"), availableBefore);
}

TEST(CliRestore, DryRunTellsWhatWouldChangeAndWritesNothing) {
  CliGame game(kFirstInstalled, &kFirstAvailable);
  // After this move only B is installed. Group 1 holds A and B, so going back to it would add one
  // car and take none away.
  ASSERT_EQ(game.Run(Args({"move", "--to", "available", "alpha arrow"})).status, 0);
  const Snapshot before = game.dir.files();
  // The history lies outside the game's folder and the file snapshot does not cover it. Its JSON
  // is compared as well, to show that a dry run adds no group.
  const std::string history = game.Run(Args({"history", "--json"})).out;

  const CliRun dry = game.Run(Args({"restore", "1", "--dry-run"}));
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_THAT(dry.out, HasSubstr("would put back data/opponent.txt as of group 1: 2 cars, "
                                 "+1 \u22120 from now"));
  EXPECT_THAT(dry.out, HasSubstr("dry run: nothing written"));
  EXPECT_EQ(game.dir.files(), before);
  EXPECT_EQ(game.Run(Args({"history", "--json"})).out, history);
}

TEST(CliRestore, AListThatHadNoFileThenIsDeletedAndOneThatHoldsItsVersionIsLeftAlone) {
  // With no Available list at the start, group 1 records that the file did not exist. Putting that
  // state back means deleting the AVAILABLE.TXT that the move created.
  CliGame game(kFirstInstalled, nullptr);
  ASSERT_EQ(game.Run(Args({"move", "--to", "available", "alpha arrow"})).status, 0);
  ASSERT_TRUE(game.dir.exists(QStringLiteral("data/AVAILABLE.TXT")));

  const CliRun first = game.Run(Args({"restore", "--first", "--json"}));
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_FALSE(game.dir.exists(QStringLiteral("data/AVAILABLE.TXT")));
  EXPECT_EQ(game.file("data/opponent.txt"), kFirstInstalled + "END\r\n");
  const QJsonObject done = Parsed(first).object();
  // The Installed list comes first and the Available list second. The deleted file is reported in
  // lower case, although on disk it was spelt AVAILABLE.TXT.
  const QJsonArray lists = done.value(QStringLiteral("lists")).toArray();
  ASSERT_EQ(lists.size(), 2);
  EXPECT_EQ(lists.at(0).toObject().value(QStringLiteral("action")).toString(), "replace");
  EXPECT_EQ(lists.at(1).toObject().value(QStringLiteral("action")).toString(), "delete");
  EXPECT_EQ(
      done.value(QStringLiteral("files")).toObject().value(QStringLiteral("deleted")).toArray(),
      QJsonArray{QStringLiteral("data/available.txt")});

  // Again: both lists hold the first versions already.
  const Snapshot before = game.dir.files();
  // The list on disk now ends with END and the kept version does not, yet it counts as holding
  // that version, so a second restore writes nothing.
  const CliRun again = game.Run(Args({"restore", "--first"}));
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(again.out, HasSubstr("nothing to write"));
  EXPECT_EQ(game.dir.files(), before);
}

TEST(CliRestore, TheCheckOfWhatIsPutBackIsToldAndStrictRefusesOnAnError) {
  // A first list whose last car is cut short by the end of the file.
  const std::string cut = kFirstInstalled + "// OPPONENT 2\r\nCut Short\r\n";
  CliGame game(cut, &kFirstAvailable);
  // This deletion is only there to make velk-cli keep the cut list as group 1.
  ASSERT_EQ(game.Run(Args({"delete", "--from", "installed", "alpha arrow"})).status, 0);
  const Snapshot before = game.dir.files();

  const CliRun strict = game.Run(Args({"restore", "--first", "--strict"}));
  EXPECT_EQ(strict.status, 1);
  EXPECT_THAT(strict.err, HasSubstr("data/opponent.txt of group 1:"));
  EXPECT_THAT(strict.err, HasSubstr("cut short"));
  EXPECT_THAT(strict.err, HasSubstr("with --strict nothing is restored"));
  EXPECT_EQ(game.dir.files(), before);

  // Without --strict the same finding becomes a warning and the list is put back, cut car
  // included, with END added after it.
  const CliRun plain = game.Run(Args({"restore", "--first"}));
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_THAT(plain.err, HasSubstr("warning: data/opponent.txt of group 1:"));
  EXPECT_EQ(game.file("data/opponent.txt"), cut + "END\r\n");
}

TEST(CliRestore, WithoutAHistoryOrWithAnUnknownIdNothingChanges) {
  CliGame game(kFirstInstalled, &kFirstAvailable);
  // A game that velk-cli has not written to yet has no history. Asking to restore from it fails,
  // while asking to see it succeeds and says that there is none.
  const Snapshot before = game.dir.files();
  const CliRun none = game.Run(Args({"restore", "--first"}));
  EXPECT_EQ(none.status, 1);
  EXPECT_THAT(none.err, HasSubstr("no versions of the lists"));
  const CliRun empty = game.Run(Args({"history"}));
  EXPECT_EQ(empty.status, 0);
  EXPECT_THAT(empty.out, HasSubstr("no versions of the lists"));

  ASSERT_EQ(game.Run(Args({"move", "--to", "available", "alpha arrow"})).status, 0);
  const Snapshot moved = game.dir.files();
  const CliRun unknown = game.Run(Args({"restore", "7"}));
  EXPECT_EQ(unknown.status, 1);
  EXPECT_THAT(unknown.err, HasSubstr("holds no group 7"));
  EXPECT_EQ(game.dir.files(), moved);
  // This shows that the move did change the files, so the comparison above is with a state that
  // differs from the start.
  EXPECT_NE(moved, before);
}

TEST(CliRestore, UsageErrors) {
  CliGame game(kFirstInstalled, &kFirstAvailable);
  // Wrong usage ends with status 2, while a command that was understood but could not be carried
  // out ends with 1. IDs count from 1, which is why 0 is refused here as no ID, whereas the
  // unknown 7 in the test above fails with 1.
  const struct {
    QStringList arguments;
    const char* says;
  } cases[] = {
      {Args({"restore"}), "restore needs an ID"},
      {Args({"restore", "--first", "2"}), "not both"},
      {Args({"restore", "1", "2"}), "one ID"},
      {Args({"restore", "two"}), "\"two\" is no ID"},
      {Args({"restore", "0"}), "\"0\" is no ID"},
      {Args({"history", "extra"}), "history takes no arguments"},
  };
  for (const auto& c : cases) {
    const CliRun run = game.Run(c.arguments);
    EXPECT_EQ(run.status, 2) << c.says;
    EXPECT_THAT(run.err, HasSubstr(c.says));
  }
}

// ---- a history VELK did not write as it stands ----------------------------------------

// The game's history folder (as velk-cli finds it in the test's data home),
// and a file in it.
QString HistoryFolderOf(const CliGame& game) { return ListHistory(game.dir.root()).folder(); }

// Every file under a folder with its bytes, by path relative to it.
Snapshot FilesUnder(const QString& folder) {
  Snapshot all;
  // Hidden lets names that start with a dot through, and System lets pipes and broken links
  // through. Without these filters such entries would go unnoticed in a comparison.
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    // The folder's path has no slash at its end, so the keys start with one, as in
    // "/manifest.json". A file that cannot be opened is entered as "?" and so still counts as
    // present.
    all[path.mid(folder.size())] = f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "?";
  }
  return all;
}

// Runs velk-cli in the environment given, in the folder cwd.
CliRun RunCliWith(const QProcessEnvironment& env, const QString& cwd,
                  const QStringList& arguments) {
  // The environment and the working directory are set on the child process only; the test's own
  // stay as they are.
  QProcess process;
  process.setProgram(QStringLiteral(VELK_CLI_PATH));
  process.setArguments(arguments);
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(cwd);
  process.start();
  CliRun run;
  // The wait gives up after 120 seconds and also fails if the program could not be started. After
  // kill the second wait collects the process, so that it is not still running when the QProcess
  // is destroyed.
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
    process.kill();
    process.waitForFinished();
    run.err = "velk-cli did not finish";
    return run;
  }
  run.status = process.exitCode();
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

TEST(CliHistoryTrust, AManifestNotOfVelksShapeIsSetAsideOnceAndSaidSoAndEveryKeptFileStays) {
  CliGame game(kFirstInstalled, &kFirstAvailable);
  ASSERT_EQ(game.Run(Args({"move", "--to", "available", "alpha arrow"})).status, 0);
  const QString folder = HistoryFolderOf(game);
  Snapshot kept = FilesUnder(folder);
  // Apart from the manifest, one move leaves two files: the version kept of each list.
  ASSERT_EQ(kept.erase(QStringLiteral("/manifest.json")), 1u);
  ASSERT_EQ(kept.size(), 2u);
  // This is valid JSON of the wrong shape: "groups" is an object where a list is wanted. It is
  // refused for its content, not because it cannot be parsed.
  const std::string hostile = "{\"format\": 1, \"game\": \"x\", \"nextId\": 2, \"groups\": {}}";
  {
    // The inner block destroys the file object, which writes out its buffer, before velk-cli reads
    // the manifest.
    QFile f(folder + QStringLiteral("/manifest.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(hostile.data(), qint64(hostile.size()));
  }

  // The car's name is split into two literals because a hex escape takes in as many hex digits as
  // follow it. Written in one piece, the c of "clair" would become part of the escape.
  const CliRun run = game.Run(Args({"move", "--to", "available",
                                    "beta \xC3\xA9"
                                    "clair"}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("warning: the history's manifest was not understood"));
  EXPECT_THAT(run.err, HasSubstr("\"groups\" is not a list"));
  EXPECT_THAT(run.err, HasSubstr("set aside as manifest.json.refused"));
  const Snapshot after = FilesUnder(folder);
  for (const auto& [name, bytes] : kept) {
    ASSERT_TRUE(after.count(name)) << name.toStdString();
    EXPECT_EQ(after.at(name), bytes) << name.toStdString();
  }
  EXPECT_EQ(after.at(QStringLiteral("/manifest.json.refused")), hostile);
  // Said once: the new history is understood from then on.
  const CliRun next = game.Run(Args({"move", "--to", "installed", "alpha arrow"}));
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(next.err, "");
  // The new history holds two groups, for the two moves made since the old manifest was set aside.
  // The group of the first move is no longer listed, though its kept files are still there.
  const QJsonArray groups = Parsed(game.Run(Args({"history", "--json"})))
                                .object()
                                .value(QStringLiteral("groups"))
                                .toArray();
  EXPECT_EQ(groups.size(), 2);
}

TEST(CliHistoryTrust, ALinkedHistoryFolderIsRefusedAndNamedAndNothingIsWrittenThroughIt) {
  CliGame game(kFirstInstalled, &kFirstAvailable);
  ASSERT_EQ(game.Run(Args({"move", "--to", "available", "alpha arrow"})).status, 0);
  const QString folder = HistoryFolderOf(game);
  TempDir outside;
  // The real folder moves into another temporary directory and a link takes its place. Following
  // the link would reach a complete history, so only the link itself gives a reason to refuse.
  ASSERT_TRUE(QDir().rename(folder, outside.path(QStringLiteral("game"))));
  ASSERT_TRUE(QFile::link(outside.path(QStringLiteral("game")), folder));
  const Snapshot there = outside.files();
  const Snapshot before = game.dir.files();

  // Since the history cannot be kept, the move is refused before the lists change, and the message
  // names --no-history as the way to go on without one.
  const CliRun refused = game.Run(Args({"move", "--to", "available",
                                        "beta \xC3\xA9"
                                        "clair"}));
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err, HasSubstr(folder.toStdString()));
  EXPECT_THAT(refused.err, HasSubstr("symbolic link"));
  EXPECT_THAT(refused.err, HasSubstr("--no-history"));
  EXPECT_EQ(game.dir.files(), before);
  EXPECT_EQ(outside.files(), there);
  EXPECT_EQ(game.Run(Args({"restore", "--first"})).status, 1);
  EXPECT_EQ(game.dir.files(), before);

  // With --no-history the lists are written and the linked folder is left out of it: the files
  // behind the link keep their bytes and the link stays a link.
  const CliRun without = game.Run(Args({"move", "--no-history", "--to", "available",
                                        "beta \xC3\xA9"
                                        "clair"}));
  ASSERT_EQ(without.status, 0) << without.err;
  EXPECT_NE(game.dir.files(), before);
  EXPECT_EQ(outside.files(), there);
  EXPECT_TRUE(QFileInfo(folder).isSymLink());
}

TEST(CliHistoryTrust, WithHomeAndDataHomeEmptyNothingIsWrittenAnywhereForTheHistory) {
  CliGame game(kFirstInstalled, &kFirstAvailable);
  TempDir cwd;
  // Both variables are set to empty rather than removed. Joining "/.local" to an empty home would
  // give a path at the root of the file system, and a relative path would land in the working
  // directory, so the test looks in both places.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), QString());
  env.insert(QStringLiteral("XDG_DATA_HOME"), QString());
  const QString dataHome =
      QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_DATA_HOME"));
  // The machine may already have such a folder, so the test compares before and after instead of
  // asking that there be none.
  const bool rootHadLocal = QFileInfo::exists(QStringLiteral("/.local"));
  const Snapshot dataHomeBefore = FilesUnder(dataHome);
  const Snapshot before = game.dir.files();
  const QStringList move = {QStringLiteral("--game"),    game.game(),
                            QStringLiteral("move"),      QStringLiteral("--to"),
                            QStringLiteral("available"), QStringLiteral("alpha arrow")};

  const CliRun refused = RunCliWith(env, cwd.root(), move);
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err, HasSubstr("XDG_DATA_HOME"));
  EXPECT_THAT(refused.err, HasSubstr(" HOME "));
  EXPECT_THAT(refused.err, HasSubstr("the lists were not changed"));
  EXPECT_EQ(game.dir.files(), before);

  const CliRun without = RunCliWith(env, cwd.root(), move + QStringList{"--no-history"});
  ASSERT_EQ(without.status, 0) << without.err;
  // The moved car goes to the end of the Available list, after C. The list began in the game's own
  // style and is now in the style velk-cli writes.
  EXPECT_EQ(game.file("data/available.txt"), WrittenList({kFieldsC, kFieldsA}));
  // No ".local" anywhere: not in the folder it ran in, not in the game, not
  // at the root, and nothing in any data home.
  EXPECT_TRUE(cwd.list().isEmpty()) << cwd.list().join(QLatin1Char(' ')).toStdString();
  for (const auto& [name, bytes] : game.dir.files()) {
    EXPECT_FALSE(name.contains(QLatin1String(".local"))) << name.toStdString();
  }
  EXPECT_EQ(QFileInfo::exists(QStringLiteral("/.local")), rootHadLocal);
  EXPECT_EQ(FilesUnder(dataHome), dataHomeBefore);
}

// A kept file damaged since it was kept: restore refuses the group, names
// it as damaged and writes nothing.
struct DamageCase {
  const char* label;
  // Gets the path of the kept file and a directory outside both the game and the history, where a
  // case can put a file for a link to point at.
  std::function<void(const QString& kept, const TempDir& elsewhere)> damage;
};

// GoogleTest finds this function through the type's namespace and prints the label when a case
// fails, instead of the raw bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.label; }

class DamagedKeptFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedKeptFile, MakesRestoreRefuseTheGroupWithNothingWritten) {
  CliGame game(kFirstInstalled, &kFirstAvailable);
  ASSERT_EQ(game.Run(Args({"move", "--to", "available", "alpha arrow"})).status, 0);
  // The test reads the history in its own process to learn the path of the kept Installed list, as
  // the path is also expected in velk-cli's message.
  ListHistory history(game.dir.root());
  HistoryLog log;
  ASSERT_FALSE(history.Read(log));
  ASSERT_EQ(log.groups.size(), 1u);
  const QString kept = history.VersionPath(*log.groups[0].Version(Side::Installed));
  // Declared in the test's body so that it outlives both runs below; otherwise the link case would
  // point at a file already removed.
  TempDir elsewhere;
  GetParam().damage(kept, elsewhere);
  const Snapshot before = game.dir.files();

  const CliRun restore = game.Run(Args({"restore", "--first"}));
  EXPECT_EQ(restore.status, 1);
  EXPECT_THAT(restore.err, HasSubstr("group 1 of the history is damaged"));
  EXPECT_THAT(restore.err, HasSubstr(kept.toStdString()));
  EXPECT_THAT(restore.err, HasSubstr("nothing changed"));
  EXPECT_EQ(game.dir.files(), before);
  // history says so at the version.
  const CliRun shown = game.Run(Args({"history"}));
  EXPECT_EQ(shown.status, 0);
  EXPECT_THAT(shown.out, HasSubstr("its kept file is damaged"));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, DamagedKeptFile,
    ::testing::Values(
        DamageCase{"CutShort", [](const QString& kept,
                                  const TempDir&) { ASSERT_TRUE(QFile::resize(kept, 40)); }},
        DamageCase{"ChangedBytes",
                   [](const QString& kept, const TempDir&) {
                     // The new content is a well-formed list with one car. Reading it as a list
                     // would raise no complaint, so the damage has to be noticed by comparing it
                     // with what was recorded when the file was kept.
                     QFile f(kept);
                     ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                     const std::string other = WrittenList({kFieldsD});
                     f.write(other.data(), qint64(other.size()));
                   }},
        DamageCase{"ALinkToAFileOfTheUsers",
                   [](const QString& kept, const TempDir& elsewhere) {
                     // A readable list of the user's own, put where the kept file was.
                     elsewhere.write(QStringLiteral("mine.txt"), WrittenList({kFieldsD}));
                     // The kept file has to go first, because a link cannot be created under a
                     // name that exists.
                     ASSERT_TRUE(QFile::remove(kept));
                     ASSERT_TRUE(QFile::link(elsewhere.path(QStringLiteral("mine.txt")), kept));
                   }},
        DamageCase{"APipe",
                   [](const QString& kept, const TempDir&) {
                     ASSERT_TRUE(QFile::remove(kept));
                     // Opening a pipe for reading normally blocks until something opens it for
                     // writing, and nothing does here. The refusal therefore has to come without
                     // waiting on the pipe.
                     ASSERT_EQ(::mkfifo(QFile::encodeName(kept).constData(), 0600), 0);
                   }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CliRestore, WhatIsToldComesFromTheBytesPutBackNotFromTheManifest) {
  CliGame game(kFirstInstalled, &kFirstAvailable);
  ASSERT_EQ(game.Run(Args({"move", "--to", "available", "alpha arrow"})).status, 0);
  // A manifest of the right shape whose count of cars is wrong.
  const QString manifest = HistoryFolderOf(game) + QStringLiteral("/manifest.json");
  QFile f(manifest);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Qt's JSON values are copies, so changing the innermost object does not alter the document. The
  // test takes out the group list, the group, its versions and the first version, then puts each
  // changed copy back into its parent from the inside out.
  QJsonObject top = QJsonDocument::fromJson(f.readAll()).object();
  f.close();
  QJsonArray groups = top.value(QStringLiteral("groups")).toArray();
  QJsonObject group = groups.at(0).toObject();
  QJsonArray versions = group.value(QStringLiteral("versions")).toArray();
  QJsonObject installed = versions.at(0).toObject();
  installed.insert(QStringLiteral("cars"), 20);
  versions.replace(0, installed);
  group.insert(QStringLiteral("versions"), versions);
  groups.replace(0, group);
  top.insert(QStringLiteral("groups"), groups);
  // The same file object is opened again, this time truncated, and closed before velk-cli runs so
  // that the new manifest is complete on disk.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(QJsonDocument(top).toJson());
  f.close();

  // The kept list holds A and B, so both commands must say 2 cars and not the 20 that the manifest
  // now claims.
  const CliRun shown = game.Run(Args({"history"}));
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_THAT(shown.out, ::testing::ContainsRegex("data/opponent.txt +2 cars"));
  const CliRun restored = game.Run(Args({"restore", "--first"}));
  ASSERT_EQ(restored.status, 0) << restored.err;
  EXPECT_THAT(restored.out, HasSubstr("put back data/opponent.txt as of group 1: 2 cars,"));
  EXPECT_THAT(restored.out, ::testing::Not(HasSubstr("20 cars")));
}

// ---- --json on every command ---------------------------------------------------------

struct JsonCase {
  const char* label;
  // The cases are built before a game directory exists, so its path can only be filled in when the
  // test runs.
  QStringList arguments;  // "@" stands for the game directory
  int status;
  std::function<void(const QJsonDocument&)> check;
};

void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.label; }

class EveryCommandInJson : public ::testing::TestWithParam<JsonCase> {};

TEST_P(EveryCommandInJson, PrintsOneDocumentOfItsShapeAndNothingElse) {
  const JsonCase& c = GetParam();
  // Once Beta éclair has been moved, Installed holds A and Available holds C and B. Group 1 keeps
  // the lists from before, A and B installed and C available. The checks in the cases below count
  // from this state.
  CliGame game(kFirstInstalled, &kFirstAvailable);
  game.dir.write(QStringLiteral("mods/Delta.C2C"), "// OPPONENT \r\n" + kFieldsD);
  game.dir.write(QStringLiteral("mods/opponent.txt"), GameStyleList({kFieldsA}));
  // A history to show and restore.
  ASSERT_EQ(game.Run(Args({"move", "--to", "available",
                           "beta \xC3\xA9"
                           "clair"}))
                .status,
            0);
  QStringList arguments;
  // The loop variable is a copy because replace changes the string in place, and the parameter is
  // shared and constant. The root ends with a slash, so "@mods/Delta.C2C" becomes a full path.
  for (QString a : c.arguments) arguments << a.replace(QLatin1Char('@'), game.dir.root());
  const CliRun run = game.Run(arguments);
  EXPECT_EQ(run.status, c.status) << run.err;
  c.check(Parsed(run));
}

QJsonObject Files(const QJsonDocument& doc) {
  return doc.object().value(QStringLiteral("files")).toObject();
}

INSTANTIATE_TEST_SUITE_P(
    Cli, EveryCommandInJson,
    ::testing::Values(
        JsonCase{"ListMatch", Args({"list", "--match", "ARROW", "--json"}), 0,
                 [](const QJsonDocument& doc) {
                   // The search text is in capitals and still finds Alpha Arrow. Without a side
                   // named, the document has both lists, and the one with no match is an empty
                   // array.
                   const QJsonArray installed =
                       doc.object().value(QStringLiteral("installed")).toArray();
                   ASSERT_EQ(installed.size(), 1);
                   EXPECT_EQ(installed.at(0).toObject().value(QStringLiteral("CarName")), kNameA);
                   EXPECT_TRUE(doc.object().value(QStringLiteral("available")).toArray().isEmpty());
                 }},
        JsonCase{"Check", Args({"check", "--json"}), 0,
                 [](const QJsonDocument& doc) {
                   const QJsonObject o = doc.object();
                   EXPECT_EQ(o.value(QStringLiteral("errors")).toInt(), 0);
                   EXPECT_TRUE(o.value(QStringLiteral("findings")).isArray());
                   EXPECT_TRUE(o.value(QStringLiteral("warnings")).isDouble());
                 }},
        JsonCase{"Import", Args({"--json", "import", "@mods/Delta.C2C"}), 0,
                 [](const QJsonDocument& doc) {
                   // Here --json stands before the command and is accepted there too. Only the
                   // Available list is written, as imported cars go into it.
                   const QJsonArray added = doc.object().value(QStringLiteral("added")).toArray();
                   ASSERT_EQ(added.size(), 1);
                   EXPECT_EQ(added.at(0).toObject().value(QStringLiteral("car")), kNameD);
                   EXPECT_EQ(Files(doc).value(QStringLiteral("written")).toArray(),
                             QJsonArray{QStringLiteral("data/available.txt")});
                   EXPECT_EQ(doc.object().value(QStringLiteral("command")), "import");
                   EXPECT_TRUE(doc.object().value(QStringLiteral("historyError")).isNull());
                 }},
        JsonCase{"ImportNothingNew", Args({"import", "--json", "@mods/opponent.txt"}), 0,
                 [](const QJsonDocument& doc) {
                   // The imported list holds only A, which is already installed. It counts as one
                   // duplicate and no file is written.
                   EXPECT_TRUE(doc.object().value(QStringLiteral("added")).toArray().isEmpty());
                   const QJsonArray scanned =
                       doc.object().value(QStringLiteral("dataFiles")).toArray();
                   ASSERT_EQ(scanned.size(), 1);
                   EXPECT_EQ(scanned.at(0).toObject().value(QStringLiteral("duplicates")).toInt(),
                             1);
                   EXPECT_TRUE(Files(doc).value(QStringLiteral("written")).toArray().isEmpty());
                 }},
        JsonCase{"Move", Args({"move", "--json", "--to", "available", "alpha arrow"}), 0,
                 [](const QJsonDocument& doc) {
                   // Both lists have a file already and both change, so the move leaves two
                   // backups.
                   const QJsonArray moved = doc.object().value(QStringLiteral("moved")).toArray();
                   ASSERT_EQ(moved.size(), 1);
                   const QJsonObject car = moved.at(0).toObject();
                   EXPECT_EQ(car.value(QStringLiteral("car")), kNameA);
                   EXPECT_EQ(car.value(QStringLiteral("from")), "installed");
                   EXPECT_EQ(car.value(QStringLiteral("to")), "available");
                   EXPECT_EQ(Files(doc).value(QStringLiteral("backups")).toArray().size(), 2);
                   EXPECT_EQ(doc.object().value(QStringLiteral("dryRun")), false);
                 }},
        JsonCase{"DeleteDryRun",
                 Args({"delete", "--json", "--dry-run", "--from", "available", "gamma grinder"}), 0,
                 [](const QJsonDocument& doc) {
                   // A dry run fills "deleted" with what would go; "dryRun" tells a script that
                   // nothing has.
                   const QJsonArray deleted =
                       doc.object().value(QStringLiteral("deleted")).toArray();
                   ASSERT_EQ(deleted.size(), 1);
                   EXPECT_EQ(deleted.at(0).toObject().value(QStringLiteral("from")), "available");
                   EXPECT_EQ(doc.object().value(QStringLiteral("dryRun")), true);
                 }},
        JsonCase{"History", Args({"history", "--json"}), 0,
                 [](const QJsonDocument& doc) {
                   const QJsonArray groups = doc.object().value(QStringLiteral("groups")).toArray();
                   ASSERT_EQ(groups.size(), 1);
                   const QJsonObject g = groups.at(0).toObject();
                   EXPECT_EQ(g.value(QStringLiteral("id")).toInt(), 1);
                   EXPECT_TRUE(
                       g.value(QStringLiteral("program")).toString().startsWith("velk-cli "));
                   // The Installed version comes first. It holds A and B while the list now has A
                   // alone, so it counts two cars, none added and one removed.
                   const QJsonArray versions = g.value(QStringLiteral("versions")).toArray();
                   ASSERT_EQ(versions.size(), 2);
                   const QJsonObject installed = versions.at(0).toObject();
                   EXPECT_EQ(installed.value(QStringLiteral("cars")).toInt(), 2);
                   EXPECT_EQ(installed.value(QStringLiteral("added")).toInt(), 0);
                   EXPECT_EQ(installed.value(QStringLiteral("removed")).toInt(), 1);
                   EXPECT_FALSE(doc.object().value(QStringLiteral("folder")).toString().isEmpty());
                 }},
        JsonCase{"Restore", Args({"restore", "1", "--json"}), 0,
                 [](const QJsonDocument& doc) {
                   // Both lists have changed since group 1, so both files are written again.
                   EXPECT_EQ(doc.object().value(QStringLiteral("group")).toInt(), 1);
                   EXPECT_EQ(doc.object().value(QStringLiteral("lists")).toArray().size(), 2);
                   EXPECT_EQ(Files(doc).value(QStringLiteral("written")).toArray().size(), 2);
                   EXPECT_TRUE(doc.object().value(QStringLiteral("findings")).toArray().isEmpty());
                 }}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- list --match ------------------------------------------------------------------

TEST(CliList, MatchShowsTheCarsWhoseNameHoldsTheTextLetterCaseIgnored) {
  // The search text has a capital É and the car's name a small é, so ignoring case has to work
  // beyond ASCII.
  CliGame game(kFirstInstalled, &kFirstAvailable);
  const CliRun run = game.Run(Args({"list", "--match",
                                    "\xC3\x89"
                                    "CLAIR"}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("\"Cars Installed\": 1 of 2 cars match"));
  // The number shown is the car's place in the whole list, 1, and not its place among the matches,
  // which would be 0.
  EXPECT_THAT(run.out, HasSubstr("1: Beta \xC3\xA9"
                                 "clair\n"));
  EXPECT_THAT(run.out, ::testing::Not(HasSubstr("Alpha Arrow")));
  EXPECT_THAT(run.out, HasSubstr("\"Cars Available\": 0 of 1 car match"));
  // Finding no car is not an error in the output: it is still a JSON document that can be parsed.
  const CliRun none = game.Run(Args({"list", "available", "--match", "zzz", "--json"}));
  EXPECT_EQ(Parsed(none).array(), QJsonArray());
}

// ---- the usage ---------------------------------------------------------------------

TEST(CliUsage, TheProgramsUsageNamesEveryOptionOfEveryCommand) {
  const QString program = cli::ProgramHelp();
  // Matches two dashes, a letter and at least one more letter or dash, which picks long option
  // names out of running help text.
  const QRegularExpression option(QStringLiteral("--[a-z][a-z-]+"));
  int seen = 0;
  for (const char* command :
       {"list", "import", "move", "delete", "check", "history", "restore", "saves"}) {
    const QString help = cli::CommandHelp(QString::fromLatin1(command));
    // If a command's help were the program's own text, each option would be found trivially and
    // the loop below would prove nothing.
    ASSERT_NE(help, program) << command;
    for (auto it = option.globalMatch(help); it.hasNext(); ++seen) {
      const QString name = it.next().captured();
      EXPECT_TRUE(program.contains(name)) << command << " " << name.toStdString();
    }
  }
  // A count guards against a search that matches next to nothing, for example after a change in
  // how the help is laid out. With no matches the loops above would pass without checking an
  // option.
  EXPECT_GT(seen, 20);
  // These options are looked for by name, whether or not the help of a single command mentions
  // them.
  for (const char* everywhere : {"--game", "--lock-wait", "--json", "--help", "--version"}) {
    EXPECT_TRUE(program.contains(QLatin1String(everywhere))) << everywhere;
  }
}

}  // namespace
}  // namespace velk::tests

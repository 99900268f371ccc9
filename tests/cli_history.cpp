// velk-cli history and restore as a player uses them to undo, --json on
// every command as a script reads it, list --match, and the top-level usage
// naming every option.
#include "tests/cli_support.h"

#include "cli/CommandLine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace velk::tests {
namespace {

using ::testing::HasSubstr;

// The game's list as an older VELK wrote it, without the line END the game
// wants; the Available list in the game's own style, END included.
std::string WithoutEnd(std::string list) {
  const std::string end = "END\r\n";
  if (list.size() >= end.size() && list.compare(list.size() - end.size(), end.size(), end) == 0) {
    list.resize(list.size() - end.size());
  }
  return list;
}
const std::string kFirstInstalled = WithoutEnd(WrittenList({kFieldsA, kFieldsB}));
const std::string kFirstAvailable = GameStyleList({kFieldsC});

QStringList Args(std::initializer_list<const char*> list) {
  QStringList out;
  for (const char* a : list) out << QString::fromUtf8(a);
  return out;
}

QJsonDocument Parsed(const CliRun& run) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                   << run.out;
  return doc;
}

// The window's session on the game: start-up, a change, Export.
void ExportFromTheWindow(const CliGame& game, const std::function<void(Game&)>& change) {
  auto session = std::make_unique<Game>();
  ASSERT_TRUE(session->SetProgramFile(game.game()));
  ASSERT_FALSE(session->LoadInstalled().report.error);
  ASSERT_FALSE(session->LoadAvailable().report.error);
  change(*session);
  ASSERT_FALSE(session->Export().failure);
}

// The four files a write changes, in any letter case, are left out.
Snapshot WithoutLists(Snapshot files) {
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
  return game.dir.read(
      host::ResolvePath(game.dir.path(QString::fromLatin1(name))).mid(game.dir.root().size()));
}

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
  const QJsonArray groups = log.value(QStringLiteral("groups")).toArray();
  ASSERT_EQ(groups.size(), 4);
  EXPECT_EQ(groups.at(0).toObject().value(QStringLiteral("id")).toInt(), 4);
  EXPECT_EQ(groups.at(3).toObject().value(QStringLiteral("keptForGood")).toBool(), true);
  const CliRun undone = game.Run(Args({"restore", "4"}));
  ASSERT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(ListFileOf(game, "data/opponent.txt"), installedBefore);
  EXPECT_EQ(ListFileOf(game, "data/available.txt"), availableBefore);
}

TEST(CliRestore, DryRunTellsWhatWouldChangeAndWritesNothing) {
  CliGame game(kFirstInstalled, &kFirstAvailable);
  ASSERT_EQ(game.Run(Args({"move", "--to", "available", "alpha arrow"})).status, 0);
  const Snapshot before = game.dir.files();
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
  CliGame game(kFirstInstalled, nullptr);
  ASSERT_EQ(game.Run(Args({"move", "--to", "available", "alpha arrow"})).status, 0);
  ASSERT_TRUE(game.dir.exists(QStringLiteral("data/AVAILABLE.TXT")));

  const CliRun first = game.Run(Args({"restore", "--first", "--json"}));
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_FALSE(game.dir.exists(QStringLiteral("data/AVAILABLE.TXT")));
  EXPECT_EQ(game.file("data/opponent.txt"), kFirstInstalled + "END\r\n");
  const QJsonObject done = Parsed(first).object();
  const QJsonArray lists = done.value(QStringLiteral("lists")).toArray();
  ASSERT_EQ(lists.size(), 2);
  EXPECT_EQ(lists.at(0).toObject().value(QStringLiteral("action")).toString(), "replace");
  EXPECT_EQ(lists.at(1).toObject().value(QStringLiteral("action")).toString(), "delete");
  EXPECT_EQ(
      done.value(QStringLiteral("files")).toObject().value(QStringLiteral("deleted")).toArray(),
      QJsonArray{QStringLiteral("data/available.txt")});

  // Again: both lists hold the first versions already.
  const Snapshot before = game.dir.files();
  const CliRun again = game.Run(Args({"restore", "--first"}));
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(again.out, HasSubstr("nothing to write"));
  EXPECT_EQ(game.dir.files(), before);
}

TEST(CliRestore, TheCheckOfWhatIsPutBackIsToldAndStrictRefusesOnAnError) {
  // A first list whose last car is cut short by the end of the file.
  const std::string cut = kFirstInstalled + "// OPPONENT 2\r\nCut Short\r\n";
  CliGame game(cut, &kFirstAvailable);
  ASSERT_EQ(game.Run(Args({"delete", "--from", "installed", "alpha arrow"})).status, 0);
  const Snapshot before = game.dir.files();

  const CliRun strict = game.Run(Args({"restore", "--first", "--strict"}));
  EXPECT_EQ(strict.status, 1);
  EXPECT_THAT(strict.err, HasSubstr("data/opponent.txt of group 1:"));
  EXPECT_THAT(strict.err, HasSubstr("cut short"));
  EXPECT_THAT(strict.err, HasSubstr("with --strict nothing is restored"));
  EXPECT_EQ(game.dir.files(), before);

  const CliRun plain = game.Run(Args({"restore", "--first"}));
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_THAT(plain.err, HasSubstr("warning: data/opponent.txt of group 1:"));
  EXPECT_EQ(game.file("data/opponent.txt"), cut + "END\r\n");
}

TEST(CliRestore, WithoutAHistoryOrWithAnUnknownIdNothingChanges) {
  CliGame game(kFirstInstalled, &kFirstAvailable);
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
  EXPECT_NE(moved, before);
}

TEST(CliRestore, UsageErrors) {
  CliGame game(kFirstInstalled, &kFirstAvailable);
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

// ---- --json on every command ---------------------------------------------------------

struct JsonCase {
  const char* label;
  QStringList arguments;  // "@" stands for the game directory
  int status;
  std::function<void(const QJsonDocument&)> check;
};

void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.label; }

class EveryCommandInJson : public ::testing::TestWithParam<JsonCase> {};

TEST_P(EveryCommandInJson, PrintsOneDocumentOfItsShapeAndNothingElse) {
  const JsonCase& c = GetParam();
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
                   EXPECT_EQ(doc.object().value(QStringLiteral("group")).toInt(), 1);
                   EXPECT_EQ(doc.object().value(QStringLiteral("lists")).toArray().size(), 2);
                   EXPECT_EQ(Files(doc).value(QStringLiteral("written")).toArray().size(), 2);
                   EXPECT_TRUE(doc.object().value(QStringLiteral("findings")).toArray().isEmpty());
                 }}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- list --match ------------------------------------------------------------------

TEST(CliList, MatchShowsTheCarsWhoseNameHoldsTheTextLetterCaseIgnored) {
  CliGame game(kFirstInstalled, &kFirstAvailable);
  const CliRun run = game.Run(Args({"list", "--match",
                                    "\xC3\x89"
                                    "CLAIR"}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("\"Cars Installed\": 1 of 2 cars match"));
  EXPECT_THAT(run.out, HasSubstr("1: Beta \xC3\xA9"
                                 "clair\n"));
  EXPECT_THAT(run.out, ::testing::Not(HasSubstr("Alpha Arrow")));
  EXPECT_THAT(run.out, HasSubstr("\"Cars Available\": 0 of 1 car match"));
  const CliRun none = game.Run(Args({"list", "available", "--match", "zzz", "--json"}));
  EXPECT_EQ(Parsed(none).array(), QJsonArray());
}

// ---- the usage ---------------------------------------------------------------------

TEST(CliUsage, TheProgramsUsageNamesEveryOptionOfEveryCommand) {
  const QString program = cli::ProgramHelp();
  const QRegularExpression option(QStringLiteral("--[a-z][a-z-]+"));
  int seen = 0;
  for (const char* command :
       {"list", "import", "move", "delete", "check", "history", "restore", "saves"}) {
    const QString help = cli::CommandHelp(QString::fromLatin1(command));
    ASSERT_NE(help, program) << command;
    for (auto it = option.globalMatch(help); it.hasNext(); ++seen) {
      const QString name = it.next().captured();
      EXPECT_TRUE(program.contains(name)) << command << " " << name.toStdString();
    }
  }
  EXPECT_GT(seen, 20);
  for (const char* everywhere : {"--game", "--lock-wait", "--json", "--help", "--version"}) {
    EXPECT_TRUE(program.contains(QLatin1String(everywhere))) << everywhere;
  }
}

}  // namespace
}  // namespace velk::tests

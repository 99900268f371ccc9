// The saved games through velk-cli: move and delete keep each save's cars
// by default and say what changed, --saves=leave writes them as they are,
// --dry-run shows it; a file VELK cannot follow and a save out of step are
// never written; restore keeps the saves in step with the list put back or
// puts back the saves the group kept; velk-cli saves shows them.
#include "tests/cli_support.h"
#include "tests/support_saves.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace velk::tests {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Lets the tables below write a command line as plain literals. The text is decoded as UTF-8, and
// each element becomes one argument, so "Car 5" stays whole without shell quoting.
QStringList Args(std::initializer_list<const char*> list) {
  QStringList out;
  for (const char* a : list) out << QString::fromUtf8(a);
  return out;
}

// Parses a run's standard output as JSON. Output that does not parse is recorded as a failure
// along with its text, but the caller carries on with an empty object, since a fatal ASSERT cannot
// be used in a function that returns a value.
QJsonObject Json(const CliRun& run) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out;
  return doc.object();
}

// The one car here is the "Alpha Arrow" that the tables move or delete on the Available side. It
// lives at namespace scope because the games below are handed its address.
const std::string kAvailable = WrittenList({kFieldsA});

// The game of the numbered cars 0 to 19 with these saves.
struct SavesGame : CliGame {
  // The base class sets up the lists first, so dir is ready when the body adds the saves file.
  // Cars are listed in number order and places count from 0: place 7 holds "Car 7" with
  // "CAR7.TXT". The places in the expected saves can therefore be worked out from the car numbers
  // alone.
  explicit SavesGame(const std::string& saves)
      : CliGame(WrittenList(NumberedCars(Numbers(20))), &kAvailable) {
    dir.write(QStringLiteral("data/SAVEDGAMES.ARS"), saves);
    GiveCarsTheirFiles(dir.root(), NumberedFileNames(Numbers(20)));
  }
  std::string saves() const { return file("data/SAVEDGAMES.ARS"); }
  // The setup writes no .OLD file, so finding one means that a run replaced the saves.
  bool backedUp() const { return dir.exists(QStringLiteral("data/SAVEDGAMES.OLD")); }
};

// A command, and the saves file it leaves.
struct CliSavesCase {
  const char* name;
  // The bytes of the saves file before the command runs.
  std::string saves;
  QStringList arguments;
  // The bytes the file must hold afterwards. When they equal saves, the test also demands that no
  // backup was made, so a needless rewrite of identical bytes fails too.
  std::string expected;
  // Leaving this empty is a check in itself: standard output must then not mention SAVEDGAMES at
  // all.
  std::vector<const char*> out;  // lines (or parts) on standard output
  // Leaving this empty checks nothing; standard error may still say something.
  std::vector<const char*> err;  // parts on standard error
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const CliSavesCase& c, std::ostream* os) { *os << c.name; }

// Taking a car out of Cars Installed moves every later place down by one. With place 5 gone, Kit's
// 3, 7, 12 become 3, 6, 11 and its driven place goes from 7 to 6. A save that loses the car it
// drives falls back to one it still owns: Ada, left with 0 alone, drives place 0, and Kit without
// "Car 7" drives place 3. PatchedSave is given a file name only in those cases, because elsewhere
// the driven car stays the same and only its place moves.
std::vector<CliSavesCase> Cases() {
  const std::string kit = KitSave();
  const std::string ada = AdaSave();
  // Out of step on purpose: it claims to drive place 7, but names a file other than the "CAR7.TXT"
  // found there. Its record must come through unchanged even when the record beside it is
  // rewritten.
  const std::string lou = SaveRecord("ELSEWHERE.TXT", {3, 7}, 7, "Lou");
  // Pointers to string literals stay valid after this function returns, so the cases can hold them
  // without copying.
  const char* wrote = "wrote data/SAVEDGAMES.ARS (backup data/SAVEDGAMES.OLD)\n";
  return {
      {"delete place 5", kit + ada, Args({"delete", "--from", "installed", "Car 5"}),
       PatchedSave(kit, {3, 6, 11}, 6) + PatchedSave(ada, {0}, 0, "CAR0.TXT"),
       {"updated the save of \"Kit\" (record 1, 14/03/1999 21:47): owned places 3, 7, 12 become "
        "3, 6, 11; the car it drives, \"Car 7\", moves from place 7 to 6\n",
        "updated the save of \"Ada\" (record 2, 14/03/1999 21:47): owned places 0, 5 become 0; no "
        "longer owns \"Car 5\", which leaves Cars Installed; drives \"Car 0\" at place 0 in place "
        "of \"Car 5\"\n",
        wrote},
       {}},
      {"delete place 5, leaving the saves", kit + ada,
       Args({"delete", "--from", "installed", "--saves=leave", "Car 5"}), kit + ada, {},
       {"The save of \"Ada\" (record 2, 14/03/1999 21:47): it would lose cars that leave Cars "
        "Installed: \"Car 5\" (the car it drives); data/SAVEDGAMES.ARS is left as it is "
        "(--saves=leave)"}},
      {"delete the car a save drives", kit, Args({"delete", "--from", "installed", "Car 7"}),
       PatchedSave(kit, {3, 11}, 3, "CAR3.TXT"),
       {"no longer owns \"Car 7\", which leaves Cars Installed; drives \"Car 3\" at place 3 in "
        "place of \"Car 7\"\n",
        wrote},
       {}},
      {"move an owned car out of Cars Installed", kit,
       Args({"move", "--to", "available", "Car 3"}), PatchedSave(kit, {6, 11}, 6),
       {"no longer owns \"Car 3\"", wrote}, {}},
      {"a change after every place", kit + ada, Args({"delete", "--from", "installed", "Car 15"}),
       kit + ada, {}, {}},
      {"a save out of step is left", kit + lou, Args({"delete", "--from", "installed", "Car 5"}),
       PatchedSave(kit, {3, 6, 11}, 6) + lou, {wrote},
       {"The save of \"Lou\" (record 2, 14/03/1999 21:47): it drives \"ELSEWHERE.TXT\", but place "
        "7 of the list on disk holds \"Car 7\" (\"CAR7.TXT\"): it is out of step"}},
      {"a file VELK cannot follow", kit + "half", Args({"delete", "--from", "installed", "Car 5"}),
       kit + "half", {},
       {"SAVEDGAMES.ARS is not one VELK can follow: its 812 bytes are no whole number of records "
        "of 808 bytes; VELK never writes it"}},
      {"a dry run", kit, Args({"delete", "--from", "installed", "--dry-run", "Car 5"}), kit,
       {"would update the save of \"Kit\"",
        "would write data/SAVEDGAMES.ARS (backup data/SAVEDGAMES.OLD)\n"},
       {}},
      {"the Available list names no places", kit + ada,
       Args({"delete", "--from", "available", "Alpha Arrow"}), kit + ada, {}, {}},
  };
}

// Holds no state: each case builds its own game, so what one command writes cannot reach the next
// case.
class CliSavesTable : public ::testing::TestWithParam<CliSavesCase> {};

TEST_P(CliSavesTable, EachChangeLeavesTheSavesAsExpectedAndSaysSo) {
  const CliSavesCase& c = GetParam();
  SavesGame game(c.saves);
  const CliRun run = game.Run(c.arguments);
  ASSERT_EQ(run.status, 0) << run.err;
  // SaveDifferences gives an empty string when the two files agree, so a failure shows what
  // differs and not two runs of raw bytes.
  EXPECT_EQ(SaveDifferences(game.saves(), c.expected), "");
  // Whether a write is expected is worked out from the case, not stated in it. Deleting "Car 15"
  // is such a no-write case: Kit's highest place is 12, so no place shifts.
  const bool rewritten = c.expected != c.saves;
  EXPECT_EQ(game.backedUp(), rewritten);
  if (rewritten) {
    // The backup must be the whole file as it stood before the command, including records that
    // were not changed.
    EXPECT_EQ(game.file("data/SAVEDGAMES.OLD"), c.saves);
  }
  for (const char* part : c.out) EXPECT_THAT(run.out, HasSubstr(part));
  for (const char* part : c.err) EXPECT_THAT(run.err, HasSubstr(part));
  if (c.out.empty()) {
    EXPECT_THAT(run.out, Not(HasSubstr("SAVEDGAMES")));
  }
}

INSTANTIATE_TEST_SUITE_P(Saves, CliSavesTable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             // GoogleTest wants parameter names that are unique and made of
                             // letters, digits or underscores, so spaces and commas are dropped:
                             // "delete place 5" becomes "deleteplace5". Two case names that differ
                             // only in punctuation would collide. The cast is needed because
                             // isalnum is undefined for negative char values.
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

TEST(CliSaves, TheJsonOfAChangeSaysWhatBecameOfEachSave) {
  // Lou names a file that is not the one at place 3, which gives one record to rewrite and one to
  // leave in the same file.
  SavesGame game(KitSave() + SaveRecord("ELSEWHERE.TXT", {3}, 3, "Lou"));
  const CliRun run = game.Run(Args({"delete", "--json", "--from", "installed", "Car 5"}));
  ASSERT_EQ(run.status, 0) << run.err;
  const QJsonObject doc = Json(run);
  const QJsonObject files = doc.value(QStringLiteral("files")).toObject();
  EXPECT_TRUE(files.value(QStringLiteral("written")).toArray().contains(QStringLiteral("data/SAVEDGAMES.ARS")));
  EXPECT_TRUE(files.value(QStringLiteral("backups")).toArray().contains(QStringLiteral("data/SAVEDGAMES.OLD")));
  const QJsonObject saves = doc.value(QStringLiteral("saves")).toObject();
  EXPECT_EQ(saves.value(QStringLiteral("mode")), "step");
  EXPECT_EQ(saves.value(QStringLiteral("written")), true);
  EXPECT_EQ(saves.value(QStringLiteral("backup")), "data/SAVEDGAMES.OLD");
  const QJsonArray records = saves.value(QStringLiteral("records")).toArray();
  ASSERT_EQ(records.size(), 2);
  EXPECT_EQ(records.at(0).toObject().value(QStringLiteral("outcome")), "rewritten");
  EXPECT_EQ(records.at(1).toObject().value(QStringLiteral("outcome")), "out of step");
  // Records are numbered from 1, as in the messages, while the array counts from 0.
  EXPECT_EQ(records.at(1).toObject().value(QStringLiteral("record")), 2);
}

TEST(CliSaves, ShowsEachSavesPlayerDateCreditsAndCarsByName) {
  // The list has 20 cars, so 19 is its last place and 25 points past the end: one owned place with
  // a name and one without.
  std::string far = SaveRecord("CAR19.TXT", {19, 25}, 19, "Bo");
  // This changed value is why Bo alone is shown as "completed: no" below.
  PutSave32(far, 0x20C, 0);
  SavesGame game(KitSave() + far + SaveRecord("ELSEWHERE.TXT", {3}, 3, "Lou"));
  const CliRun run = game.Run(Args({"saves"}));
  ASSERT_EQ(run.status, 0) << run.err;
  // The whole output is compared, not parts of it, so any change of wording, spacing or order has
  // to be made here as well.
  EXPECT_EQ(run.out,
            "data/SAVEDGAMES.ARS: 3 saves, places in data/opponent.txt\n"
            "1  \"Kit\"  14/03/1999 21:47  credits 184500  completed: yes\n"
            "   drives 7 \"Car 7\"\n"
            "   owns 3 \"Car 3\", 7 \"Car 7\", 12 \"Car 12\"\n"
            "2  \"Bo\"  14/03/1999 21:47  credits 184500  completed: no\n"
            "   drives 19 \"Car 19\"\n"
            "   owns 19 \"Car 19\", 25 (past the end of the list of 20 cars)\n"
            "3  \"Lou\"  14/03/1999 21:47  credits 184500  completed: yes\n"
            "   drives 3 \"Car 3\"\n"
            "   owns 3 \"Car 3\"\n"
            "   out of step: it drives \"ELSEWHERE.TXT\", but place 3 of the list on disk holds "
            "\"Car 3\" (\"CAR3.TXT\"): it is out of step with the list, and VELK leaves it as it "
            "is\n");

  const QJsonObject doc = Json(game.Run(Args({"saves", "--json"})));
  EXPECT_EQ(doc.value(QStringLiteral("exists")), true);
  const QJsonArray saves = doc.value(QStringLiteral("saves")).toArray();
  ASSERT_EQ(saves.size(), 3);
  const QJsonObject bo = saves.at(1).toObject();
  EXPECT_EQ(bo.value(QStringLiteral("player")), "Bo");
  EXPECT_EQ(bo.value(QStringLiteral("credits")), 184500);
  const QJsonArray owned = bo.value(QStringLiteral("owned")).toArray();
  ASSERT_EQ(owned.size(), 2);
  EXPECT_EQ(owned.at(0).toObject().value(QStringLiteral("car")), "Car 19");
  EXPECT_EQ(owned.at(1).toObject().value(QStringLiteral("pastEnd")), true);
  // The key must be present with a null value. A missing key would give an undefined QJsonValue,
  // for which isNull() is false.
  EXPECT_TRUE(owned.at(1).toObject().value(QStringLiteral("car")).isNull());
  EXPECT_EQ(saves.at(2).toObject().value(QStringLiteral("inStep")), false);
  EXPECT_EQ(saves.at(0).toObject().value(QStringLiteral("inStep")), true);
}

TEST(CliSaves, NoSavesFileIsNoneToShowAndOneVelkCannotFollowIsAnError) {
  // A plain CliGame is used because SavesGame would write a saves file. Having none is a normal
  // state, with exit status 0 and a message on standard output.
  CliGame none(WrittenList(NumberedCars(Numbers(3))), &kAvailable);
  const CliRun empty = none.Run(Args({"saves"}));
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.out, "no saved games: data/SAVEDGAMES.ARS does not exist\n");

  // Four bytes beyond a whole record make the file unreadable as saves: the run fails with status
  // 1 and lists nothing, not even the intact first record.
  SavesGame broken(KitSave() + "half");
  const CliRun run = broken.Run(Args({"saves"}));
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("SAVEDGAMES.ARS is not one VELK can follow"));
  EXPECT_EQ(run.out, "");
}

// Undoing a deletion: by default the saves now on disk follow the list put
// back (a save made since stays); with --saves=kept the saves the group kept
// come back, and the save made since is named as dropped.
TEST(CliSaves, RestoreKeepsTheSavesInStepOrPutsTheKeptOnesBack) {
  SavesGame game(KitSave() + AdaSave());
  ASSERT_EQ(game.Run(Args({"delete", "--from", "installed", "Car 5"})).status, 0);
  // Made as if after the deletion: "Car 12" now sits at place 11, so this save is in step with the
  // shortened list.
  const std::string since = SaveRecord("CAR12.TXT", {11}, 11, "Lou");
  // Written directly, not by a command, so group 1 knows nothing of Lou and still holds two saves.
  game.dir.write(QStringLiteral("data/SAVEDGAMES.ARS"), game.saves() + since);
  const std::string now = game.saves();

  const CliRun history = game.Run(Args({"history"}));
  EXPECT_THAT(history.out, HasSubstr("    data/SAVEDGAMES.ARS    2 saves              replaced\n"));

  const CliRun dry = game.Run(Args({"restore", "1", "--saves=kept", "--dry-run"}));
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_THAT(dry.out, HasSubstr("would put back data/SAVEDGAMES.ARS as of group 1: 2 saves; the "
                                 "saves made since are dropped: the save of \"Lou\" (record 3"));
  // Neither dry run may write, because the real restore further down has to start from these same
  // three saves.
  EXPECT_EQ(game.saves(), now);

  // Default: Kit and Lou follow Car 5 back in; Ada does not own it again.
  const CliRun step = game.Run(Args({"restore", "1", "--dry-run"}));
  ASSERT_EQ(step.status, 0) << step.err;
  EXPECT_THAT(step.out, HasSubstr("would update the save of \"Lou\" (record 3"));
  const CliRun kept = game.Run(Args({"restore", "1", "--saves=kept"}));
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(game.saves(), KitSave() + AdaSave());
  // The replaced file, with Lou in it, becomes the backup.
  EXPECT_EQ(game.file("data/SAVEDGAMES.OLD"), now);
  EXPECT_EQ(game.file("data/opponent.txt"), WrittenList(NumberedCars(Numbers(20))));

  // That restore's own group kept the saves it replaced.
  const CliRun again = game.Run(Args({"restore", "2", "--saves=kept"}));
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(game.saves(), now);
}

TEST(CliSaves, RestoreOfAGroupThatKeptNoSavesWithSavesKeptChangesNothing) {
  SavesGame game(KitSave());
  // "Car 15" lies after every place Kit owns, so the deletion leaves the saves file alone and its
  // group has none to keep.
  ASSERT_EQ(game.Run(Args({"delete", "--from", "installed", "Car 15"})).status, 0);
  const auto before = game.dir.files();
  const CliRun run = game.Run(Args({"restore", "1", "--saves=kept"}));
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("group 1 kept no saved games"));
  // The refusal covers the whole restore: the car list is not put back either, although the group
  // could supply it.
  EXPECT_EQ(game.dir.files(), before);
}

TEST(CliSaves, UsageErrors) {
  SavesGame game(KitSave());
  const struct {
    QStringList arguments;
    const char* said;
  } cases[] = {
      {Args({"delete", "--from", "installed", "--saves=kept", "Car 5"}),
       "--saves takes step or leave, not \"kept\""},
      {Args({"move", "--to", "available", "--saves=all", "Car 5"}),
       "--saves takes step or leave, not \"all\""},
      {Args({"restore", "1", "--saves=none"}), "--saves takes step, leave or kept, not \"none\""},
      {Args({"delete", "--from", "installed", "--saves=leave", "--saves=step", "Car 5"}),
       "--saves can be given only once"},
      {Args({"saves", "--saves=leave"}), "Unknown option 'saves'"},
      {Args({"saves", "Kit"}), "saves takes no arguments"},
  };
  // One snapshot serves all the cases: a usage error must be found before anything is written, so
  // the files are compared once after the loop.
  const auto before = game.dir.files();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    const CliRun run = game.Run(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr(c.said));
  }
  EXPECT_EQ(game.dir.files(), before);
}

// check tells of saves VELK cannot keep in step, as warnings: a file it
// cannot follow, a save out of step already; saves in step are no finding.
struct SavesCheckCase {
  // Used unchanged as the test's name, so it must hold no spaces or punctuation.
  const char* name;
  std::string saves;
  const char* finding;  // a part of the one finding on the saves; empty: none
};

void PrintTo(const SavesCheckCase& c, std::ostream* os) { *os << c.name; }

class CliSavesCheck : public ::testing::TestWithParam<SavesCheckCase> {};

TEST_P(CliSavesCheck, WarnsOfSavesItCannotKeepInStep) {
  const SavesCheckCase& c = GetParam();
  const SavesGame game(c.saves);
  const CliRun run = game.Run(Args({"check", "--json"}));
  // Warnings alone leave the exit status of check at 0.
  ASSERT_EQ(run.status, 0) << run.err;
  QStringList onSaves;
  // toArray() returns by value and the loop keeps that array alive, so it does not matter that the
  // parsed object is gone by then.
  for (const QJsonValue& f : Json(run).value(QStringLiteral("findings")).toArray()) {
    const QJsonObject o = f.toObject();
    // Findings on other files are passed over; this test judges only those on the saves.
    if (!o.value(QStringLiteral("file")).toString().endsWith(QStringLiteral("SAVEDGAMES.ARS"))) {
      continue;
    }
    EXPECT_EQ(o.value(QStringLiteral("level")), "warning");
    onSaves << o.value(QStringLiteral("what")).toString();
  }
  if (*c.finding == '\0') {
    EXPECT_TRUE(onSaves.isEmpty()) << onSaves.join('\n').toStdString();
  } else {
    // Fatal, because the next line indexes the first entry. It also requires a single finding for
    // the file, not several for the same trouble.
    ASSERT_EQ(onSaves.size(), 1) << onSaves.join('\n').toStdString();
    EXPECT_THAT(onSaves[0].toStdString(), HasSubstr(c.finding));
  }
}

// The last case is 0x328, or 808, bytes long: exactly one record. Its length passes, so the file
// has to be turned down for its contents, unlike the 812 bytes of the case before it.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliSavesCheck,
    ::testing::Values(
        SavesCheckCase{"InStep", KitSave() + AdaSave(), ""},
        SavesCheckCase{"OutOfStep", KitSave() + SaveRecord("ELSEWHERE.TXT", {3, 7}, 7, "Lou"),
                       "it drives \"ELSEWHERE.TXT\", but place 7 of the list on disk holds "
                       "\"Car 7\""},
        SavesCheckCase{"NoWholeRecords", KitSave() + "half",
                       "no whole number of records of 808 bytes"},
        SavesCheckCase{"NoMarkOfASave", std::string(0x328, 'x'), "never writes it"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk::tests

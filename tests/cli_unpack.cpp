// velk-cli unpack: the game's archive DATA.TWT unpacked into data\ as a
// process, whether or not the lists are there, the archive moved aside
// after it (or left with --keep-archive), and a pack that cannot be
// unpacked writing nothing.
#include "game/Pack.h"
#include "tests/cli_support.h"
#include "tests/support_cars.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velk::tests {
namespace {

// Each test builds a temporary game with a DATA.TWT made from a member list, runs velk-cli on it
// as a process, and judges the run by its exit status, its output and the files on disk
// afterwards. The constructor runs no command, so a test can record the starting files before its
// first run. Run passes the directory to --game, where CliGame passes the program file. The
// directory belongs to the struct, so later runs in a test work on what earlier ones left.
struct PackedCliGame {
  explicit PackedCliGame(const std::vector<PackMember>& members) {
    dir.write(QStringLiteral("carma2.exe"), "MZ");
    EXPECT_FALSE(WritePack(dir.path(QStringLiteral("DATA.TWT")), members));
  }
  CliRun Run(const QStringList& arguments) const {
    return RunCli(QStringList{QStringLiteral("--game"), dir.root()} + arguments);
  }
  TempDir dir;
};

// The explicit length of 8 (three control bytes and "smoke") keeps the leading NUL; without it the
// string would end there and be empty.
const std::vector<PackMember> kMembers{{"OPPONENT.TXT", GameStyleList({kFieldsA})},
                                       {"RACES.TXT", "// invented races\r\n"},
                                       {"SMOKE.PIX", std::string("\0\1\2smoke", 8)}};

TEST(CliUnpack, UnpacksEveryFileMovesTheArchiveAsideAndTheGameOpens) {
  PackedCliGame setup(kMembers);
  const std::string pack = setup.dir.read(QStringLiteral("DATA.TWT"));
  const CliRun before = setup.Run({QStringLiteral("list")});
  EXPECT_EQ(before.status, 1);
  EXPECT_NE(before.err.find("DeTwat"), std::string::npos) << before.err;

  const CliRun run = setup.Run({QStringLiteral("unpack")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("wrote data/OPPONENT.TXT\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("moved DATA.TWT aside to data.old\n"), std::string::npos) << run.out;
  for (const PackMember& m : kMembers) {
    EXPECT_EQ(setup.dir.read(QStringLiteral("data/") + QString::fromStdString(m.name)), m.bytes);
  }
  EXPECT_FALSE(setup.dir.exists(QStringLiteral("DATA.TWT")));
  EXPECT_EQ(setup.dir.read(QStringLiteral("data.old")), pack);

  // The list now comes from the unpacked OPPONENT.TXT, which holds the single car kFieldsA.
  const CliRun list = setup.Run({QStringLiteral("list"), QStringLiteral("installed")});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("1 car"), std::string::npos) << list.out;
}

TEST(CliUnpack, KeepArchiveLeavesItAndAFileThereIsNeverWrittenOver) {
  PackedCliGame setup(kMembers);
  // The file on disk is in lower case and the member is RACES.TXT, so the match must ignore letter
  // case. Of three members one is kept, under its name on disk, and two are written.
  setup.dir.write(QStringLiteral("data/races.txt"), "the player's races\r\n");
  const CliRun run =
      setup.Run({QStringLiteral("unpack"), QStringLiteral("--keep-archive"), QStringLiteral("--json")});
  ASSERT_EQ(run.status, 0) << run.err;
  const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
  EXPECT_EQ(doc.value(QStringLiteral("kept")).toArray(),
            QJsonArray{QStringLiteral("data/races.txt")});
  EXPECT_EQ(doc.value(QStringLiteral("written")).toArray().size(), 2);
  // The key must be present with a JSON null: a missing key gives an undefined value, for which
  // isNull is false.
  EXPECT_TRUE(doc.value(QStringLiteral("archiveMovedTo")).isNull());
  EXPECT_EQ(setup.dir.read(QStringLiteral("data/races.txt")), "the player's races\r\n");
  EXPECT_TRUE(setup.dir.exists(QStringLiteral("DATA.TWT")));
}

TEST(CliUnpack, AnArchiveThatCannotBeUnpackedWritesNothing) {
  // The good member comes first, so a run that wrote files as it went would leave OPPONENT.TXT
  // behind before it met COM1.
  PackedCliGame setup({{"OPPONENT.TXT", "0\r\nEND\r\n"}, {"COM1", "hostile"}});
  const auto before = setup.dir.files();
  const CliRun run = setup.Run({QStringLiteral("unpack")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("COM1"), std::string::npos) << run.err;
  EXPECT_EQ(setup.dir.files(), before);
  EXPECT_FALSE(setup.dir.exists(QStringLiteral("data")));

  TempDir none;
  none.write(QStringLiteral("carma2.exe"), "MZ");
  const CliRun missing = RunCli({QStringLiteral("--game"), none.root(), QStringLiteral("unpack")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("DATA.TWT"), std::string::npos) << missing.err;
}

TEST(CliUnpack, UninstallUnpackedTakesTheFilesOutAndPutsTheArchiveBack) {
  PackedCliGame setup(kMembers);
  const auto before = setup.dir.files();
  ASSERT_EQ(setup.Run({QStringLiteral("unpack")}).status, 0);
  // A car name together with --unpacked is refused with status 2, not the 1 of a failed command,
  // and the unpacked files must survive it for the next run to take out.
  EXPECT_EQ(setup.Run({QStringLiteral("uninstall"), QStringLiteral("--unpacked"),
                       QStringLiteral("Alpha")})
                .status,
            2);
  const CliRun run = setup.Run({QStringLiteral("uninstall"), QStringLiteral("--unpacked")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("moved data.old back to DATA.TWT"), std::string::npos) << run.out;
  EXPECT_EQ(setup.dir.files(), before);
}

}  // namespace
}  // namespace velk::tests

// A mod pack of 1000 car files imported in one velk-cli call: the cars join
// "Cars Available" in the order given and available.txt is written once.
#include "tests/cli_support.h"

#include "cars/CarQuery.h"
#include "cars/OpponentListFile.h"

#include <gtest/gtest.h>

namespace velk::tests {
namespace {

TEST(CliBulkImport, AThousandCarFilesInOneCallWriteTheListOnce) {
  const std::string available = GameStyleList({kFieldsC});
  CliGame game(GameStyleList({kFieldsA, kFieldsB}), &available);
  QStringList arguments{QStringLiteral("import")};
  std::vector<std::string> expected{kFieldsC};
  for (int i = 0; i < 1000; ++i) {
    const std::string fields = "Driver " + std::to_string(i) + "\r\nD\r\nPack Car " +
                               std::to_string(i) + "\r\n1\r\n2\r\nall\r\np.txt\r\n8\r\n9\r\n10\r\n11\r\n";
    const QString name = QStringLiteral("pack/car%1.C2C").arg(i, 4, 10, QLatin1Char('0'));
    game.dir.write(name, "// OPPONENT \r\n" + fields);
    arguments << game.dir.path(name);
    expected.push_back(fields);
  }

  const CliRun run = game.Run(arguments);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(game.file("data/available.txt"), WrittenList(expected));
  // One write: the backup holds the file as it was before the call, not a
  // list with some of the pack in it.
  EXPECT_EQ(game.file("data/available.old"), available);
  EXPECT_FALSE(game.dir.exists(QStringLiteral("data/opponent.old"))) << "the game's list is untouched";
}

// Two runs on one game at once: the lock makes one wait for the other, so
// the second loads what the first wrote and neither change is lost.
TEST(CliBulkImport, TwoRunsAtOnceKeepBothChanges) {
  const std::string available = GameStyleList({kFieldsC});
  CliGame game(GameStyleList({kFieldsA, kFieldsB}), &available);
  QStringList importing{QStringLiteral("--game"), game.game(), QStringLiteral("--lock-wait"),
                        QStringLiteral("60"), QStringLiteral("import")};
  for (int i = 0; i < 1000; ++i) {
    const QString name = QStringLiteral("pack/car%1.C2C").arg(i, 4, 10, QLatin1Char('0'));
    game.dir.write(name, "// OPPONENT \r\nD\r\nD\r\nPack Car " + std::to_string(i) +
                             "\r\n1\r\n2\r\nall\r\np\r\n8\r\n9\r\n10\r\n11\r\n");
    importing << game.dir.path(name);
  }
  QProcess import;
  // Nobody reads its output while the other run goes on: a full pipe
  // would stop it with the lock held.
  import.setStandardOutputFile(QProcess::nullDevice());
  import.start(QStringLiteral(VELK_CLI_PATH), importing);
  ASSERT_TRUE(import.waitForStarted());
  const CliRun move = game.Run({QStringLiteral("--lock-wait"), QStringLiteral("60"),
                                  QStringLiteral("move"), QStringLiteral("--to"),
                                  QStringLiteral("available"), QStringLiteral("Alpha Arrow")});
  ASSERT_TRUE(import.waitForFinished(120000));
  EXPECT_EQ(import.exitCode(), 0) << import.readAllStandardError().toStdString();
  EXPECT_EQ(move.status, 0) << move.err;

  EXPECT_EQ(game.file("data/opponent.txt"), WrittenList({kFieldsB}));
  CarStore store;
  ASSERT_FALSE(ReadOpponentList(game.dir.path(QStringLiteral("data/available.txt")), store,
                                ListVariant::Available)
                   .error);
  EXPECT_EQ(store.count(), 1 + 1000 + 1);
  EXPECT_EQ(FindCarsByName(store, "Alpha Arrow").size(), 1u);
  EXPECT_EQ(FindCarsByName(store, "Pack Car 999").size(), 1u);
}

}  // namespace
}  // namespace velk::tests

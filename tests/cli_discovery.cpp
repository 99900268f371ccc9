// Without --game, velk-cli works on the one game found under the home
// directory (the test's own home), and lists what it found otherwise.
#include "tests/cli_support.h"
#include "tests/support_home.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velk::tests {
namespace {

using ::testing::HasSubstr;

// A game in a Wine prefix of the home: drive_c/<folder>/CARMA2.EXE.
QString PlantGame(const QString& folder) {
  const QString dir = IsolatedHome() + QStringLiteral("/.wine/drive_c/") + folder;
  QDir().mkpath(dir + QStringLiteral("/data"));
  QFile exe(dir + QStringLiteral("/CARMA2.EXE"));
  EXPECT_TRUE(exe.open(QIODevice::WriteOnly));
  QFile list(dir + QStringLiteral("/data/opponent.txt"));
  EXPECT_TRUE(list.open(QIODevice::WriteOnly));
  list.write(QByteArray::fromStdString(GameStyleList({kFieldsA})));
  return dir;
}

TEST(CliDiscovery, NoneOneOrSeveralGames) {
  const CliRun none = RunCli({QStringLiteral("list")});
  EXPECT_EQ(none.status, 1);
  EXPECT_THAT(none.err, HasSubstr("no game given with --game PATH, and none was found"));

  const QString first = PlantGame(QStringLiteral("Carma2"));
  const CliRun one = RunCli({QStringLiteral("list"), QStringLiteral("installed")});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_THAT(one.out, HasSubstr("0: Alpha Arrow\n"));

  const QString second = PlantGame(QStringLiteral("Games/Carmageddon 2"));
  const CliRun several = RunCli({QStringLiteral("list")});
  EXPECT_EQ(several.status, 1);
  EXPECT_THAT(several.err, HasSubstr("2 games were found; name one of them:"));
  EXPECT_THAT(several.err, HasSubstr("\n  " + first.toStdString()));
  EXPECT_THAT(several.err, HasSubstr("\n  " + second.toStdString()));
  QDir(IsolatedHome() + QStringLiteral("/.wine")).removeRecursively();
}

}  // namespace
}  // namespace velk::tests

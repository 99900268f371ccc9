// The demo's add-on archive installs into the demo game as a downloaded
// car should: one car, placed whole, nothing left out, and afterwards a car
// the game can race.
#include "files/GameLock.h"
#include "game/CarFiles.h"
#include "session/AddonSession.h"
#include "support_core.h"
#include "tools/DemoAddon.h"
#include "tools/DemoGame.h"

#include <gtest/gtest.h>

namespace velk::tests {
namespace {

TEST(DemoAddon, TheArchiveIsTheSameOnEveryRun) {
  const std::string bytes = demo::AddonArchiveBytes();
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(bytes.substr(0, 2), "PK");
  EXPECT_EQ(demo::AddonArchiveBytes(), bytes);
}

TEST(DemoAddon, InstallsIntoTheDemoGameAsACarTheGameCanRace) {
  TempDir dir;
  ASSERT_FALSE(demo::WriteDemoGame(dir.path(QStringLiteral("game"))));
  const QString archive = dir.path(QStringLiteral("game/") + demo::AddonArchiveName());
  ASSERT_FALSE(demo::WriteDemoAddon(archive));
  const QString game = dir.path(QStringLiteral("game/"));

  const AddonReview review = ReviewAddon(archive, game);
  EXPECT_TRUE(AddonRefusals(review.plan).isEmpty()) << AddonRefusals(review.plan).join(", ").toStdString();
  EXPECT_TRUE(review.carsLeftOut.isEmpty());
  EXPECT_TRUE(review.filesLeftOut.isEmpty()) << review.filesLeftOut.join(", ").toStdString();
  ASSERT_EQ(review.carsPlaced(), 1);
  EXPECT_EQ(review.plan.cars[0].record, demo::AddonCar());
  EXPECT_EQ(review.newErrors(), 0);
  EXPECT_EQ(review.plan.conflicts(), 0);
  EXPECT_EQ(review.plan.files.size(), 6u);

  host::GameLock lock;
  ASSERT_FALSE(lock.Acquire(game));
  const AddonInstallReport report = InstallAddon(review.plan, ConflictAnswer::Keep);
  ASSERT_TRUE(report.installed()) << (report.error ? report.error->message().toStdString() : "");
  const CarFilesLook look = LookAtCarFiles(game, demo::AddonCar().FileName);
  EXPECT_TRUE(look.problems.empty()) << (look.problems.empty() ? "" : look.problems[0].what.toStdString());
  EXPECT_EQ(look.folderPath, QStringLiteral("data/cars/KESTREL7/"));
}

}  // namespace
}  // namespace velk::tests

// The window's session and twenty velk-cli runs on one game at once: every
// change a program reports as made is in the files at the end. The window
// answers No whenever another program changed a list, and starts again
// from the files, as a player who restarts it would.
#include "tests/cli_support.h"

#include "cars/CarQuery.h"
#include "cars/OpponentListFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace velk::tests {
namespace {

std::string Car(const std::string& name) {
  return "Dr " + name + "\r\nD\r\n" + name + "\r\n1\r\n2\r\n3\r\np.txt\r\n8\r\n9\r\n10\r\n11\r\n";
}

std::vector<std::string> NamesIn(const QString& path, ListVariant variant) {
  CarStore store;
  EXPECT_FALSE(ReadOpponentList(path, store, variant).error);
  std::vector<std::string> names;
  for (int i = 0; i < store.count(); ++i) names.emplace_back(store.slot(i).CarName);
  return names;
}

size_t Count(const std::vector<std::string>& names, const std::string& name) {
  return size_t(std::count(names.begin(), names.end(), name));
}

TEST(TwoProgramsAtOnce, TheWindowAndTwentyVelkCliRunsLoseNoChange) {
  constexpr int kRuns = 20;
  constexpr int kWindowCars = 10;
  // Installed: the cars only the window moves. Available: the cars the
  // deleting runs delete, one each.
  std::vector<std::string> installed;
  std::vector<std::string> available;
  for (int k = 0; k < kWindowCars; ++k) installed.push_back(Car("Window " + std::to_string(k)));
  for (int i = 0; i < kRuns / 2; ++i) available.push_back(Car("Doomed " + std::to_string(i)));
  const std::string availableText = WrittenList(available);
  CliGame game(WrittenList(installed), &availableText);
  for (int i = 0; i < kRuns / 2; ++i) {
    game.dir.write(QStringLiteral("pack/new%1.C2C").arg(i),
                   "// OPPONENT \r\n" + Car("New " + std::to_string(i)));
  }

  // Half the runs import a car of their own, half delete one of their own.
  std::vector<std::unique_ptr<QProcess>> runs;
  for (int r = 0; r < kRuns; ++r) {
    QStringList arguments{QStringLiteral("--game"), game.game(), QStringLiteral("--lock-wait"),
                          QStringLiteral("60")};
    if (r % 2 == 0) {
      arguments << QStringLiteral("import") << game.dir.path(QStringLiteral("pack/new%1.C2C").arg(r / 2));
    } else {
      arguments << QStringLiteral("delete") << QStringLiteral("--from")
                << QStringLiteral("available") << QStringLiteral("Doomed %1").arg(r / 2);
    }
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral(VELK_CLI_PATH), arguments);
    runs.push_back(std::move(process));
  }

  // Meanwhile the window moves its cars to "Cars Available" one at a time,
  // each in a session started afresh, and exports.
  std::set<int> moved;
  int next = 0;
  int refused = 0;
  const auto allDone = [&] {
    bool done = true;
    for (auto& process : runs) {
      if (process->state() != QProcess::NotRunning && !process->waitForFinished(0)) done = false;
    }
    return done;
  };
  int rounds = 0;
  while (next < kWindowCars && rounds < 100000) {
    ++rounds;
    const bool cliDone = allDone();
    auto session = std::make_unique<Game>();
    Game& window = *session;
    window.SetLockWait(std::chrono::seconds(60));
    ASSERT_TRUE(window.SetProgramFile(game.game()));
    ASSERT_FALSE(window.Lock());
    ASSERT_FALSE(window.FinishInterruptedWrites());
    ASSERT_FALSE(window.LoadInstalled().report.error);
    ASSERT_FALSE(window.LoadAvailable().report.error);
    window.Unlock();
    const std::vector<int> found =
        FindCarsByName(window.Store(Side::Installed), "Window " + std::to_string(next));
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(window.MoveCar(Side::Installed, found[0]), MoveOutcome::Moved);
    // The player takes a moment; velk-cli runs meanwhile.
    for (auto& process : runs) {
      if (process->state() != QProcess::NotRunning) {
        process->waitForFinished(20);
        break;
      }
    }
    const ExportReport report = window.Export();
    if (!report.failure) {
      moved.insert(next++);
    } else {
      ASSERT_FALSE(report.changedElsewhere.empty()) << report.failure->error.message().toStdString();
      ++refused;  // the player answers No and starts again
    }
    if (cliDone && next >= 3) break;
  }

  for (auto& process : runs) {
    if (process->state() != QProcess::NotRunning) {
      ASSERT_TRUE(process->waitForFinished(120000));
    }
  }
  const std::vector<std::string> inGame =
      NamesIn(game.dir.path(QStringLiteral("data/opponent.txt")), ListVariant::Installed);
  const std::vector<std::string> set =
      NamesIn(game.dir.path(QStringLiteral("data/available.txt")), ListVariant::Available);
  for (int r = 0; r < kRuns; ++r) {
    QProcess& process = *runs[size_t(r)];
    SCOPED_TRACE(process.arguments().join(QLatin1Char(' ')).toStdString());
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    if (r % 2 == 0) {
      EXPECT_EQ(Count(set, "New " + std::to_string(r / 2)), 1u) << "an import reported is kept";
    } else {
      EXPECT_EQ(Count(set, "Doomed " + std::to_string(r / 2)), 0u) << "a deletion reported stays";
    }
  }
  for (int k = 0; k < kWindowCars; ++k) {
    const std::string name = "Window " + std::to_string(k);
    const bool wasMoved = moved.count(k) > 0;
    EXPECT_EQ(Count(inGame, name), wasMoved ? 0u : 1u) << name;
    EXPECT_EQ(Count(set, name), wasMoved ? 1u : 0u) << name;
  }
  EXPECT_EQ(set.size(), size_t(kRuns / 2) + moved.size());
  EXPECT_FALSE(game.dir.exists(QStringLiteral("data/.velk-commit")));
  RecordProperty("window_exports", int(moved.size()));
  RecordProperty("window_refusals", refused);
}

// A marker planted in data/ (hidden in a car pack, say) deletes nothing:
// velk-cli says once that it set it aside and does what it was asked.
TEST(TwoProgramsAtOnce, APlantedMarkerIsSetAsideAndTheCommandGoesOn) {
  const std::string available = GameStyleList({kFieldsC});
  CliGame game(GameStyleList({kFieldsA, kFieldsB}), &available);
  game.dir.write(QStringLiteral("data/.velk-commit"),
                 "velk-commit 2\r\ninstall\t.velk-1-ab.tmp\tavailable.old\t1\t1\t1\r\n"
                 "delete\tavailable.txt\r\n");
  const CliRun run =
      game.Run({QStringLiteral("move"), QStringLiteral("--to"), QStringLiteral("available"),
                QStringLiteral("Alpha Arrow")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("velk-cli: warning: Could not follow " +
                         game.dir.path(QStringLiteral("data/.velk-commit")).toStdString() +
                         ": the files it names are not the ones it was written for; nothing "
                         "was changed by it, and it was set aside as"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(game.file("data/available.old"), available);
  EXPECT_TRUE(game.dir.exists(QStringLiteral("data/.velk-commit.refused")));
  const CliRun again =
      game.Run({QStringLiteral("move"), QStringLiteral("--to"), QStringLiteral("installed"),
                QStringLiteral("Alpha Arrow")});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "") << "told once";
}

}  // namespace
}  // namespace velk::tests

// The history of the lists: every write of the lists keeps both lists as
// they stood, outside the game, one group per write; the first versions are
// kept for good and of the others the newest 50; links to one game share a
// history; a history that cannot be written never stops a write; a write
// finished by the next start is kept once; a restore goes through the same
// commit and is kept itself.
#include "session/CommitMarker.h"
#include "session/Game.h"
#include "session/ListCommit.h"
#include "session/ListHistory.h"

#include "tests/support_cars.h"
#include "tests/support_core.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace velk::tests {
namespace {

std::string Read(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  return f.readAll().toStdString();
}

class HistoryNotes : public GameListener {
 public:
  void HistoryNotKept(const host::FileError& error) override { errors << error.message(); }
  QStringList errors;
};

class HistoryTest : public ::testing::Test {
 protected:
  HistoryTest() { dir_.write(QStringLiteral("carma2.exe"), "MZ"); }
  ~HistoryTest() override { tests::ClearFaults(); }

  // The lists given (no available.txt for nullopt), read as start-up reads them.
  void start(const std::string& opponents, const std::optional<std::string>& available) {
    dir_.write(QStringLiteral("data/opponent.txt"), opponents);
    if (available) dir_.write(QStringLiteral("data/available.txt"), *available);
    game_ = std::make_unique<Game>();
    game_->SetListener(&notes_);
    ASSERT_TRUE(game_->SetProgramFile(dir_.path(QStringLiteral("carma2.exe"))));
    ASSERT_FALSE(game_->LoadInstalled().report.error);
    ASSERT_FALSE(game_->LoadAvailable().report.error);
  }

  HistoryLog log() const {
    HistoryLog log;
    EXPECT_FALSE(ListHistory(dir_.root()).Read(log));
    return log;
  }
  // The bytes a group kept of a list.
  std::string kept(const HistoryGroup& group, Side list) const {
    const HistoryVersion* v = group.Version(list);
    if (!v) return "<no version>";
    if (v->absent) return "<absent>";
    return Read(ListHistory(dir_.root()).VersionPath(*v));
  }
  std::string file(const char* relative) const { return dir_.read(QString::fromLatin1(relative)); }

  TempDir dir_;
  std::unique_ptr<Game> game_;
  HistoryNotes notes_;
};

const std::string kOriginalInstalled = GameStyleList({kFieldsA, kFieldsB});
const std::string kOriginalAvailable = GameStyleList({kFieldsC});

TEST_F(HistoryTest, EveryWriteKeepsBothListsAsTheyStoodOneGroupAWrite) {
  start(kOriginalInstalled, kOriginalAvailable);
  EXPECT_TRUE(log().groups.empty());

  ASSERT_FALSE(game_->Export().failure);
  ASSERT_EQ(game_->MoveCar(Side::Installed, 0), MoveOutcome::Moved);
  ASSERT_FALSE(game_->Export().failure);
  // A deletion's update replaces the Available list alone.
  ASSERT_TRUE(game_->RemoveCar(Side::Available, 0));
  ASSERT_FALSE(game_->UpdateAvailableFile());
  EXPECT_TRUE(notes_.errors.isEmpty()) << notes_.errors.join(QLatin1Char('\n')).toStdString();

  const HistoryLog history = log();
  ASSERT_EQ(history.groups.size(), 3u);
  const HistoryGroup& first = history.groups[0];
  const HistoryGroup& second = history.groups[1];
  const HistoryGroup& third = history.groups[2];
  EXPECT_EQ(first.id, 1);
  EXPECT_EQ(third.id, 3);
  // Byte for byte as first found, the game's own loose style included.
  EXPECT_EQ(kept(first, Side::Installed), kOriginalInstalled);
  EXPECT_EQ(kept(first, Side::Available), kOriginalAvailable);
  EXPECT_EQ(kept(second, Side::Installed), WrittenList({kFieldsA, kFieldsB}));
  EXPECT_EQ(kept(second, Side::Available), WrittenList({kFieldsC}));
  EXPECT_EQ(kept(third, Side::Installed), WrittenList({kFieldsB}));
  EXPECT_EQ(kept(third, Side::Available), WrittenList({kFieldsC, kFieldsA}));
  EXPECT_TRUE(first.Replaced(Side::Installed) && first.Replaced(Side::Available));
  EXPECT_FALSE(third.Replaced(Side::Installed));
  EXPECT_TRUE(third.Replaced(Side::Available));
  EXPECT_EQ(first.Version(Side::Installed)->cars, 2);
  EXPECT_EQ(third.Version(Side::Available)->cars, 2);
  EXPECT_TRUE(first.time.isValid());
  EXPECT_LE(first.time, third.time);
  EXPECT_TRUE(history.KeptForGood(first));
  EXPECT_FALSE(history.KeptForGood(third));
  EXPECT_EQ(history.game, QDir(dir_.root()).canonicalPath());

  // Each version is one file however many groups hold it: six different
  // versions, and the manifest.
  const QString folder = ListHistory(dir_.root()).folder();
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1 + 6);

  // The .old backups are as they always were: the file just replaced.
  EXPECT_EQ(file("data/available.old"), WrittenList({kFieldsC, kFieldsA}));
  EXPECT_EQ(file("data/opponent.old"), WrittenList({kFieldsA, kFieldsB}));
}

TEST_F(HistoryTest, AnEmptiedAvailableListsFileIsKeptBeforeItIsDeletedAndItsAbsenceAfter) {
  start(kOriginalInstalled, kOriginalAvailable);
  ASSERT_TRUE(game_->RemoveCar(Side::Available, 0));
  ASSERT_FALSE(game_->UpdateAvailableFile());
  ASSERT_FALSE(dir_.exists(QStringLiteral("data/available.txt")));
  ASSERT_EQ(game_->MoveCar(Side::Installed, 1), MoveOutcome::Moved);
  ASSERT_FALSE(game_->Export().failure);

  const HistoryLog history = log();
  ASSERT_EQ(history.groups.size(), 2u);
  EXPECT_EQ(kept(history.groups[0], Side::Available), kOriginalAvailable);
  EXPECT_EQ(kept(history.groups[1], Side::Available), "<absent>");
  EXPECT_TRUE(history.groups[1].Replaced(Side::Available));
}

TEST_F(HistoryTest, LinksToOneGameShareAHistoryAndAMovedGameStartsANewOne) {
  TempDir links;
  ASSERT_TRUE(QFile::link(dir_.path(QString()).chopped(1), links.path(QStringLiteral("game"))));
  const ListHistory direct(dir_.root());
  const ListHistory linked(links.path(QStringLiteral("game/")));
  EXPECT_EQ(direct.folder(), linked.folder());
  EXPECT_EQ(direct.game(), linked.game());
  EXPECT_TRUE(direct.folder().startsWith(ListHistory::Root() + QLatin1Char('/')));

  TempDir moved;
  EXPECT_NE(ListHistory(moved.root()).folder(), direct.folder());
}

TEST_F(HistoryTest, TheFirstVersionOfEachListIsKeptForGoodAndOfTheOthersTheNewest50) {
  dir_.write(QStringLiteral("data/opponent.txt"), "");
  dir_.write(QStringLiteral("data/available.txt"), "");
  ListHistory history(dir_.root());
  const QString installed = dir_.path(QStringLiteral("data/opponent.txt"));
  const QString available = dir_.path(QStringLiteral("data/available.txt"));
  // 60 writes of the Installed list alone, then the first of the Available
  // list, then 9 more of the Installed list; every version differs.
  for (int i = 1; i <= 70; ++i) {
    dir_.write(QStringLiteral("data/opponent.txt"), GameStyleList({kFieldsA}) + std::to_string(i));
    const bool availableToo = i == 61;
    ASSERT_FALSE(history.Keep(installed, available, HistoryLists{!availableToo, availableToo}))
        << i;
  }
  HistoryLog log;
  ASSERT_FALSE(history.Read(log));
  ASSERT_EQ(log.groups.size(), size_t(2 + ListHistory::kKeptGroups));
  EXPECT_EQ(log.groups[0].id, 1);   // the first Installed version
  EXPECT_EQ(log.groups[1].id, 20);  // the oldest of the newest 50 others
  EXPECT_EQ(log.First(Side::Available)->id, 61);
  EXPECT_EQ(log.groups.back().id, 70);
  EXPECT_EQ(kept(log.groups[0], Side::Installed), GameStyleList({kFieldsA}) + "1");
  // The files of the groups dropped went with them: one a version left
  // (the empty Available list is one file for all), and the manifest.
  EXPECT_EQ(QDir(history.folder()).entryList(QDir::Files).size(), 1 + log.groups.size() + 1);
  // Numbers are never given twice; what a killed run was writing goes.
  const QString stale = history.folder() + QStringLiteral("/.velk-999999-1.tmp");
  {
    QFile f(stale);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ASSERT_FALSE(history.Keep(installed, available, HistoryLists{true, false}));
  EXPECT_FALSE(QFile::exists(stale));
  ASSERT_FALSE(history.Read(log));
  EXPECT_EQ(log.groups.back().id, 71);
}

struct UnwritableCase {
  const char* label;
  std::function<void(const QString& dataHome)> breakIt;
};

void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.label; }

class UnwritableHistory : public HistoryTest,
                          public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableHistory, IsToldAndTheWriteGoesOnAsWithoutIt) {
  start(kOriginalInstalled, kOriginalAvailable);
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  TempDir elsewhere;
  const QString broken = elsewhere.path(QStringLiteral("data-home"));
  ASSERT_TRUE(QDir().mkpath(broken));
  qputenv("XDG_DATA_HOME", broken.toLocal8Bit());
  GetParam().breakIt(broken);

  ASSERT_EQ(game_->MoveCar(Side::Installed, 0), MoveOutcome::Moved);
  const ExportReport report = game_->Export();
  qputenv("XDG_DATA_HOME", dataHome);
  tests::ClearFaults();
  ::chmod(broken.toLocal8Bit().constData(), 0700);

  EXPECT_FALSE(report.failure);
  EXPECT_EQ(file("data/opponent.txt"), WrittenList({kFieldsB}));
  EXPECT_EQ(file("data/available.txt"), WrittenList({kFieldsC, kFieldsA}));
  EXPECT_EQ(file("data/opponent.old"), kOriginalInstalled);
  ASSERT_EQ(notes_.errors.size(), 1);
  EXPECT_TRUE(notes_.errors[0].contains(broken)) << notes_.errors[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    History, UnwritableHistory,
    ::testing::Values(UnwritableCase{"DataHomeIsAFile",
                                     [](const QString& home) {
                                       QDir(home).removeRecursively();
                                       QFile f(home);
                                       ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                                     }},
                      UnwritableCase{"ManifestCannotBeCreated",
                                     [](const QString&) {
                                       tests::InjectFault(
                                           tests::FileOp::Open,
                                           QStringLiteral("manifest.json"),
                                           QStringLiteral("Read-only file system"));
                                     }},
                      UnwritableCase{"DiskFullWritingAVersion",
                                     [](const QString&) {
                                       // The kept file is named by the hash of its bytes.
                                       const QString name = QString::fromLatin1(
                                           QCryptographicHash::hash(
                                               QByteArray::fromStdString(kOriginalInstalled),
                                               QCryptographicHash::Sha256)
                                               .toHex());
                                       tests::InjectErrno(tests::FileOp::Write,
                                                               name + QStringLiteral(".txt"),
                                                               ENOSPC);
                                     }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(HistoryTest, AWriteThatStoppedHalfWayIsKeptOnceWhenTheNextStartFinishesIt) {
  start(kOriginalInstalled, kOriginalAvailable);
  ASSERT_EQ(game_->MoveCar(Side::Installed, 0), MoveOutcome::Moved);
  // The second rename fails: the commit waits for the next start.
  tests::InjectFault(tests::FileOp::Rename, QStringLiteral("opponent.txt"),
                          QStringLiteral("Input/output error"));
  ASSERT_TRUE(game_->Export().failure);
  tests::ClearFaults();
  ASSERT_EQ(log().groups.size(), 1u);

  Game next;
  next.SetListener(&notes_);
  ASSERT_TRUE(next.SetProgramFile(dir_.path(QStringLiteral("carma2.exe"))));
  ASSERT_FALSE(next.FinishInterruptedWrites());
  EXPECT_EQ(file("data/opponent.txt"), WrittenList({kFieldsB}));
  const HistoryLog history = log();
  ASSERT_EQ(history.groups.size(), 1u);
  EXPECT_EQ(kept(history.groups[0], Side::Installed), kOriginalInstalled);
  EXPECT_TRUE(notes_.errors.isEmpty());
}

TEST_F(HistoryTest, AWriteKilledBeforeItKeptTheListsIsKeptWhenTheNextStartFinishesIt) {
  start(kOriginalInstalled, kOriginalAvailable);
  // The state a run killed just after writing its marker leaves: the
  // backup and the new list prepared, the marker naming them.
  const std::string replacement = WrittenList({kFieldsB});
  dir_.write(QStringLiteral("data/.velk-999999-1.tmp"), kOriginalInstalled);
  dir_.write(QStringLiteral("data/.velk-999999-2.tmp"), replacement);
  std::vector<MarkerStep> steps;
  for (const auto& [temp, target] : {std::pair{"data/.velk-999999-1.tmp", "opponent.old"},
                                     std::pair{"data/.velk-999999-2.tmp", "opponent.txt"}}) {
    const FileIdentity prepared = IdentityOf(dir_.path(QString::fromLatin1(temp)));
    steps.push_back(MarkerStep{QString::fromLatin1(temp).mid(5), QString::fromLatin1(target),
                               prepared.device, prepared.inode, prepared.size});
  }
  std::string marker;
  for (const std::string& line : FormatCommitMarker(steps)) marker += line + "\r\n";
  dir_.write(QStringLiteral("data/.velk-commit"), marker);
  const CommitReport report = FinishInterruptedCommit(dir_.path(QStringLiteral("data")));
  ASSERT_FALSE(report.error);
  ASSERT_TRUE(report.setAside.isEmpty()) << report.refusal.toStdString();
  EXPECT_FALSE(report.historyError);
  EXPECT_EQ(file("data/opponent.txt"), replacement);
  const HistoryLog history = log();
  ASSERT_EQ(history.groups.size(), 1u);
  EXPECT_EQ(kept(history.groups[0], Side::Installed), kOriginalInstalled);
  EXPECT_EQ(kept(history.groups[0], Side::Available), kOriginalAvailable);
  EXPECT_TRUE(history.groups[0].Replaced(Side::Installed));
  EXPECT_FALSE(history.groups[0].Replaced(Side::Available));
}

TEST_F(HistoryTest, ARestorePutsTheBytesBackThroughTheCommitAndIsKeptItself) {
  start(kOriginalInstalled, kOriginalAvailable);
  ASSERT_EQ(game_->MoveCar(Side::Available, 0), MoveOutcome::Moved);
  ASSERT_FALSE(game_->Export().failure);
  ASSERT_FALSE(dir_.exists(QStringLiteral("data/available.txt")));

  const ExportReport report = game_->RestoreLists(RestoredList{false, kOriginalInstalled},
                                                  RestoredList{false, kOriginalAvailable});
  ASSERT_FALSE(report.failure);
  EXPECT_EQ(file("data/opponent.txt"), kOriginalInstalled);
  // A list that had no file is written under the name every write gives it.
  EXPECT_EQ(file("data/AVAILABLE.TXT"), kOriginalAvailable);
  EXPECT_EQ(file("data/opponent.old"), WrittenList({kFieldsA, kFieldsB, kFieldsC}));
  const HistoryLog history = log();
  ASSERT_EQ(history.groups.size(), 2u);
  EXPECT_EQ(kept(history.groups[1], Side::Installed), WrittenList({kFieldsA, kFieldsB, kFieldsC}));
  EXPECT_EQ(kept(history.groups[1], Side::Available), "<absent>");

  // A list given as absent is deleted; one not given is left alone.
  ASSERT_FALSE(game_->RestoreLists(std::nullopt, RestoredList{true, {}}).failure);
  EXPECT_FALSE(dir_.exists(QStringLiteral("data/AVAILABLE.TXT")));
  EXPECT_EQ(file("data/opponent.txt"), kOriginalInstalled);
  // The game's list is never deleted.
  EXPECT_TRUE(game_->RestoreLists(RestoredList{true, {}}, std::nullopt).failure);
  EXPECT_EQ(file("data/opponent.txt"), kOriginalInstalled);
}

TEST_F(HistoryTest, ARestoreNeverReplacesAListAnotherProgramChanged) {
  start(kOriginalInstalled, kOriginalAvailable);
  dir_.write(QStringLiteral("data/opponent.txt"), WrittenList({kFieldsD}));
  const auto before = dir_.files();
  const ExportReport report =
      game_->RestoreLists(RestoredList{false, WrittenList({kFieldsA})}, std::nullopt);
  ASSERT_TRUE(report.failure);
  EXPECT_EQ(dir_.files(), before);
  EXPECT_TRUE(log().groups.empty());
}

TEST(RestoredListBytes, EndsWithTheLineEndOnceAndChangesNothingElse) {
  const struct {
    const char* kept;
    const char* restored;
  } cases[] = {
      {"", ""},
      {"0\r\nEND\r\n", "0\r\nEND\r\n"},
      {"1\r\n// OPPONENT 0\r\nx\r\n", "1\r\n// OPPONENT 0\r\nx\r\nEND\r\n"},
      {"1\r\nx", "1\r\nx\r\nEND\r\n"},
      {"1\nx\n", "1\nx\nEND\r\n"},
      {"x\r\n  END\r\n\r\n", "x\r\n  END\r\n\r\n"},
      {"x\nEND", "x\nEND"},
      {"x\r\nEND // the end\r\n", "x\r\nEND // the end\r\nEND\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(RestoredListBytes(c.kept), c.restored) << c.kept;
}

TEST(CompareLists, CountsCarsByAllTheirFieldsAndEachCopyOnce) {
  TempDir dir;
  const auto store = [&](const std::vector<std::string>& cars) {
    dir.write(QStringLiteral("list.txt"), WrittenList(cars));
    auto s = std::make_unique<CarStore>();
    ReadOpponentList(dir.path(QStringLiteral("list.txt")), *s, ListVariant::Installed);
    return s;
  };
  std::string otherA = kFieldsA;
  otherA.replace(otherA.find("12000"), 5, "12001");  // the same name, another price
  const struct {
    const char* label;
    std::vector<std::string> from, to;
    int added, removed;
  } cases[] = {
      {"same cars in another order", {kFieldsA, kFieldsB}, {kFieldsB, kFieldsA}, 0, 0},
      {"one more and one fewer", {kFieldsA, kFieldsB}, {kFieldsB, kFieldsC, kFieldsD}, 2, 1},
      {"a field changed", {kFieldsA}, {otherA}, 1, 1},
      {"a second copy", {kFieldsA}, {kFieldsA, kFieldsA}, 1, 0},
      {"from nothing", {}, {kFieldsA, kFieldsB}, 2, 0},
  };
  for (const auto& c : cases) {
    const auto from = store(c.from);
    const auto to = store(c.to);
    const ListDifference d = CompareLists(*from, *to);
    EXPECT_EQ(d.added, c.added) << c.label;
    EXPECT_EQ(d.removed, c.removed) << c.label;
  }
}

}  // namespace
}  // namespace velk::tests

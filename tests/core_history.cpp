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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace velk::tests {
namespace {

// A file that cannot be opened comes back as "<missing>" instead of failing on the spot, so a
// comparison shows the gap next to the expected bytes. An existing but empty file gives an empty
// string, so the two stay apart.
std::string Read(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  return f.readAll().toStdString();
}

// Stands in for the front end's listener and keeps the two kinds of message in separate lists: a
// group that could not be kept, and a manifest that was set aside. Tests check the sizes of the
// lists as well as the texts, since being told twice would also be wrong.
class HistoryNotes : public GameListener {
 public:
  void HistoryNotKept(const host::FileError& error) override { errors << error.message(); }
  void HistorySetAside(const host::FileError& error) override { setAside << error.message(); }
  QStringList errors;
  QStringList setAside;
};

// Each test keeps its histories in a data home of its own, so that what
// is written there can be shown whole.
class HistoryTest : public ::testing::Test {
 protected:
  // The environment is changed here, before start() makes a Game, so that the history's place is
  // worked out from this data home and not from the developer's own. chopped(1) drops the slash at
  // the end of the temporary folder's path.
  HistoryTest() : savedDataHome_(qgetenv("XDG_DATA_HOME")) {
    dir_.write(QStringLiteral("carma2.exe"), "MZ");
    qputenv("XDG_DATA_HOME", dataHome_.root().chopped(1).toLocal8Bit());
  }
  // A failed ASSERT leaves a test early, past its own ClearFaults, so faults are cleared here too;
  // otherwise an injected failure would reach the next test. A variable that was unset comes back
  // as empty, which the XDG base directory rules treat as the same thing.
  ~HistoryTest() override {
    tests::ClearFaults();
    qputenv("XDG_DATA_HOME", savedDataHome_);
  }

  // The lists given (no available.txt for nullopt), read as start-up reads them.
  void start(const std::string& opponents, const std::optional<std::string>& available) {
    // The files have to be on disk before the Game loads them, because MoveCar and RemoveCar later
    // take indexes into the lists read here.
    dir_.write(QStringLiteral("data/opponent.txt"), opponents);
    if (available) dir_.write(QStringLiteral("data/available.txt"), *available);
    game_ = std::make_unique<Game>();
    // Set before the lists are read, so that a message raised from here on lands in notes_.
    game_->SetListener(&notes_);
    ASSERT_TRUE(game_->SetProgramFile(dir_.path(QStringLiteral("carma2.exe"))));
    ASSERT_FALSE(game_->LoadInstalled().report.error);
    ASSERT_FALSE(game_->LoadAvailable().report.error);
  }

  // Goes to the disk through a new ListHistory, so a test sees what was really written and not
  // what the Game remembers. A history not begun yet reads as no groups and no error. EXPECT is
  // used because ASSERT cannot stand in a function that returns a value.
  HistoryLog log() const {
    HistoryLog log;
    EXPECT_FALSE(ListHistory(dir_.root()).Read(log));
    return log;
  }
  // The bytes a group kept of a list.
  std::string kept(const HistoryGroup& group, Side list) const {
    // Three results can be told apart from real bytes: the group has no entry for the list, the
    // entry says the list had no file, or the entry names a file, whose bytes are returned
    // ("<missing>" if that file is gone).
    const HistoryVersion* v = group.Version(list);
    if (!v) return "<no version>";
    if (v->absent) return "<absent>";
    return Read(ListHistory(dir_.root()).VersionPath(*v));
  }
  std::string file(const char* relative) const { return dir_.read(QString::fromLatin1(relative)); }

  // The game's history folder, and a file in it.
  QString folder() const { return ListHistory(dir_.root()).folder(); }
  QString inFolder(const char* name) const {
    return folder() + QLatin1Char('/') + QLatin1String(name);
  }
  // The data home's files by path relative to it, the game's history
  // folder left out: what a write must never change.
  std::map<QString, std::string> outsideTheHistory() const {
    // The map's keys are relative to the data home while folder() is absolute, so the home's part
    // is cut off first. The slash put at the end keeps a neighbour whose name merely begins with
    // the same letters, such as "manifest" files set beside a folder, from being left out as well.
    std::map<QString, std::string> files = dataHome_.files();
    const QString own = folder().mid(dataHome_.root().size()) + QLatin1Char('/');
    for (auto it = files.begin(); it != files.end();) {
      // erase returns the entry after the one it removed; going on from the erased iterator itself
      // would be undefined.
      it = it->first.startsWith(own) ? files.erase(it) : std::next(it);
    }
    return files;
  }
  // The kept files of the game's history with their bytes.
  std::map<QString, std::string> keptFiles() const {
    // The ".txt" test leaves out the manifest, a refused manifest and temporary files, so two of
    // these maps differ just when kept versions differ. A history folder that does not exist lists
    // nothing, which is why tests can expect an empty map after a refused first write.
    std::map<QString, std::string> kept;
    for (const QString& name :
         QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
      if (name.endsWith(QLatin1String(".txt"))) {
        kept[name] = Read(folder() + QLatin1Char('/') + name);
      }
    }
    return kept;
  }

  QByteArray savedDataHome_;
  TempDir dataHome_;
  TempDir dir_;
  std::unique_ptr<Game> game_;
  HistoryNotes notes_;
};

// The name a list's bytes are kept under.
QString BlobName(const std::string& bytes) {
  // The name is the SHA-256 of the bytes in hex with ".txt" behind it, worked out here apart from
  // the code under test. Equal bytes give equal names, so a test can foretell which file a version
  // will use and aim a fault or a link at it.
  return QString::fromLatin1(
             QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
                 .toHex()) +
         QStringLiteral(".txt");
}

// Written in the game's loose style, which differs from what WrittenList gives for the same cars.
// That difference lets a test tell a list kept as it was found from one VELK has already written.
const std::string kOriginalInstalled = GameStyleList({kFieldsA, kFieldsB});
const std::string kOriginalAvailable = GameStyleList({kFieldsC});

// A group holds the lists as they were before its write, so the result of one write shows up in
// the next group. The third write's own result is therefore in no group, just in the game's
// folder.
TEST_F(HistoryTest, EveryWriteKeepsBothListsAsTheyStoodOneGroupAWrite) {
  start(kOriginalInstalled, kOriginalAvailable);
  EXPECT_TRUE(log().groups.empty());

  // Nothing was moved, yet this writes both lists: the cars stay the same and the loose style
  // becomes the written one, which is what the second group then holds.
  ASSERT_FALSE(game_->Export().failure);
  // Car A leaves the Installed list and goes behind C in the Available list, so the lists become
  // {B} and {C, A}. The deletion below then takes out C, at index 0.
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
  // Both versions are kept in a group even when the write touches one list; Replaced tells which
  // list the write was about to change. The third group thus still holds an Installed version,
  // though the deletion left that file alone.
  EXPECT_TRUE(first.Replaced(Side::Installed) && first.Replaced(Side::Available));
  EXPECT_FALSE(third.Replaced(Side::Installed));
  EXPECT_TRUE(third.Replaced(Side::Available));
  EXPECT_EQ(first.Version(Side::Installed)->cars, 2);
  EXPECT_EQ(third.Version(Side::Available)->cars, 2);
  EXPECT_TRUE(first.time.isValid());
  EXPECT_LE(first.time, third.time);
  // The first group is the first to replace each list, so it stays for good. The third also
  // replaced the Available list, but an earlier group had done so already, and it may be dropped
  // in time.
  EXPECT_TRUE(history.KeptForGood(first));
  EXPECT_FALSE(history.KeptForGood(third));
  // The manifest records the path with links resolved, so it does not depend on how the game was
  // reached.
  EXPECT_EQ(history.game, QDir(dir_.root()).canonicalPath());

  // Each version is one file however many groups hold it: six different
  // versions, and the manifest.
  const QString folder = ListHistory(dir_.root()).folder();
  // The six come from three groups of two, since no two versions here have the same bytes: both
  // loose lists, both in the written style, then {B} and {C, A}.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1 + 6);

  // The .old backups are as they always were: the file just replaced.
  EXPECT_EQ(file("data/available.old"), WrittenList({kFieldsC, kFieldsA}));
  // This backup still dates from the second Export, because the deletion's update did not write
  // the Installed list. The Available backup was made anew by that update.
  EXPECT_EQ(file("data/opponent.old"), WrittenList({kFieldsA, kFieldsB}));
}

// C is the sole Available car, so removing it empties the list and the update deletes the file
// instead of writing an empty one. The first group must hold the file's bytes, and the second,
// made when car B is moved over, must say that there was no file.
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
  // Creating a file where none stood counts as replacing the list too, so an absent version can be
  // marked as replaced.
  EXPECT_TRUE(history.groups[1].Replaced(Side::Available));
}

// The folder of a history follows from the game's resolved path. A link to the same place gives
// the same folder and the same recorded game, while another place gives another folder.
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

// Calls Keep directly, without a Game, so that 70 groups can be made quickly and the lists marked
// as replaced can be chosen for each one.
TEST_F(HistoryTest, TheFirstVersionOfEachListIsKeptForGoodAndOfTheOthersTheNewest50) {
  // The Available list stays empty throughout, so its versions share one kept file. That makes the
  // count of files at the end easy to foretell.
  dir_.write(QStringLiteral("data/opponent.txt"), "");
  dir_.write(QStringLiteral("data/available.txt"), "");
  ListHistory history(dir_.root());
  const QString installed = dir_.path(QStringLiteral("data/opponent.txt"));
  const QString available = dir_.path(QStringLiteral("data/available.txt"));
  // 60 writes of the Installed list alone, then the first of the Available
  // list, then 9 more of the Installed list; every version differs.
  for (int i = 1; i <= 70; ++i) {
    dir_.write(QStringLiteral("data/opponent.txt"), GameStyleList({kFieldsA}) + std::to_string(i));
    // The 61st group marks the Available list alone. It is the first to do so, and must outlive
    // its turn among the ordinary groups just as group 1 does for the Installed list.
    const bool availableToo = i == 61;
    ASSERT_FALSE(
        history.Keep(installed, available, HistoryLists{!availableToo, availableToo}).error)
        << i;
  }
  HistoryLog log;
  ASSERT_FALSE(history.Read(log));
  // Groups 1 and 61 are kept for good. That leaves 2 to 60 and 62 to 70, 68 others, of which the
  // newest 50 are the nine from 62 to 70 and the 41 from 20 to 60. In all 52 groups remain, and
  // group 2 of the log is number 20.
  ASSERT_EQ(log.groups.size(), size_t(2 + ListHistory::kKeptGroups));
  EXPECT_EQ(log.groups[0].id, 1);   // the first Installed version
  EXPECT_EQ(log.groups[1].id, 20);  // the oldest of the newest 50 others
  EXPECT_EQ(log.First(Side::Available)->id, 61);
  EXPECT_EQ(log.groups.back().id, 70);
  // Each of the 52 groups left has an Installed version of its own, group 61 included, as the
  // number at the end of the bytes differs. With the shared empty Available list and the manifest
  // that makes 54 files.
  EXPECT_EQ(kept(log.groups[0], Side::Installed), GameStyleList({kFieldsA}) + "1");
  // The files of the groups dropped went with them: one a version left
  // (the empty Available list is one file for all), and the manifest.
  EXPECT_EQ(QDir(history.folder()).entryList(QDir::Files).size(), 1 + log.groups.size() + 1);
  // Numbers are never given twice; what a killed run was writing goes.
  const QString stale = history.folder() + QStringLiteral("/.velk-999999-1.tmp");
  {
    // Put there after the loop, so the next Keep is the one that has to clear it away.
    QFile f(stale);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ASSERT_FALSE(history.Keep(installed, available, HistoryLists{true, false}).error);
  EXPECT_FALSE(QFile::exists(stale));
  ASSERT_FALSE(history.Read(log));
  // The id comes from the manifest's running number and not from the count of groups: 52 were
  // left, and still the next one is 71.
  EXPECT_EQ(log.groups.back().id, 71);
}

// A history that cannot be written. While it holds no first version of the
// lists, a write is refused and changes nothing; once it does, the write
// goes on and the failure is told. Either way no kept file is left that no
// manifest names.
struct UnwritableCase {
  // Also used as the last part of the test's name, where GoogleTest takes letters, digits and
  // underscores but no spaces.
  const char* label;
  // Breaks the history in the data home; `available` is the Available list
  // about to be kept (its bytes), the second of the two kept.
  std::function<void(const TempDir& dataHome, const std::string& available)> breakIt;
  // The history can still be read: once its first versions are kept, the
  // write goes on.
  bool readable;
};

// GoogleTest finds this by the argument's namespace and prints the label when a case fails;
// without it the case would be shown as raw bytes.
void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.label; }

class UnwritableHistory : public HistoryTest,
                          public ::testing::WithParamInterface<UnwritableCase> {};

// The first write is the one that would replace lists of which no copy exists yet, so it must stop
// before it touches them. The game's folder is compared whole, which also catches leftover
// temporary files and a commit marker.
TEST_P(UnwritableHistory, RefusesAWriteAndChangesNothingWhileNoFirstVersionIsKept) {
  start(kOriginalInstalled, kOriginalAvailable);
  ASSERT_EQ(game_->MoveCar(Side::Installed, 0), MoveOutcome::Moved);
  const auto before = dir_.files();
  // Broken after the move and just before the write, with the bytes of the Available list as it
  // stands on disk, since those name the file that the write will keep second.
  GetParam().breakIt(dataHome_, kOriginalAvailable);
  const ExportReport report = game_->Export();
  // Cleared before the checks, so that an injected fault cannot disturb the reading they do.
  tests::ClearFaults();

  ASSERT_TRUE(report.failure);
  EXPECT_TRUE(report.historyRefused);
  EXPECT_EQ(report.failure->step, "keep the lists in the history");
  // Both lists of files are empty because the failure comes before the commit: there is nothing
  // half done to report.
  EXPECT_TRUE(report.failure->replaced.isEmpty() && report.failure->notReplaced.isEmpty());
  EXPECT_TRUE(report.failure->error.message().contains(dataHome_.root()))
      << report.failure->error.message().toStdString();
  EXPECT_EQ(dir_.files(), before);
  // Even where one version was already written before the failure, it must be gone again, as no
  // manifest came to name it.
  EXPECT_TRUE(keptFiles().empty());
  // A refusal is reported through the ExportReport alone; the listener is for a failure the write
  // went on from.
  EXPECT_TRUE(notes_.errors.isEmpty());

  // The player's choice: the write goes without the history.
  GetParam().breakIt(dataHome_, kOriginalAvailable);
  game_->SetHistoryUse(HistoryUse::Skip);
  const ExportReport without = game_->Export();
  tests::ClearFaults();
  EXPECT_FALSE(without.failure);
  EXPECT_EQ(file("data/opponent.txt"), WrittenList({kFieldsB}));
  EXPECT_EQ(file("data/opponent.old"), kOriginalInstalled);
  EXPECT_TRUE(notes_.errors.isEmpty());
}

// The first Export is made with a working history, so the lists as first found are kept before
// anything breaks. What happens next depends on whether that can still be read back.
TEST_P(UnwritableHistory, IsToldAndTheWriteGoesOnOnceTheFirstVersionsAreKept) {
  start(kOriginalInstalled, kOriginalAvailable);
  ASSERT_FALSE(game_->Export().failure);
  const std::map<QString, std::string> keptBefore = keptFiles();
  ASSERT_EQ(keptBefore.size(), 2u);
  ASSERT_EQ(game_->MoveCar(Side::Installed, 0), MoveOutcome::Moved);
  const auto before = dir_.files();
  // The first Export rewrote the Available list in the written style, so its bytes, and with them
  // the name a fault has to match, are no longer those of kOriginalAvailable. They are read from
  // the disk for that reason.
  GetParam().breakIt(dataHome_, file("data/available.txt"));
  const ExportReport report = game_->Export();
  tests::ClearFaults();

  // When the manifest cannot be read, nothing shows that first versions exist, so the write is
  // refused as if there were none.
  if (!GetParam().readable) {
    ASSERT_TRUE(report.failure);
    EXPECT_TRUE(report.historyRefused);
    EXPECT_EQ(dir_.files(), before);
    return;
  }
  EXPECT_FALSE(report.failure);
  EXPECT_EQ(file("data/opponent.txt"), WrittenList({kFieldsB}));
  ASSERT_EQ(notes_.errors.size(), 1);
  EXPECT_TRUE(notes_.errors[0].contains(folder())) << notes_.errors[0].toStdString();
  // Nothing of the group that was not kept is left, and nothing is lost.
  EXPECT_EQ(keptFiles(), keptBefore);
  // Read after the faults are cleared: the manifest still names just the group from the first
  // Export, so the failed attempt did not damage it.
  EXPECT_EQ(log().groups.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    History, UnwritableHistory,
    ::testing::Values(UnwritableCase{"DataFolderIsAFile",
                                     [](const TempDir& home, const std::string&) {
                                       // A folder cannot be overwritten by a file, so it goes
                                       // first. In the test of the first write there may be
                                       // nothing to remove yet, which does no harm.
                                       QDir(home.path(QStringLiteral("velk"))).removeRecursively();
                                       home.write(QStringLiteral("velk"), "");
                                     },
                                     false},
                      UnwritableCase{"ManifestCannotBeOpened",
                                     [](const TempDir&, const std::string&) {
                                       // Failing to open stops the reading of the manifest too, so
                                       // this case counts as not readable. The next one fails
                                       // later, at the replacing, and leaves the manifest readable
                                       // as it was.
                                       tests::InjectFault(tests::FileOp::Open,
                                                          QStringLiteral("manifest.json"),
                                                          QStringLiteral("Read-only file system"));
                                     },
                                     false},
                      UnwritableCase{"ManifestCannotBeReplaced",
                                     [](const TempDir&, const std::string&) {
                                       tests::InjectFault(tests::FileOp::Commit,
                                                          QStringLiteral("manifest.json"),
                                                          QStringLiteral("Read-only file system"));
                                     },
                                     true},
                      // The Installed list is kept by then: its file must not stay.
                      UnwritableCase{"DiskFullWritingAVersion",
                                     [](const TempDir&, const std::string& available) {
                                       // The fault is tied to the name of the Available list's
                                       // bytes, so the Installed list, which is kept before it,
                                       // gets through and has to be removed again.
                                       tests::InjectErrno(tests::FileOp::Write, BlobName(available),
                                                          ENOSPC);
                                     },
                                     true},
                      UnwritableCase{"DiskFullWritingTheManifest",
                                     [](const TempDir&, const std::string&) {
                                       // Here both versions are on disk when the manifest fails,
                                       // so both have to be taken back.
                                       tests::InjectErrno(tests::FileOp::Write,
                                                          QStringLiteral("manifest.json"), ENOSPC);
                                     },
                                     true}),
    [](const auto& info) { return std::string(info.param.label); });

// A refused write must not use up the chance to keep the first state. Once there is room the same
// Export, tried again with the car still moved in memory, has to find the files untouched and keep
// them as the first group.
TEST_F(HistoryTest, AFullDiskBeforeTheFirstVersionsLeavesNoOrphanAndTheFirstStateComesBackLater) {
  start(kOriginalInstalled, kOriginalAvailable);
  ASSERT_EQ(game_->MoveCar(Side::Installed, 0), MoveOutcome::Moved);
  const auto before = dir_.files();
  tests::InjectErrno(tests::FileOp::Write, QStringLiteral("manifest.json"), ENOSPC);
  const ExportReport full = game_->Export();
  tests::ClearFaults();
  ASSERT_TRUE(full.failure);
  EXPECT_TRUE(full.historyRefused);
  EXPECT_TRUE(full.failure->error.message().contains(host::SystemReason(ENOSPC)));
  EXPECT_EQ(dir_.files(), before);
  EXPECT_TRUE(keptFiles().empty());

  // Room again: the lists as first found are kept, and come back.
  ASSERT_FALSE(game_->Export().failure);
  // By now the Available list is {C, A}. Removing C and updating makes a second group and moves
  // the files further from their first state, so that the restore has something to undo.
  ASSERT_TRUE(game_->RemoveCar(Side::Available, 0));
  ASSERT_FALSE(game_->UpdateAvailableFile());
  // The log is held in a local because the group used below is reached by a pointer obtained from
  // it.
  const HistoryLog history = log();
  const HistoryGroup* first = history.Oldest();
  ASSERT_TRUE(first);
  ASSERT_FALSE(game_
                   ->RestoreLists(RestoredList{false, kept(*first, Side::Installed)},
                                  RestoredList{false, kept(*first, Side::Available)})
                   .failure);
  EXPECT_EQ(file("data/opponent.txt"), kOriginalInstalled);
  EXPECT_EQ(file("data/available.txt"), kOriginalAvailable);
}

// A manifest not of VELK's exact shape is set aside, never taken for an
// empty history: every kept file stays, nothing outside the history folder
// changes, it is told once, and a new history begins beside it.
struct HostileCase {
  const char* label;
  // The hostile manifest made from a good one of two groups.
  std::function<QByteArray(QJsonObject)> make;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.label; }

QByteArray Json(const QJsonObject& o) { return QJsonDocument(o).toJson(); }

// The manifest with a change to one of its groups.
QJsonObject ChangeGroup(QJsonObject top, int index,
                        const std::function<void(QJsonObject& group)>& change) {
  // Qt's JSON classes hand out copies, so a change to a group reaches the manifest only when the
  // group is put back into its array and the array into the object. The manifest is taken by
  // value, which leaves the caller's own unchanged. The index must be that of an existing group.
  QJsonArray groups = top.value(QStringLiteral("groups")).toArray();
  QJsonObject group = groups.at(index).toObject();
  change(group);
  groups.replace(index, group);
  top.insert(QStringLiteral("groups"), groups);
  return top;
}

// The manifest with a change to the first group's Installed version.
QJsonObject ChangeVersion(QJsonObject top,
                          const std::function<void(QJsonObject& version)>& change) {
  // One level deeper than ChangeGroup and for the same reason: the changed version goes back into
  // its array, the array into the group, and ChangeGroup does the rest. The Installed version is
  // the first of the two in a group.
  return ChangeGroup(std::move(top), 0, [&](QJsonObject& group) {
    QJsonArray versions = group.value(QStringLiteral("versions")).toArray();
    QJsonObject version = versions.at(0).toObject();
    change(version);
    versions.replace(0, version);
    group.insert(QStringLiteral("versions"), versions);
  });
}

class HostileManifest : public HistoryTest, public ::testing::WithParamInterface<HostileCase> {};

// The two writes at the start give a manifest with two groups, which the cases that change the
// order or the second group need. The manifest is then replaced and a third write has to cope with
// it.
TEST_P(HostileManifest, IsSetAsideWithEveryKeptFileInPlaceAndANewHistoryBegins) {
  start(kOriginalInstalled, kOriginalAvailable);
  ASSERT_FALSE(game_->Export().failure);
  ASSERT_EQ(game_->MoveCar(Side::Installed, 0), MoveOutcome::Moved);
  ASSERT_FALSE(game_->Export().failure);
  const std::map<QString, std::string> keptBefore = keptFiles();
  // The loose lists as found and the same cars in the written style: two groups of two versions,
  // with no bytes in common.
  ASSERT_EQ(keptBefore.size(), 4u);
  const QJsonObject good =
      QJsonDocument::fromJson(QByteArray::fromStdString(Read(inFolder("manifest.json")))).object();
  const QByteArray hostile = GetParam().make(good);
  {
    QFile f(inFolder("manifest.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(hostile);
  }
  // Taken after the manifest was replaced and before the write, so that a difference can come from
  // the write alone.
  const auto outside = outsideTheHistory();

  // The Available list is {C, A} here, so C goes back to the Installed list. The group this write
  // keeps still has {B} and {C, A}, the lists as they are on disk before it.
  ASSERT_EQ(game_->MoveCar(Side::Available, 0), MoveOutcome::Moved);
  const ExportReport report = game_->Export();
  ASSERT_FALSE(report.failure) << report.failure->error.message().toStdString();
  for (const auto& [name, bytes] : keptBefore) {
    EXPECT_EQ(Read(folder() + QLatin1Char('/') + name), bytes) << name.toStdString();
  }
  EXPECT_EQ(outsideTheHistory(), outside);
  // The refused manifest is kept byte for byte under a new name, so the groups it describes are
  // not lost.
  EXPECT_EQ(Read(inFolder("manifest.json.refused")), hostile.toStdString());
  ASSERT_EQ(notes_.setAside.size(), 1);
  EXPECT_TRUE(notes_.setAside[0].contains(QStringLiteral("manifest.json.refused")))
      << notes_.setAside[0].toStdString();
  EXPECT_TRUE(notes_.setAside[0].contains(inFolder("manifest.json")));
  EXPECT_TRUE(notes_.errors.isEmpty()) << notes_.errors.join(QLatin1Char('\n')).toStdString();
  // The new history holds the lists as this write found them.
  const HistoryLog history = log();
  // Just the group of this write: the groups of the refused manifest are not taken over, not even
  // those that would have made sense.
  ASSERT_EQ(history.groups.size(), 1u);
  EXPECT_EQ(kept(history.groups[0], Side::Installed), WrittenList({kFieldsB}));
  EXPECT_EQ(kept(history.groups[0], Side::Available), WrittenList({kFieldsC, kFieldsA}));

  // Told once: the new manifest is understood from then on.
  ASSERT_EQ(game_->MoveCar(Side::Available, 0), MoveOutcome::Moved);
  ASSERT_FALSE(game_->Export().failure);
  EXPECT_EQ(notes_.setAside.size(), 1);
  EXPECT_EQ(log().groups.size(), 2u);
  EXPECT_FALSE(QFile::exists(inFolder("manifest.json.refused-2")));
}

INSTANTIATE_TEST_SUITE_P(
    History, HostileManifest,
    ::testing::Values(
        HostileCase{"GroupsAnObject",
                    [](QJsonObject top) {
                      // The group inside is a good one; only its container is wrong. The kind of
                      // each value has to match, not merely what can be found inside it.
                      top.insert(
                          QStringLiteral("groups"),
                          QJsonObject{{QStringLiteral("1"),
                                       top.value(QStringLiteral("groups")).toArray().at(0)}});
                      return Json(top);
                    }},
        HostileCase{"NoGroups",
                    [](QJsonObject top) {
                      top.remove(QStringLiteral("groups"));
                      return Json(top);
                    }},
        HostileCase{"VersionsAnObject",
                    [](QJsonObject top) {
                      return Json(ChangeGroup(top, 0, [](QJsonObject& g) {
                        g.insert(QStringLiteral("versions"), QJsonObject{});
                      }));
                    }},
        HostileCase{"OneVersion",
                    [](QJsonObject top) {
                      return Json(ChangeGroup(top, 0, [](QJsonObject& g) {
                        QJsonArray versions = g.value(QStringLiteral("versions")).toArray();
                        // A group must have a version of both lists, and a list without a file is
                        // stated as absent, not left out.
                        versions.removeLast();
                        g.insert(QStringLiteral("versions"), versions);
                      }));
                    }},
        HostileCase{"NextIdPast2Pow31",
                    [](QJsonObject top) {
                      // The last id is 2147483647, and after it was given nextId stands at
                      // 2147483648, which is still accepted. One more than that cannot come about
                      // by counting.
                      top.insert(QStringLiteral("nextId"), 2147483649.0);
                      return Json(top);
                    }},
        HostileCase{"NextIdGivenAlready",
                    [](QJsonObject top) {
                      // The second group already has id 2, so the next write would give that
                      // number twice.
                      top.insert(QStringLiteral("nextId"), 2);
                      return Json(top);
                    }},
        HostileCase{"IdZero",
                    [](QJsonObject top) {
                      return Json(ChangeGroup(
                          top, 0, [](QJsonObject& g) { g.insert(QStringLiteral("id"), 0); }));
                    }},
        HostileCase{"IdAText",
                    [](QJsonObject top) {
                      return Json(ChangeGroup(top, 0, [](QJsonObject& g) {
                        g.insert(QStringLiteral("id"), QStringLiteral("1"));
                      }));
                    }},
        HostileCase{"IdOf2Pow31",
                    [](QJsonObject top) {
                      // The id is one past the last that can be given, 2147483647.
                      top.insert(QStringLiteral("nextId"), 2147483648.0);
                      return Json(ChangeGroup(top, 1, [](QJsonObject& g) {
                        g.insert(QStringLiteral("id"), 2147483648.0);
                      }));
                    }},
        HostileCase{"IdsOutOfOrder",
                    [](QJsonObject top) {
                      QJsonArray groups = top.value(QStringLiteral("groups")).toArray();
                      // The groups are listed 2, 1. Order matters because the oldest and the
                      // newest groups are found by their place.
                      top.insert(QStringLiteral("groups"), QJsonArray{groups.at(1), groups.at(0)});
                      return Json(top);
                    }},
        HostileCase{"ABlobNameNotOurs",
                    [](QJsonObject top) {
                      return Json(ChangeVersion(top, [](QJsonObject& v) {
                        // From the game's folder under velk/history this climbs three levels and
                        // ends at outside.txt in the data home itself, a place that
                        // outsideTheHistory compares. A kept file's name has to be of the form
                        // BlobName gives.
                        v.insert(QStringLiteral("blob"), QStringLiteral("../../../outside.txt"));
                      }));
                    }},
        HostileCase{"AListNameNotOurs",
                    [](QJsonObject top) {
                      return Json(ChangeVersion(top, [](QJsonObject& v) {
                        v.insert(QStringLiteral("list"), QStringLiteral("all"));
                      }));
                    }},
        HostileCase{"AFileNotOurs",
                    [](QJsonObject top) {
                      return Json(ChangeVersion(top, [](QJsonObject& v) {
                        v.insert(QStringLiteral("file"), QStringLiteral("data/races.txt"));
                      }));
                    }},
        HostileCase{"CarsAText",
                    [](QJsonObject top) {
                      return Json(ChangeVersion(top, [](QJsonObject& v) {
                        v.insert(QStringLiteral("cars"), QStringLiteral("20"));
                      }));
                    }},
        HostileCase{"AbsentWithAFile",
                    [](QJsonObject top) {
                      return Json(ChangeVersion(
                          top, [](QJsonObject& v) { v.insert(QStringLiteral("absent"), true); }));
                    }},
        HostileCase{"AMemberNotOurs",
                    [](QJsonObject top) {
                      // An unknown member is refused and not skipped over, so a new member has to
                      // be known to the reader before a manifest may carry it.
                      top.insert(QStringLiteral("keep"), QStringLiteral("everything"));
                      return Json(top);
                    }},
        HostileCase{"FormatTwo",
                    [](QJsonObject top) {
                      top.insert(QStringLiteral("format"), 2);
                      return Json(top);
                    }},
        HostileCase{"SavesAText",
                    [](QJsonObject top) {
                      return Json(ChangeGroup(top, 0, [](QJsonObject& g) {
                        // A group may lack "saves", as the manifests without it show, but where it
                        // is present it has to be an object with its own members.
                        g.insert(QStringLiteral("saves"), QStringLiteral("data/SAVEDGAMES.ARS"));
                      }));
                    }},
        HostileCase{"SavesBlobNotOurs",
                    [](QJsonObject top) {
                      return Json(ChangeGroup(top, 0, [](QJsonObject& g) {
                        g.insert(QStringLiteral("saves"),
                                 QJsonObject{{QStringLiteral("file"),
                                              QStringLiteral("data/SAVEDGAMES.ARS")},
                                             {QStringLiteral("absent"), false},
                                             {QStringLiteral("blob"),
                                              QStringLiteral("../../../outside.ars")},
                                             {QStringLiteral("records"), 1},
                                             {QStringLiteral("bytes"), 808}});
                      }));
                    }},
        HostileCase{"SavesNamingAList",
                    [](QJsonObject top) {
                      return Json(ChangeGroup(top, 0, [](QJsonObject& g) {
                        // The name is well formed and its file exists, yet it belongs to a kept
                        // list. An entry for the saves must not pass on the strength of that.
                        const QJsonObject installed =
                            g.value(QStringLiteral("versions")).toArray().at(0).toObject();
                        g.insert(QStringLiteral("saves"),
                                 QJsonObject{{QStringLiteral("file"),
                                              QStringLiteral("data/SAVEDGAMES.ARS")},
                                             {QStringLiteral("absent"), false},
                                             {QStringLiteral("blob"),
                                              installed.value(QStringLiteral("blob"))},
                                             {QStringLiteral("records"), 1},
                                             {QStringLiteral("bytes"), 808}});
                      }));
                    }},
        HostileCase{"NotJson",
                    [](QJsonObject) { return QByteArray("{\"format\": 1, \"groups\": ["); }},
        HostileCase{"AList", [](QJsonObject) { return QByteArray("[]"); }}),
    [](const auto& info) { return std::string(info.param.label); });

// The strict reading of the manifest must still accept a group without "saves". If a change to the
// format makes this test fail, players' existing histories would be set aside.
TEST_F(HistoryTest, AManifestAsEarlierVersionsWroteItIsUnderstoodAndKeptOn) {
  start(kOriginalInstalled, std::nullopt);
  // The manifest of a history an earlier VELK began, byte for byte as it
  // wrote it.
  const QString blob = BlobName(kOriginalInstalled);
  // The text is fixed but for what depends on the run: the game's path, the name of the kept file
  // and its size. These are computed, so that the entry agrees with the file put beside it.
  const std::string manifest = R"({
    "format": 1,
    "game": ")" + ListHistory(dir_.root()).game().toStdString() +
                               R"(",
    "groups": [
        {
            "id": 1,
            "program": "velk-cli 1.0.0",
            "time": "2026-12-29T20:43:09.126Z",
            "versions": [
                {
                    "absent": false,
                    "blob": ")" +
                               blob.toStdString() + R"(",
                    "bytes": )" +
                               std::to_string(kOriginalInstalled.size()) + R"(,
                    "cars": 2,
                    "file": "data/opponent.txt",
                    "list": "installed",
                    "replaced": true
                },
                {
                    "absent": true,
                    "file": "data/available.txt",
                    "list": "available",
                    "replaced": true
                }
            ]
        }
    ],
    "nextId": 2
}
)";
  // No write has been made yet, so the history folder does not exist. The two writes below take
  // paths relative to the data home, hence the cutting of its root.
  ASSERT_TRUE(QDir().mkpath(folder()));
  dataHome_.write(folder().mid(dataHome_.root().size()) + QStringLiteral("/manifest.json"),
                  manifest);
  dataHome_.write(folder().mid(dataHome_.root().size()) + QLatin1Char('/') + blob,
                  kOriginalInstalled);

  const HistoryLog before = log();
  ASSERT_EQ(before.groups.size(), 1u);
  EXPECT_EQ(before.groups[0].Version(Side::Installed)->cars, 2);
  ASSERT_EQ(game_->MoveCar(Side::Installed, 0), MoveOutcome::Moved);
  ASSERT_FALSE(game_->Export().failure);
  EXPECT_TRUE(notes_.setAside.isEmpty()) << notes_.setAside.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(notes_.errors.isEmpty());
  const HistoryLog after = log();
  ASSERT_EQ(after.groups.size(), 2u);
  // The new group takes the number the manifest held as nextId, so the counting goes on instead of
  // starting again.
  EXPECT_EQ(after.groups[1].id, 2);
  EXPECT_EQ(kept(after.groups[0], Side::Installed), kOriginalInstalled);
}

// Two manifests share one folder here: the refused one and the new one. Kept files are named by
// their bytes, so both can mean the same file, and dropping a group from the new history must not
// take away what the refused manifest still needs.
TEST_F(HistoryTest, ANewHistoryBesideARefusedOneDeletesOnlyTheFilesItsOwnManifestNamed) {
  start(kOriginalInstalled, kOriginalAvailable);
  ASSERT_FALSE(game_->Export().failure);
  const std::map<QString, std::string> kept = keptFiles();
  ASSERT_EQ(kept.size(), 2u);
  QJsonObject top =
      QJsonDocument::fromJson(QByteArray::fromStdString(Read(inFolder("manifest.json")))).object();
  top.insert(QStringLiteral("groups"), QJsonObject{});
  {
    QFile f(inFolder("manifest.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Json(top));
  }
  // Enough writes for the new history to drop groups; one of those it drops
  // keeps the very bytes the refused manifest names.
  ListHistory history(dir_.root());
  const QString installed = dir_.path(QStringLiteral("data/opponent.txt"));
  const QString available = dir_.path(QStringLiteral("data/available.txt"));
  // That is 55 writes. Group 1 is kept for good, and of the other 54 the newest 50 are 6 to 55, so
  // groups 2 to 5 are dropped. Group 3, which holds the original bytes, is among them.
  for (int i = 1; i <= ListHistory::kKeptGroups + 5; ++i) {
    dir_.write(QStringLiteral("data/opponent.txt"),
               i == 3 ? kOriginalInstalled : GameStyleList({kFieldsD}) + std::to_string(i));
    const HistoryKeep keep = history.Keep(installed, available, HistoryLists{true, false});
    ASSERT_FALSE(keep.error) << i << ": " << keep.error->message().toStdString();
    // The first write finds the damaged manifest and sets it aside; the later ones read the new
    // manifest.
    EXPECT_EQ(bool(keep.setAside), i == 1) << i;
  }
  HistoryLog log;
  ASSERT_FALSE(history.Read(log));
  ASSERT_EQ(log.groups.size(), size_t(1 + ListHistory::kKeptGroups));
  EXPECT_EQ(log.groups[1].id, 6);
  for (const auto& [name, bytes] : kept) {
    EXPECT_EQ(Read(folder() + QLatin1Char('/') + name), bytes) << name.toStdString();
  }
  // Of its own, the files of the groups it dropped went.
  EXPECT_FALSE(
      QFile::exists(folder() + QLatin1Char('/') + BlobName(GameStyleList({kFieldsD}) + "2")));
  EXPECT_TRUE(
      QFile::exists(folder() + QLatin1Char('/') + BlobName(GameStyleList({kFieldsD}) + "6")));
}

// Ids end at 2147483647. The test sets the counter to that value, uses it up with one write and
// then tries another.
TEST_F(HistoryTest, TheLastIdIsGivenOnceAndAGroupThatWouldNeedTheNextIsRefusedWithNothingWritten) {
  start(kOriginalInstalled, kOriginalAvailable);
  ASSERT_FALSE(game_->Export().failure);
  QJsonObject top =
      QJsonDocument::fromJson(QByteArray::fromStdString(Read(inFolder("manifest.json")))).object();
  top.insert(QStringLiteral("nextId"), 2147483647.0);
  {
    QFile f(inFolder("manifest.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Json(top));
  }
  ASSERT_EQ(game_->MoveCar(Side::Installed, 0), MoveOutcome::Moved);
  ASSERT_FALSE(game_->Export().failure);
  const HistoryLog history = log();
  ASSERT_EQ(history.groups.size(), 2u);
  EXPECT_EQ(history.groups[1].id, 2147483647);
  // The counter is stored as one past the last id, 2147483648, which no longer fits a signed
  // 32-bit number; hence the 64-bit type.
  EXPECT_EQ(history.nextId, qint64(2147483648));

  ASSERT_EQ(game_->MoveCar(Side::Installed, 0), MoveOutcome::Moved);
  const auto before = dir_.files();
  const auto keptBefore = keptFiles();
  const std::string manifest = Read(inFolder("manifest.json"));
  const ExportReport refused = game_->Export();
  ASSERT_TRUE(refused.failure);
  EXPECT_TRUE(refused.historyRefused);
  const QString message = refused.failure->error.message();
  EXPECT_TRUE(message.contains(inFolder("manifest.json"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("2147483647"))) << message.toStdString();
  EXPECT_EQ(dir_.files(), before);
  EXPECT_EQ(keptFiles(), keptBefore);
  EXPECT_EQ(Read(inFolder("manifest.json")), manifest);
  // The manifest is in good order and merely has no number left, so it is not set aside, which
  // would start the numbering afresh.
  EXPECT_FALSE(QFile::exists(inFolder("manifest.json.refused")));
}

// Links at or below the game's history folder are never followed: the
// history is not read or written through one, and nothing it leads to
// changes.
struct LinkPlaces {
  QString history;   // the folder of all games' histories
  QString folder;    // the game's history folder
  std::string list;  // the game's list as it stands, about to be kept
  // A reference, so the folder must outlive this struct; the test keeps it in a local and builds
  // the struct just for the call.
  const TempDir& outside;
};

struct LinkCase {
  const char* label;
  // Puts a link in the history that leads into `outside`; returns its path.
  std::function<QString(const LinkPlaces& places)> link;
  // The history can still be read, and holds the first versions: the
  // write goes on and the failure is told.
  bool writeGoesOn;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.label; }

class LinkedHistory : public HistoryTest, public ::testing::WithParamInterface<LinkCase> {};

// The first Export makes a real folder, manifest and kept files, so that a case can turn one of
// them into a link. The content stays right in each case, so being a link is the one reason to
// refuse it.
TEST_P(LinkedHistory, IsNeverFollowedAndNothingItLeadsToChanges) {
  start(kOriginalInstalled, kOriginalAvailable);
  ASSERT_FALSE(game_->Export().failure);
  ASSERT_EQ(game_->MoveCar(Side::Installed, 0), MoveOutcome::Moved);
  TempDir outside;
  const QString link = GetParam().link(LinkPlaces{dataHome_.path(QStringLiteral("velk/history")),
                                                  folder(), file("data/opponent.txt"), outside});
  // Making the link moves or writes files into the outside folder, so the picture to compare with
  // is taken afterwards. The check that it is not empty makes sure there is something that could
  // have changed.
  const auto leadsTo = outside.files();
  ASSERT_FALSE(leadsTo.empty());
  const auto before = dir_.files();

  const ExportReport report = game_->Export();
  EXPECT_EQ(outside.files(), leadsTo);
  // The write must not get round the link by putting a real file or folder in its place either.
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  // The manifest and the first versions are still real files in this case, so a failure to keep
  // the new group need not stop the write.
  if (GetParam().writeGoesOn) {
    ASSERT_FALSE(report.failure);
    ASSERT_EQ(notes_.errors.size(), 1);
    EXPECT_TRUE(notes_.errors[0].contains(link)) << notes_.errors[0].toStdString();
    EXPECT_TRUE(notes_.errors[0].contains(QStringLiteral("symbolic link")));
    return;
  }
  ASSERT_TRUE(report.failure);
  EXPECT_TRUE(report.historyRefused);
  const QString message = report.failure->error.message();
  EXPECT_TRUE(message.contains(link)) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("symbolic link"))) << message.toStdString();
  EXPECT_EQ(dir_.files(), before);
  // Without the history the write is made, and nothing the link leads to changes.
  game_->SetHistoryUse(HistoryUse::Skip);
  EXPECT_FALSE(game_->Export().failure);
  EXPECT_EQ(outside.files(), leadsTo);
}

// Moves path to name in outside and puts a link to it at path.
QString MoveAndLink(const QString& path, const TempDir& outside, const char* name) {
  // Afterwards the history is complete when reached through the link, so code that followed it
  // would work and change the outside folder. A failure is added without leaving the function, as
  // it has a value to return.
  const QString target = outside.path(QLatin1String(name));
  if (!QDir().rename(path, target) || !QFile::link(target, path)) {
    ADD_FAILURE() << "cannot link " << path.toStdString();
  }
  return path;
}

INSTANTIATE_TEST_SUITE_P(
    History, LinkedHistory,
    ::testing::Values(
        LinkCase{"TheGamesFolder",
                 [](const LinkPlaces& p) { return MoveAndLink(p.folder, p.outside, "game"); },
                 false},
        LinkCase{"TheFolderOfAllHistories",
                 [](const LinkPlaces& p) { return MoveAndLink(p.history, p.outside, "history"); },
                 false},
        LinkCase{"TheManifest",
                 [](const LinkPlaces& p) {
                   return MoveAndLink(p.folder + QStringLiteral("/manifest.json"), p.outside,
                                      "manifest.json");
                 },
                 false},
        LinkCase{"AKeptFileTheWriteWouldKeepAgain",
                 [](const LinkPlaces& p) {
                   // The same bytes elsewhere, under the name they would be kept under.
                   p.outside.write(QStringLiteral("mine.txt"), p.list);
                   // The name is the one the next write would give the list, and the file behind
                   // the link has the right bytes, so comparing content would find nothing wrong.
                   // No such file is there yet, because the first group holds the list in its
                   // loose style.
                   const QString blob = p.folder + QLatin1Char('/') + BlobName(p.list);
                   if (!QFile::link(p.outside.path(QStringLiteral("mine.txt")), blob)) {
                     ADD_FAILURE() << "cannot link " << blob.toStdString();
                   }
                   return blob;
                 },
                 true}),
    [](const auto& info) { return std::string(info.param.label); });

// Marks where the rule against links begins: one at the "velk" folder is followed, while one at
// "velk/history" below it is refused by the cases above. A user may thus put the data folder on
// another disk.
TEST_F(HistoryTest, ALinkAtOrAboveTheDataFolderIsTheUsersChoiceAndIsFollowed) {
  TempDir elsewhere;
  ASSERT_TRUE(QDir().mkpath(elsewhere.path(QStringLiteral("velk"))));
  ASSERT_TRUE(
      QFile::link(elsewhere.path(QStringLiteral("velk")), dataHome_.path(QStringLiteral("velk"))));
  start(kOriginalInstalled, kOriginalAvailable);
  ASSERT_FALSE(game_->Export().failure);
  EXPECT_TRUE(notes_.errors.isEmpty());
  EXPECT_EQ(log().groups.size(), 1u);
  // The last part of folder() is the game's own folder name, looked for here in the place the link
  // leads to.
  EXPECT_TRUE(elsewhere.exists(QStringLiteral("velk/history/") +
                               folder().mid(folder().lastIndexOf(QLatin1Char('/')) + 1) +
                               QStringLiteral("/manifest.json")));
}

TEST_F(HistoryTest, WithoutHomeAndDataHomeNothingIsKeptAnywhereAndTheWriteIsRefusedUnlessChosen) {
  const QByteArray home = qgetenv("HOME");
  // Puts HOME back when the test ends, also when an ASSERT leaves it early. The fixture does this
  // for XDG_DATA_HOME but knows nothing of HOME.
  struct Restore {
    QByteArray home;
    ~Restore() { qputenv("HOME", home); }
  } restore{home};
  start(kOriginalInstalled, kOriginalAvailable);
  qputenv("HOME", "");
  qputenv("XDG_DATA_HOME", "");
  // No place at all is an empty path, so a caller can tell it from a real folder and does not fall
  // back on the current one.
  EXPECT_TRUE(ListHistory::Root().isEmpty());
  ASSERT_EQ(game_->MoveCar(Side::Installed, 0), MoveOutcome::Moved);
  const auto before = dir_.files();
  const ExportReport report = game_->Export();
  ASSERT_TRUE(report.failure);
  EXPECT_TRUE(report.historyRefused);
  const QString message = report.failure->error.message();
  EXPECT_TRUE(message.contains(QStringLiteral("XDG_DATA_HOME")) &&
              message.contains(QStringLiteral(" HOME")))
      << message.toStdString();
  EXPECT_EQ(dir_.files(), before);
  game_->SetHistoryUse(HistoryUse::Skip);
  EXPECT_FALSE(game_->Export().failure);
  EXPECT_EQ(file("data/opponent.txt"), WrittenList({kFieldsB}));
  EXPECT_TRUE(dataHome_.files().empty());
}

TEST_F(HistoryTest, AKeptVersionIsReadOnlyWhenItIsARegularFileWhoseBytesHashToItsName) {
  start(kOriginalInstalled, kOriginalAvailable);
  ASSERT_FALSE(game_->Export().failure);
  const ListHistory history(dir_.root());
  // Copied out, because the log it comes from is a temporary that is gone at the end of this line.
  const HistoryVersion version = *log().groups[0].Version(Side::Installed);
  host::FileText bytes;
  ASSERT_FALSE(history.ReadVersion(version, bytes));
  EXPECT_EQ(std::string(bytes.data(), bytes.size()), kOriginalInstalled);

  const QString path = history.VersionPath(version);
  // mkfifo takes a path as bytes, in the encoding of the file system.
  const QByteArray native = QFile::encodeName(path);
  TempDir outside;
  // The bytes equal those of the kept version, so the link case cannot be caught by the hash and
  // has to be refused for being a link.
  outside.write(QStringLiteral("mine.txt"), kOriginalInstalled);
  const struct {
    const char* label;
    std::function<void()> damage;
    const char* reason;
  } cases[] = {
      {"cut short", [&] { ASSERT_TRUE(QFile::resize(path, 10)); }, "do not hash to its name"},
      {"changed",
       [&] {
         // Opening for reading and writing does not empty the file, so one byte is overwritten and
         // the length stays the same. A check of the size would not notice it.
         QFile f(path);
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         f.write("9");
       },
       "do not hash to its name"},
      {"a link to a file of the same bytes",
       [&] {
         QFile::remove(path);
         ASSERT_TRUE(QFile::link(outside.path(QStringLiteral("mine.txt")), path));
       },
       "symbolic link"},
      {"a pipe",
       [&] {
         QFile::remove(path);
         // Opening a pipe for reading in the ordinary way waits until someone writes to it, so
         // code that did not guard against this would hang here instead of failing.
         ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
       },
       "not a regular file"},
  };
  for (const auto& c : cases) {
    // The case before may have left a link or a pipe at this path. Writing without removing it
    // would go through the link into the outside file, or wait on the pipe.
    QFile::remove(path);
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(kOriginalInstalled.data(), qint64(kOriginalInstalled.size()));
    }
    c.damage();
    const host::FileStatus error = history.ReadVersion(version, bytes);
    ASSERT_TRUE(error) << c.label;
    EXPECT_TRUE(error->message().contains(path)) << c.label;
    EXPECT_TRUE(error->reason.contains(QLatin1String(c.reason)))
        << c.label << ": " << error->reason.toStdString();
  }
}

// The lists are kept before the commit begins, so the failed write has already made its group.
// Finishing it must recognise that and not add a second one, which would hold lists that are half
// replaced.
TEST_F(HistoryTest, AWriteThatStoppedHalfWayIsKeptOnceWhenTheNextStartFinishesIt) {
  start(kOriginalInstalled, kOriginalAvailable);
  ASSERT_EQ(game_->MoveCar(Side::Installed, 0), MoveOutcome::Moved);
  // The second rename fails: the commit waits for the next start.
  tests::InjectFault(tests::FileOp::Rename, QStringLiteral("opponent.txt"),
                     QStringLiteral("Input/output error"));
  ASSERT_TRUE(game_->Export().failure);
  tests::ClearFaults();
  ASSERT_EQ(log().groups.size(), 1u);

  // A new Game that has read no lists: what it needs to finish the write has to come from the
  // marker and the prepared files on disk.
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
  // The first file is the backup of the present list and the second its replacement, as a real
  // write would have prepared them. The history is still empty at this point.
  dir_.write(QStringLiteral("data/.velk-999999-1.tmp"), kOriginalInstalled);
  dir_.write(QStringLiteral("data/.velk-999999-2.tmp"), replacement);
  std::vector<MarkerStep> steps;
  for (const auto& [temp, target] : {std::pair{"data/.velk-999999-1.tmp", "opponent.old"},
                                     std::pair{"data/.velk-999999-2.tmp", "opponent.txt"}}) {
    // The marker names a prepared file by device, inode and size as well, so these are read from
    // the real files after they were written.
    const FileIdentity prepared = IdentityOf(dir_.path(QString::fromLatin1(temp)));
    // The marker's names are relative to the data folder: mid(5) takes "data/" off the front and
    // leaves ".velk-999999-1.tmp".
    steps.push_back(MarkerStep{QString::fromLatin1(temp).mid(5), QString::fromLatin1(target),
                               prepared.device, prepared.inode, prepared.size});
  }
  std::string marker;
  for (const std::string& line : FormatCommitMarker(steps)) marker += line + "\r\n";
  dir_.write(QStringLiteral("data/.velk-commit"), marker);
  const CommitReport report = FinishInterruptedCommit(dir_.path(QStringLiteral("data")));
  ASSERT_FALSE(report.error);
  ASSERT_TRUE(report.setAside.isEmpty()) << report.refusal.toStdString();
  EXPECT_FALSE(report.history.error);
  EXPECT_EQ(file("data/opponent.txt"), replacement);
  const HistoryLog history = log();
  ASSERT_EQ(history.groups.size(), 1u);
  EXPECT_EQ(kept(history.groups[0], Side::Installed), kOriginalInstalled);
  EXPECT_EQ(kept(history.groups[0], Side::Available), kOriginalAvailable);
  // The marker has a step for opponent.txt and none for the Available list, so just the Installed
  // list counts as replaced, though both are kept.
  EXPECT_TRUE(history.groups[0].Replaced(Side::Installed));
  EXPECT_FALSE(history.groups[0].Replaced(Side::Available));
}

TEST_F(HistoryTest, ARestorePutsTheBytesBackThroughTheCommitAndIsKeptItself) {
  start(kOriginalInstalled, kOriginalAvailable);
  // C was the sole Available car, so the Installed list becomes {A, B, C} and the Available file
  // is deleted. The restore therefore has to replace one file and create the other.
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
  // One group for the Export and one for the restore. The second holds the lists from before the
  // restore, so a restore can itself be undone.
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
  // Changed after start() had read it, so the file no longer matches what the Game knows. The
  // restore has to notice this although it does not build on the cars in memory.
  dir_.write(QStringLiteral("data/opponent.txt"), WrittenList({kFieldsD}));
  const auto before = dir_.files();
  const ExportReport report =
      game_->RestoreLists(RestoredList{false, WrittenList({kFieldsA})}, std::nullopt);
  ASSERT_TRUE(report.failure);
  EXPECT_EQ(dir_.files(), before);
  // The refusal comes before the lists are kept, so a write that was not made leaves no group
  // behind.
  EXPECT_TRUE(log().groups.empty());
}

TEST(RestoredListBytes, EndsWithTheLineEndOnceAndChangesNothingElse) {
  // A line counts as the end when it is END apart from blanks around it, even with empty lines
  // after it; "END // the end" does not count. If it is lacking, END is added, after a line end if
  // the last line has none: "1\r\nx" becomes "1\r\nx\r\nEND\r\n". Line ends already there stay as
  // they are, and nothing at all stays nothing.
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
  // Goes through a file and the real reader, so the cars compared are as a kept list would give
  // them. Both stores of a case use the same file name, one after the other, so a store must be
  // read before the next is written.
  const auto store = [&](const std::vector<std::string>& cars) {
    dir.write(QStringLiteral("list.txt"), WrittenList(cars));
    auto s = std::make_unique<CarStore>();
    ReadOpponentList(dir.path(QStringLiteral("list.txt")), *s, ListVariant::Installed);
    return s;
  };
  std::string otherA = kFieldsA;
  // Relies on "12000" being among the fields of car A; if it were not, replace would throw instead
  // of quietly leaving two equal cars.
  otherA.replace(otherA.find("12000"), 5, "12001");  // the same name, another price
  // Order does not matter but number does. From {A, B} to {B, C, D}, B is matched, C and D are
  // added and A is removed: 2 and 1. From {A} to {A, A}, one copy is matched and the other is
  // added. A changed field makes another car, so it counts once on each side.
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
    // The order of the arguments sets the direction: a car found just in the second list is added,
    // one found just in the first is removed.
    const ListDifference d = CompareLists(*from, *to);
    EXPECT_EQ(d.added, c.added) << c.label;
    EXPECT_EQ(d.removed, c.removed) << c.label;
  }
}

}  // namespace
}  // namespace velk::tests
